// The light and dark schemes: contrast of every text and control edge over
// both palettes, how the scheme is chosen, and a live switch of widgets that
// are already shown.

#include "support/test_main.h"
#include "support/widget_image.h"
#include "ui/components/app_theme.h"
#include "ui/components/asset_image.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_card.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/qn_theme.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quarnel;
using quarnel::test::grabWidget;

// Proves that both palettes stay readable, that a theme choice and the desktop's word resolve to
// the right scheme, and that a switch reaches live widgets and pictures. The palette tests name
// the scheme in each colour lookup, so they need no switch; the live tests drive the one shared
// QNTheme instance and compare what widgets then report or paint with the palette. That instance
// outlives each test, so cleanup puts the choice back to light, which the live tests take as their
// starting point. Each _data slot fills a table, and the slot of the same name runs once per row.
Q_DECLARE_METATYPE(QNColorRole)
Q_DECLARE_METATYPE(QNScheme)
Q_DECLARE_METATYPE(QNThemeChoice)

namespace {

// WCAG: text 4.5:1; large text (bold from about 18 px) and the edges of
// controls 3:1.
constexpr double kText = 4.5;
constexpr double kLarge = 3.0;

// The sign-in background's front wave behind the footer, at its lighter end
// (assets/quarnel_background.svg and its dark form).
QColor footerWave(QNScheme scheme) { return scheme == QNScheme::dark ? QColor(0x10, 0x1A, 0x45) : QColor(0x1B, 0x2F, 0x6B); }

// The primary button's label sits on the middle of its gradient.
QColor gradientMiddle(QNScheme scheme) {
    // Each channel is averaged on its own with integer division, so an odd sum drops its half:
    // reds of 10 and 21 give 15. Both ends are read for the scheme passed in, whatever scheme is
    // in force.
    const QColor a = paletteColor(QNColorRole::accent, scheme), b = paletteColor(QNColorRole::accentDeep, scheme);
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

QColor role(QNColorRole r, QNScheme s) { return paletteColor(r, s); }

}  // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    // The theme goes on before any widget exists, and the choice is then pinned to light so that
    // no result depends on the desktop the tests run on.
    void initTestCase() {
        applyAppTheme(*qApp);
        QNTheme::instance().setChoice(QNThemeChoice::light);
    }
    // QTest calls this after every test function and every data row, failed ones included, so a
    // test may leave the dark scheme on. Only the choice is put back; a test that sets the
    // desktop's scheme has to clear it itself.
    void cleanup() { QNTheme::instance().setChoice(QNThemeChoice::light); }

