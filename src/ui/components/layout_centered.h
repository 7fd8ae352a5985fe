#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace quarnel {

class QNButton;

// The frame of the sign-in and start-up screens: a background filling the whole
// area, the content centred (vertically and horizontally, at its own width), and
// a footer centred 35 pixels above the bottom edge: the footer text, "   |   " and
// the "Change language" link, which runs the given action.
class LayoutCentered : public QWidget {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    static constexpr int kFooterBottom = 35;
    static inline const QString kFooterSeparator = QStringLiteral("   |   ");

    LayoutCentered(QWidget* background = nullptr, QWidget* content = nullptr, const QString& footerText = {},
                   Action onChangeLanguage = {}, QWidget* parent = nullptr);

    // Each replaces (and deletes) the previous view; the frame takes ownership.
    void setBackground(QWidget* background);
    void setContent(QWidget* content);
    void setFooterText(const QString& text);
    void setChangeLanguageAction(Action action);

    QWidget* background() const { return m_background; }
    QWidget* content() const { return m_content; }
    QString footerText() const;
    QNButton* changeLanguageButton() const { return m_changeLanguage; }
    QWidget* footer() const { return m_footer; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeChildren();
    void refresh();

    QWidget* m_background = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
    QWidget* m_footer;
    QLabel* m_footerText;
    QNButton* m_changeLanguage;
};

}  // namespace quarnel
