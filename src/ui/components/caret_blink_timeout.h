#pragma once

#include <QObject>
#include <QTimer>

namespace quarnel {

// Stops the text caret's blinking once the user has left the window alone for
// a while, as desktop toolkits do: a caret blinking forever would wake the
// process twice a second all day. Any key, click or focus change brings the
// blinking back at once.
class CaretBlinkTimeout : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 10'000;

    // Watches the whole application; `parent` owns it.
    explicit CaretBlinkTimeout(QObject* parent = nullptr, int timeoutMs = kTimeoutMs);
    ~CaretBlinkTimeout() override;

    bool blinking() const { return !stopped_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stop();
    void wake();

    QTimer idle_;
    int flashTime_;  // the platform's own interval, put back on wake
    bool stopped_ = false;
};

}  // namespace quarnel