    // Builds 36 rows, the same 18 pairs for each scheme. A new place where text or an edge meets a
    // background needs its own row here, since nothing collects the pairs from the widgets.
    void contrastInBothSchemes_data() {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("least");
        using R = QNColorRole;
        for (QNScheme s : {QNScheme::light, QNScheme::dark}) {
            const char* name = s == QNScheme::dark ? "dark" : "light";
            // Puts the scheme in front of the row's name, as in "dark: link", so a failure tells
            // which palette to correct and the names stay distinct between the two passes.
            const auto row = [&](const char* what, QColor fg, QColor bg, double least) {
                QTest::addRow("%s: %s", name, what) << fg << bg << least;
            };
            row("text on the window", role(R::ink, s), role(R::surface, s), kText);
            row("text on the sidebar", role(R::ink, s), role(R::surfaceSunken, s), kText);
            row("sidebar entry", role(R::mutedText, s), role(R::surfaceSunken, s), kText);
            row("sidebar entry chosen", role(R::selectedText, s), role(R::surfaceSunken, s), kText);
            row("placeholder", role(R::mutedText, s), role(R::surface, s), kText);
            row("link", role(R::link, s), role(R::surface, s), kText);
            row("error text", role(R::error, s), role(R::surface, s), kText);
            row("chosen row of a selection", role(R::selectedText, s), role(R::surface, s), kText);
            row("map label", role(R::ink, s), role(R::mapLabelBox, s), kText);
            row("top bar text", role(R::white, s), role(R::topBar, s), kText);
            row("alert text", role(R::white, s), role(R::alertBar, s), kText);
            row("alert action", role(R::accent, s), role(R::alertBar, s), kText);
            // The wave is part of a picture and not a palette role, so its colours are copied into
            // footerWave by hand; a change to the artwork has to be repeated there for this row to
            // keep its meaning.
            row("sign-in footer", role(R::footerText, s), footerWave(s), kText);
            // The lower limit holds only while the label stays bold at this size; a smaller or
            // lighter label would have to meet kText.
            row("primary button label (bold 18)", role(R::white, s), gradientMiddle(s), kLarge);
            row("input and check box edge", role(R::ink, s), role(R::surface, s), kLarge);
            row("select button edge", role(R::disabled, s), role(R::surface, s), kLarge);
            row("focus ring", role(R::accentDeep, s), role(R::surface, s), kLarge);
            row("focus ring on the sidebar", role(R::accentDeep, s), role(R::surfaceSunken, s), kLarge);
        }
    }
    void contrastInBothSchemes() {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, least);
        const double ratio = contrastRatio(foreground, background);
        // The ratio is compared unrounded but printed with two decimals, so 4.499 fails against
        // 4.5 although the message reads "4.50:1". The first arg call fills both colour names in
        // one pass; the next two fill the ratio and the limit.
        QVERIFY2(ratio >= least, qPrintable(QStringLiteral("%1 on %2: %3:1, needs %4:1")
                                                .arg(foreground.name(), background.name())
                                                .arg(ratio, 0, 'f', 2)
                                                .arg(least)));
    }

    // Checks the measure that the contrast table relies on. WCAG divides the lighter luminance
    // plus 0.05 by the darker plus 0.05, so black and white give 1.05 / 0.05 = 21, and a colour
    // against itself gives 1.
    void contrastRatioIsWcags() {
        QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrastRatio(Qt::white, Qt::white), 1.0);
        // The grey #767676 has a luminance of about 0.181, and 1.05 / 0.231 is about 4.54. Unlike
        // black and white, a middle grey also exercises the gamma curve, which leaves 0 and 1
        // unchanged.
        QVERIFY(qAbs(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white) - 4.54) < 0.01);
    }

    // A colour set on a widget's own palette is carried to the other scheme by
    // its value: within texts and within backgrounds, no two roles may share one.
    void paletteValuesTellTheirRole() {
        // Starting j at i + 1 compares each pair once and no role with itself: four roles make six
        // comparisons. The comparison includes alpha, so equal RGB with different opacity still
        // counts as distinct. A text role may share its value with a background role, because the
        // groups are checked apart.
        for (QNScheme s : {QNScheme::light, QNScheme::dark})
            for (const auto& group : {textColorRoles(), backgroundColorRoles()})
                for (std::size_t i = 0; i < group.size(); ++i)
                    for (std::size_t j = i + 1; j < group.size(); ++j)
                        QVERIFY2(paletteColor(group[i], s).rgba() != paletteColor(group[j], s).rgba(),
                                 qPrintable(QStringLiteral("%1 and %2").arg(QLatin1String(paletteRoleName(group[i])),
                                                                            QLatin1String(paletteRoleName(group[j])))));
    }

    // The rows set the three inputs against each other: a fixed choice beats both others, the
    // desktop's word beats the platform's, and the platform counts only when the desktop says
    // nothing.
    void choiceGivesScheme_data() {
        QTest::addColumn<QNThemeChoice>("choice");
        QTest::addColumn<int>("desktop");  // -1 none, else a scheme
        QTest::addColumn<bool>("platformDark");
        QTest::addColumn<QNScheme>("expected");
        const int none = -1, light = int(QNScheme::light), dark = int(QNScheme::dark);
        QTest::newRow("system, desktop dark") << QNThemeChoice::system << dark << false << QNScheme::dark;
        QTest::newRow("system, desktop light, platform dark") << QNThemeChoice::system << light << true << QNScheme::light;
        QTest::newRow("system, no desktop word, platform dark") << QNThemeChoice::system << none << true << QNScheme::dark;
        QTest::newRow("system, nothing dark") << QNThemeChoice::system << none << false << QNScheme::light;
        QTest::newRow("light on a dark desktop") << QNThemeChoice::light << dark << true << QNScheme::light;
        QTest::newRow("dark on a light desktop") << QNThemeChoice::dark << light << false << QNScheme::dark;
    }
    void choiceGivesScheme() {
        QFETCH(QNThemeChoice, choice);
        QFETCH(int, desktop);
        QFETCH(bool, platformDark);
        QFETCH(QNScheme, expected);
        // Turns the table's int back into an optional. The sentinel -1 becomes an empty value,
        // which is different from a desktop that states light: with platformDark true, the first
        // gives dark and the second gives light.
        const std::optional<QNScheme> stated = desktop < 0 ? std::nullopt : std::optional(QNScheme(desktop));
        QCOMPARE(resolveScheme(choice, stated, platformDark), expected);
    }

    void choiceKeysRoundTrip() {
        for (QNThemeChoice c : {QNThemeChoice::system, QNThemeChoice::light, QNThemeChoice::dark})
            QCOMPARE(themeChoiceFromKey(themeChoiceKey(c)), c);
        // A key that is unknown or empty, as a setting never stored would be, falls back to
        // following the system and not to a fixed scheme.
        QCOMPARE(themeChoiceFromKey(QStringLiteral("sepia")), QNThemeChoice::system);
        QCOMPARE(themeChoiceFromKey(QString()), QNThemeChoice::system);
    }

    // Widgets already shown take the new scheme at once: the palette, colours
    // they set on their own palettes, controls handed a kit colour, painting.
    void shownWidgetsSwitchLive() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("Status"), &window);
        QPalette pal = label->palette();
        // The label gets an explicit colour on its own palette, so a new application palette alone
        // would not replace it. The switch has to recognise the light error colour and put the
        // dark one in its place.
        pal.setColor(QPalette::WindowText, colors::error);
        label->setPalette(pal);
        auto* card = new QNCard(new QLabel(QStringLiteral("In a card")), &window);
        card->setFixedHeight(60);
        auto* spinner = new QNLoadingIcon(20, colors::ink, &window);
        // This colour is handed over as a plain value outside the kit. It is the counterpart to
        // the spinner above, which was given ink and has to change with the scheme.
        auto* fixed = new QNLoadingIcon(20, QColor(0x12, 0x34, 0x56), &window);
        auto* secondary = new QNButton(QStringLiteral("Cancel"), QNButtonType::secondary, &window);
        column->addWidget(label);
        column->addWidget(card);
        column->addWidget(spinner);
        column->addWidget(fixed);
        column->addWidget(secondary);
        window.resize(260, 260);
        window.show();

        // The spy starts while the scheme is still light, so the next choice is a real change and
        // the count begins at zero.
        QSignalSpy changed(&QNTheme::instance(), &QNTheme::changed);
        QNTheme::instance().setChoice(QNThemeChoice::dark);
        QCOMPARE(changed.count(), 1);
        QVERIFY(QNTheme::instance().isDark());
        // colors::ink yields the value of the scheme in force, so the same name now compares equal
        // to the dark entry, while a copy taken earlier keeps the light one.
        QCOMPARE(colors::ink, paletteColor(QNColorRole::ink, QNScheme::dark));
        QCOMPARE(QApplication::palette().color(QPalette::Window), paletteColor(QNColorRole::surface, QNScheme::dark));
        QCOMPARE(window.palette().color(QPalette::WindowText), paletteColor(QNColorRole::ink, QNScheme::dark));
        QCOMPARE(label->palette().color(QPalette::WindowText), paletteColor(QNColorRole::error, QNScheme::dark));
        QCOMPARE(spinner->color(), paletteColor(QNColorRole::ink, QNScheme::dark));
        QCOMPARE(fixed->color(), QColor(0x12, 0x34, 0x56));
        QCOMPARE(secondary->effectiveTextStyle().color, paletteColor(QNColorRole::ink, QNScheme::dark));
        const QImage dark = grabWidget(*card);
        // Samples the middle of the card just below its top edge, where its background is expected
        // and not the label. This checks the painted result, since a card could hold the right
        // palette and still show old pixels.
        QCOMPARE(dark.pixelColor(card->width() / 2, 4).rgb(), paletteColor(QNColorRole::surface, QNScheme::dark).rgb());

        // The same choice again changes nothing.
        QNTheme::instance().setChoice(QNThemeChoice::dark);
        QCOMPARE(changed.count(), 1);

        QNTheme::instance().setChoice(QNThemeChoice::light);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(label->palette().color(QPalette::WindowText), paletteColor(QNColorRole::error, QNScheme::light));
        QCOMPARE(spinner->color(), paletteColor(QNColorRole::ink, QNScheme::light));
        QCOMPARE(grabWidget(*card).pixelColor(card->width() / 2, 4).rgb(), QColor(Qt::white).rgb());
    }

    // Under "system" the desktop's word decides, and a change of it switches live.
    void systemChoiceFollowsTheDesktop() {
        // Under "system" each new desktop scheme must take effect without another setChoice call,
        // so isDark is read straight after each one.
        QNTheme& theme = QNTheme::instance();
        theme.setChoice(QNThemeChoice::system);
        theme.setDesktopScheme(QNScheme::dark);
        QVERIFY(theme.isDark());
        theme.setDesktopScheme(QNScheme::light);
        QVERIFY(!theme.isDark());
        theme.setChoice(QNThemeChoice::dark);
        theme.setDesktopScheme(QNScheme::light);
        QVERIFY(theme.isDark());  // a fixed choice outranks the desktop
        // Withdraws the desktop's word, because cleanup restores only the choice and the shared
        // theme would otherwise carry this scheme into later tests.
        theme.setDesktopScheme(std::nullopt);
    }

    // The logo shows its white-on-dark form in the dark scheme.
    void logoTakesItsDarkForm() {
        AssetImage logo(QStringLiteral("assets/quarnel_logo.png"), 56, 200, QStringLiteral("Quarnel"));
        logo.setDarkName(QStringLiteral("assets/quarnel_logo_white_on_dark.png"));
        // The mean lightness of what is drawn: the word is most of it.
        const auto lightness = [](const QPixmap& p) {
            // Only nearly opaque pixels count, so the transparent surroundings and soft edges do
            // not blur the mean. A picture with no such pixel gives 0 instead of a division by
            // zero.
            const QImage img = p.toImage().convertToFormat(QImage::Format_ARGB32);
            double sum = 0;
            int drawn = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixelColor(x, y).alpha() > 200) {
                        sum += img.pixelColor(x, y).lightnessF();
                        ++drawn;
                    }
            return drawn ? sum / drawn : 0.0;
        };
        const double light = lightness(logo.picture());
        QNTheme::instance().setChoice(QNThemeChoice::dark);
        const double dark = lightness(logo.picture());
        // Lightness runs from 0 to 1, so a light form at 0.3 needs a dark form above 0.6. The same
        // logo object is read twice, so it must pick its picture by the current scheme and not
        // once at construction.
        QVERIFY2(dark > light + 0.3, qPrintable(QStringLiteral("%1 then %2").arg(light).arg(dark)));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source
// file; without it the class's meta-object code would be missing at link time.
QUARNEL_TEST_WIDGETS_MAIN(TestTheme)
#include "test_theme.moc"
