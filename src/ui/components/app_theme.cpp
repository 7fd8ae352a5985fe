#include "ui/components/app_theme.h"

#include "runtime/font_config_warm_up.h"
#include "runtime/logger.h"
#include "ui/components/qn_style.h"
#include "ui/components/qn_theme.h"
#include "ui/components/qn_text_style.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPalette>
#include <QResource>
#include <QStyleFactory>

namespace quarnel {

bool loadAppFonts() {
    static int loaded = -1;  // the faces are registered once per process
    if (loaded >= 0) return loaded == 1;

    bool registered = false;
    QStringList failed;
    // A face installed on the system under the same family and style is the
    // one text is drawn with: registering ours as well only reads it through
    // and keeps it resident for nothing.
    waitForFontConfig();
    const QStringList installed = QFontDatabase::styles(QLatin1String(kAppFontFamily));
    // No name filter: a filter is a regular expression, which would load and
    // compile PCRE at every start for this one listing.
    QDirIterator it(QStringLiteral(":/quarnel/fonts"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".ttf"))) continue;
        const QString style = QFileInfo(path).completeBaseName().section(QLatin1Char('-'), 1);  // Manrope-<style>.ttf
        if (installed.contains(style)) {
            registered = true;
            continue;
        }
        // The face is used where it lies in the executable: no copy on the heap.
        const QResource resource(path);
        const int id = resource.compressionAlgorithm() == QResource::NoCompression
                           ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                                 reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())))
                           : QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            failed << path;
            continue;
        }
        if (QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(kAppFontFamily)))
            registered = true;
    }
    for (const QString& path : failed)
        logger().e(QStringLiteral("Font face could not be registered: %1").arg(path));
    if (!registered)
        logger().e(QStringLiteral("Font \"%1\" is not available; texts fall back to another family")
                       .arg(QLatin1String(kAppFontFamily)));
    loaded = registered ? 1 : 0;
    return registered;
}

bool applyAppTheme(QApplication& app) {
    const bool fontsOk = loadAppFonts();
    // The platform's palette, before the kit's replaces it (read once): a
    // desktop that states no scheme may still have a dark one.
    static const bool platformDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    // One style on every platform, so the kit's painting meets the same base widgets;
    // the kit's slim scroll bar over it, for every scroll area of the window.
    app.setStyle(new QNStyle(QStyleFactory::create(QStringLiteral("Fusion"))));

    app.setFont(kitFont(14));
    QNTheme& theme = QNTheme::instance();
    theme.setPlatformPaletteDark(platformDark);
    theme.setScheme(theme.scheme());  // the kit's palette, also when the scheme stays
    return fontsOk;
}

}  // namespace quarnel
