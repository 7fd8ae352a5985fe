#include "ui/components/announcer.h"

#include "i18n/locale_settings.h"
#include "runtime/uia_notification.h"
#include "ui/components/qn_accessible.h"
#include "ui/components/state_binding.h"

#include <QTimer>
#include <QWidget>

#include <string>

namespace quarnel {

namespace {

#ifndef _WIN32

constexpr const char* kAnnouncementName = "announcement";

// Takes no room and draws nothing: only a screen reader knows it. It stays
// in the tree for a while after each announcement, so a reader that asks
// late still finds the text, then hides from the reader's review.
class Announcement : public QWidget {
public:
    static constexpr int kShownMs = 4000;

    explicit Announcement(QWidget* window) : QWidget(window) {
        setObjectName(QLatin1String(kAnnouncementName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 0, 0);
        setKitAccessibleRole(this, QAccessible::Notification);
        hide();
        hideTimer_.setSingleShot(true);
        hideTimer_.setInterval(kShownMs);
        connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
        // What was said in the old language is not left for the reader to find.
        bindState(this, [this] { hide(); }, language());
    }

    void say(const QString& text) {
        // Each appearance is one announcement, also of the same text again.
        hide();
        setAccessibleName(text);
        show();
        hideTimer_.start();
    }

private:
    QTimer hideTimer_;
};

#endif

}  // namespace

void announce(QWidget* context, const QString& text, AnnounceUrgency urgency) {
    if (!context || text.isEmpty()) return;
    QWidget* window = context->window();
    if (!window->isVisible()) return;
#ifdef _WIN32
    const std::wstring wide = text.toStdWString();
    raiseUiaNotification(reinterpret_cast<void*>(window->winId()), wide.c_str(),
                         urgency == AnnounceUrgency::assertive ? L"quarnel.alert" : L"quarnel.status",
                         urgency == AnnounceUrgency::assertive ? UiaUrgency::assertive : UiaUrgency::polite);
#else
    Q_UNUSED(urgency);  // AT-SPI in Qt 6.4 carries no politeness
    auto* announcement = static_cast<Announcement*>(
        window->findChild<QWidget*>(QLatin1String(kAnnouncementName), Qt::FindDirectChildrenOnly));
    if (!announcement) announcement = new Announcement(window);
    announcement->say(text);
#endif
}

}  // namespace quarnel
