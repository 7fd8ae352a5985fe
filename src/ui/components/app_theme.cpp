#include "ui/components/app_theme.h"

#include "runtime/font_config_warm_up.h"
#include "runtime/logger.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_style.h"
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
    // One style on every platform, so the kit's painting meets the same base widgets;
    // the kit's slim scroll bar over it, for every scroll area of the window.
    app.setStyle(new QNStyle(QStyleFactory::create(QStringLiteral("Fusion"))));

    app.setFont(kitFont(14));

    QPalette p = app.palette();
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
          QPalette::PlaceholderText}) {
        p.setColor(role, colors::ink);
    }
    p.setColor(QPalette::PlaceholderText, colors::disabled);
    p.setColor(QPalette::Window, colors::white);
    p.setColor(QPalette::Base, colors::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF4, 0xF5, 0xF9));
    p.setColor(QPalette::Button, colors::white);
    p.setColor(QPalette::Highlight, colors::accent);
    p.setColor(QPalette::HighlightedText, colors::white);
    p.setColor(QPalette::Link, colors::link);
    p.setColor(QPalette::ToolTipBase, colors::white);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, colors::disabled);
    app.setPalette(p);
    return fontsOk;
}

}  // namespace quarnel
