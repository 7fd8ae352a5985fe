#include "ui/dialogs/url_opener.h"

#include "config/config.h"
#include "i18n/locale_settings.h"
#include "runtime/desktop/open_url_in_browser.h"
#include "ui/dialogs/alert_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace quarnel {

namespace {

// About three lines of the bar at the window's smallest width.
constexpr qsizetype kShownAddressLength = 180;
constexpr qsizetype kShownAddressTail = 60;

ScreenUrlOpener& opener() {
    static ScreenUrlOpener current;
    return current;
}

bool isAppWindow(const QWidget* w) {
    return w && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
}

// The window the user is looking at: the active one, else the first shown
// (the active window may be gone with the menu that opened the address).
QWidget* shownWindow() {
    if (QWidget* active = QApplication::activeWindow(); isAppWindow(active)) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isAppWindow(w)) return w;
    return nullptr;
}

}  // namespace

bool openUrlQuietly(const QString& url) { return opener() ? opener()(url) : openUrlInBrowser(url); }

bool openUrl(const QString& url) {
    const bool opened = openUrlQuietly(url);
    // Hidden in the tray there is nobody to tell; the log has it.
    if (!opened) showCouldNotOpen(shownWindow(), url);
    return opened;
}

void setScreenUrlOpener(ScreenUrlOpener replacement) { opener() = std::move(replacement); }

QString shownAddress(const QString& url) {
    if (url.size() <= kShownAddressLength) return url;
    return url.left(kShownAddressLength - kShownAddressTail - 1) + QChar(0x2026) + url.right(kShownAddressTail);
}

void showCouldNotOpen(QWidget* context, const QString& url) {
    if (!context) return;
    QPointer<QWidget> window = context->window();
    showAlertWithAction(context, t().error.could_not_open_a_browser_open_this_address_yourself_url(shownAddress(url)),
                        {t().common.copy_to_clipboard, [window, url] {
                             QGuiApplication::clipboard()->setText(url, QClipboard::Clipboard);
                             if (window) showConfirmation(window, t().common.copied_to_clipboard);
                         }});
}

QString consoleUrl(const QString& path) {
    return QStringLiteral("https://") + QString::fromStdString(Config::consoleHost()) + path;
}

QString downloadUrl(const QString& path) {
    return QStringLiteral("https://") + QString::fromStdString(Config::downloadHost()) + path;
}

}  // namespace quarnel
