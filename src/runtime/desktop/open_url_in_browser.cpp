#include "runtime/desktop/open_url_in_browser.h"

#include "runtime/logger.h"

#include <QDesktopServices>
#include <QUrl>

namespace quarnel {

bool isOpenableUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("mailto")) return !parsed.path().isEmpty();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !parsed.host().isEmpty();
}

bool openUrlInBrowser(const QString& url) {
    if (!isOpenableUrl(url)) {
        // Named by its scheme alone: the address may carry a session.
        logger().e(QStringLiteral("Refusing to open an address (scheme \"%1\")")
                       .arg(QUrl(url).scheme().left(32)));
        return false;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (QDesktopServices::openUrl(parsed)) return true;
    // The address itself may carry a session: scheme and host say enough.
    const QString host = parsed.host().isEmpty() ? QString() : QStringLiteral(" on ") + parsed.host();
    logger().e(QStringLiteral("No program took the %1 address%2").arg(parsed.scheme(), host));
    return false;
}

}  // namespace quarnel
