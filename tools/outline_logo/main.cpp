// Replaces every <text> of an SVG drawing by the outline of its glyphs, so
// that drawing it needs no font: no face to find, load and shape at start.
//
//   outline_logo <drawing with text.svg> <outlined.svg>
//
// Handles the one form the logos use: <text x y font-family font-weight
// font-size fill>plain text</text>. Anything else stops it.
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainterPath>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Two fixed decimals guarantee a decimal point, so stripping zeros stops there and can't eat into
// the integer part: 100 becomes "100.00", then "100.", then "100", while 12.5 stays "12.5". A tiny
// negative such as -0.001 can shrink to "-0", which is written as "0".
QString number(qreal value) {
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Subpaths get no closing Z, since an SVG fill closes open subpaths by itself.
QString pathData(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            d += u'M' + number(e.x) + u' ' + number(e.y);
        } else if (e.type == QPainterPath::LineToElement) {
            d += u'L' + number(e.x) + u' ' + number(e.y);
        } else if (e.type == QPainterPath::CurveToElement) {
            // Qt stores a cubic curve as three consecutive elements: e holds the first control
            // point, the next two hold the second control point and the end point.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            d += u'C' + number(e.x) + u' ' + number(e.y) + u' ' + number(c2.x) + u' ' + number(c2.y) + u' ' +
                 number(end.x) + u' ' + number(end.y);
            // Together with the loop's own ++i this moves past all three elements of the curve.
            i += 2;
        }
    }
    return d;
}

// Gives -1 for a value that is neither a keyword nor an integer; main() rejects anything negative.
int weightOf(const QString& value) {
    if (value == QLatin1String("bold")) return QFont::Bold;
    if (value == QLatin1String("normal")) return QFont::Normal;
    bool ok = false;
    const int numeric = value.toInt(&ok);
    return ok ? numeric : -1;
}

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "outline_logo: %s\n", qPrintable(why));
    std::exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Qt's font classes need the application object, so it comes before any font use.
    QGuiApplication app(argc, argv);
    if (argc != 3) fail(QStringLiteral("usage: outline_logo <in.svg> <out.svg>"));
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) fail(in.errorString());
    QString svg = QString::fromUtf8(in.readAll());

    static const QRegularExpression textElement(QStringLiteral("<text([^>]*)>([^<]*)</text>"));
    static const QRegularExpression attribute(QStringLiteral("([a-z-]+)=\"([^\"]*)\""));
    // Each pass searches the new string from its start, because the replacement changes its length
    // and makes old offsets stale. The loop ends when no match is left.
    for (;;) {
        const QRegularExpressionMatch text = textElement.match(svg);
        if (!text.hasMatch()) break;
        QHash<QString, QString> attributes;
        for (auto it = attribute.globalMatch(text.captured(1)); it.hasNext();) {
            const QRegularExpressionMatch a = it.next();
            attributes.insert(a.captured(1), a.captured(2));
        }
        for (const char* needed : {"x", "y", "font-family", "font-weight", "font-size", "fill"})
            if (!attributes.contains(QLatin1String(needed))) fail(QStringLiteral("a <text> without %1").arg(needed));
        // All six needed names are present by now, so any other size means an extra one: adding
        // text-anchor gives 7 and stops here rather than being silently dropped.
        if (attributes.size() != 6) fail(QStringLiteral("a <text> with attributes this tool does not know"));

        const QString family = attributes.value(QStringLiteral("font-family"));
        // Qt would quietly substitute another family, and the wrong glyphs would be outlined for
        // good.
        if (!QFontDatabase::families().contains(family))
            fail(QStringLiteral("font \"%1\" is not installed").arg(family));
        QFont font(family);
        font.setPixelSize(attributes.value(QStringLiteral("font-size")).toInt());
        const int weight = weightOf(attributes.value(QStringLiteral("font-weight")));
        if (weight < 0) fail(QStringLiteral("unknown font-weight"));
        font.setWeight(QFont::Weight(weight));
        // The design outlines, as a drawing scaled to any size shows them.
        font.setHintingPreference(QFont::PreferNoHinting);
        QPainterPath path;
        const QPointF at(attributes.value(QStringLiteral("x")).toDouble(),
                         attributes.value(QStringLiteral("y")).toDouble());
        // Both SVG and addText() take y as the text's baseline, so the position carries over
        // unchanged.
        path.addText(at, font, text.captured(2));
        const QString outlined = QStringLiteral("<path d=\"%1\" fill=\"%2\"/>")
                                     .arg(pathData(path), attributes.value(QStringLiteral("fill")));
        svg.replace(text.capturedStart(), text.capturedLength(), outlined);
    }

    // Opened only once every replacement has succeeded, so a failure above leaves an existing
    // output file untouched.
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(svg.toUtf8()) < 0) fail(out.errorString());
    return 0;
}
