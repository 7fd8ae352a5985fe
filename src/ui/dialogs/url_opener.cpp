#include "ui/dialogs/url_opener.h"

#include "config/config.h"
#include "runtime/desktop/open_url_in_browser.h"

namespace quarnel {

namespace {
ScreenUrlOpener& opener() {
    static ScreenUrlOpener current;
    return current;
}
}  // namespace

bool openUrl(const QString& url) { return opener() ? opener()(url) : openUrlInBrowser(url); }

void setScreenUrlOpener(ScreenUrlOpener replacement) { opener() = std::move(replacement); }

QString consoleUrl(const QString& path) {
    return QStringLiteral("https://") + QString::fromStdString(Config::consoleHost()) + path;
}

QString downloadUrl(const QString& path) {
    return QStringLiteral("https://") + QString::fromStdString(Config::downloadHost()) + path;
}

}  // namespace quarnel
