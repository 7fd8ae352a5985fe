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
        logger().e(QStringLiteral("Refusing to open address: ") + url);
        return false;
    }
    QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
    return true;
}

}  // namespace quarnel
