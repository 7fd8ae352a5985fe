#pragma once

#include "records/sdk_config.h"
#include "ui/components/qn_check_box.h"

#include <QCheckBox>
#include <QWidget>

class QLabel;

namespace quarnel {

class AppState;

class QNButton;

// The settings dialog's body: launch at startup, the service's debug log, its
// connection port, the start-up behaviour (tray, minimised, connect) and the
// application's version.
class SettingsContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 316;
    static constexpr int kHeight = 381;

    explicit SettingsContent(AppState& state, QWidget* parent = nullptr);

    // Whether the desktop has a system tray: "Start minimised to the tray"
    // is offered only then. Set once at start.
    static void setTrayAvailable(bool available);
    static bool trayAvailable();

    bool launchAtStartup = false;
    SDKConfig sdkConfig{.logLevel = SDKLogLevel::None, .sdkNodePort = std::nullopt};

    // The port choices, in order.
    static QStringList portChoices();
    // The entry preselected for a configured port ("Automatic" when none matches).
    static int portChoiceIndex(std::optional<qint64> port);
    // The port an entry stands for.
    static std::optional<qint64> portForChoice(int index);
    static QString portText(std::optional<qint64> port);
    // The configuration to ask about when "Enable debug log" is clicked.
    static SDKConfig toggledDebug(const SDKConfig& config);

    QNCheckBox* launchAtStartupBox() const { return launch_; }
    QNCheckBox* debugLogBox() const { return debug_; }
    QNButton* changePortButton() const { return changePort_; }
    QNCheckBox* keepRunningInTrayBox() const { return keepInTray_; }
    QNCheckBox* startMinimisedBox() const { return startMinimised_; }
    QNCheckBox* connectAtStartBox() const { return connectAtStart_; }
    bool isLoaded() const { return loaded_; }

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Shows the values and texts of now, in place.
    void refresh();
    void load();
    void changePort();
    void askRestart(const SDKConfig& config);

    QNCheckBox* launch_;
    QNCheckBox* debug_;
    QLabel* port_;
    QNButton* changePort_;
    QNCheckBox* keepInTray_;
    QNCheckBox* startMinimised_;
    QNCheckBox* connectAtStart_;
    QLabel* version_;
    bool loadStarted_ = false;
    bool loaded_ = false;
    AppState& state_;
};

// The question asked before a configuration change that restarts the service.
class RestartQuestion : public QWidget {
    Q_OBJECT
public:
    explicit RestartQuestion(AppState& state, SDKConfig config, QWidget* parent = nullptr);
    QNButton* confirmButton() const { return confirm_; }
    QNButton* cancelButton() const { return cancel_; }
    const SDKConfig& config() const { return config_; }

    // "Active connections will be closed." is shown.
    bool warnsOfClosedConnections() const;

private:
    void confirm();
    void refresh();

    SDKConfig config_;
    QLabel* closesConnections_;
    QWidget* closesGap_;
    QNButton* confirm_;
    QNButton* cancel_;
    AppState& state_;
};

}  // namespace quarnel
