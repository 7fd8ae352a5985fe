// Texts from the service, the account platform or the user, through every
// control that shows them: never read as markup, "&" never a shortcut, and a
// long one elided with the whole text as tooltip and accessible name.

#include "i18n/locale_settings.h"
#include "records/quarnel_tenant_access.h"
#include "records/quarnel_user.h"
#include "records/quarnel_version.h"
#include "state/app_state.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "support/test_main.h"
#include "ui/components/hover_container.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_elided_label.h"
#include "ui/components/qn_error_text.h"
#include "ui/components/qn_text_style.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/select_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/screens/auth/loading_screen.h"
#include "ui/screens/auth/need_to_upgrade_card.h"
#include "ui/screens/veiled_service/service_card.h"
#include "ui/screens/veiled_service/veiled_service_page.h"
#include "ui/window/qn_topbar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace quarnel;

namespace {

// A 200-character name with spaces, as a person or service may be called.
QString longName() { return QStringLiteral("Maximiliana Wolfeschlegel & Sons ").repeated(7).left(200); }

// Where a text ends up: the widget that shows it and the whole text it shows.
struct Shown {
    // Stays null when the place did not produce the expected widget. The test checks this before
    // anything else.
    QWidget* widget = nullptr;
    // Can be longer than the row's text: for the plan button it is the translated phrase around
    // "Cobalt-" and the text. The test requires that it contains the text.
    QString whole;
    // False also turns off the checks on being cut, on the width of short texts and on the minimum
    // width.
    bool elides = true;  // one line, elided when long (else it wraps)
};

using Place = std::function<Shown(AppState& state, QWidget* window, const QString& text)>;

// Without an interface the result is empty, so the caller's check fails with a message instead of
// following a null pointer.
QString accessibleName(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Only the two names vary. Each caller puts the tested text into one of them and a short, harmless
// word into the other, so a failure points to one label.
QuarnelTenantAccess access(const QString& name, const QString& tenant) {
    QuarnelTenantAccess a;
    a.id = QStringLiteral("a1");
    a.nickname = name;
    a.tenantName = tenant;
    a.active = true;
    a.localURI = QuarnelURI(QUrl(QStringLiteral("http://10.0.0.1:8080")));
    return a;
}

// The plan is fixed to Cobalt, which is why the row for the plan button expects "Cobalt-" in front
// of the suffix.
QuarnelUser user(const QString& name, const QString& planSuffix) {
    QuarnelUser u;
    u.id = QStringLiteral("u1");
    u.name = name;
    u.email = QStringLiteral("u@example.org");
    u.plan = QuarnelPlanType::Cobalt;
    u.planSuffix = planSuffix;
    return u;
}

// The window must already have its layout, so the test installs one before it calls a place. The
// widget becomes a child of the window, and the pointer comes back with its own type so that a
// caller can go on setting it up.
template <typename T>
T* add(QWidget* window, T* w) {
    window->layout()->addWidget(w);
    return w;
}

}  // namespace

Q_DECLARE_METATYPE(Place)

class TestOutsideText : public QObject {
    Q_OBJECT

    // Fresh for every row.
    std::unique_ptr<AppState> state_ = std::make_unique<AppState>();

private slots:
    void initTestCase() { LocaleSettings::instance().setLocaleRaw(QStringLiteral("en")); }

    // Each row starts from a state nobody has written.
    void cleanup() { state_ = std::make_unique<AppState>(); }

    // Combines 14 places with 5 texts into 70 rows. The lambdas are only stored here; each runs
    // later inside the test, with the window and state of its own row. That is why they capture
    // nothing and get everything as arguments.
    void shownLiterally_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("text");

        const QList<std::pair<const char*, Place>> places{
            // Each makes the widget that shows `s` in `w`.
            {"kit button", [](AppState&, QWidget* w, const QString& s) {
                 // Natural width: a screen that shows outside text makes it shrinkable (below).
                 return Shown{add(w, new QNButton(s, QNButtonType::secondary, [] {})), s, false};
             }},
            {"kit link", [](AppState&, QWidget* w, const QString& s) {
                 auto* b = add(w, new QNButton(s, QNButtonType::link, [] {}));
                 b->setShrinkable(true);
                 return Shown{b, s};
             }},
            {"kit elided label", [](AppState&, QWidget* w, const QString& s) { return Shown{add(w, new QNElidedLabel(s)), s}; }},
            {"error line", [](AppState&, QWidget* w, const QString& s) { return Shown{add(w, new QNErrorText(s)), s, false}; }},
            {"checkbox", [](AppState&, QWidget* w, const QString& s) { return Shown{add(w, new QNCheckBox(s)), s, false}; }},
            {"alert bar", [](AppState&, QWidget* w, const QString& s) {
                 // Shown once the window has drawn a frame.
                 showAlert(w, s);
                 // The label is looked up before the window has been shown, so it has to exist as
                 // soon as showAlert returns, even though the bar appears later.
                 return Shown{DialogHost::of(w)->alertBar()->findChild<QLabel*>(QStringLiteral("alertText")), s,
                              false};
             }},
            {"selection row", [](AppState&, QWidget* w, const QString& s) {
                 showSelectDialog(w, [](int) {}, {QStringLiteral("Other"), s}, QStringLiteral("Pick"));
                 auto* dialog = qobject_cast<SelectDialog*>(topmostDialog(w));
                 // Row 1 is the tested text, since "Other" takes row 0. If no dialog of this type
                 // is on top, the null widget makes the test fail with its own message.
                 return Shown{dialog ? dialog->row(1)->findChild<QLabel*>() : nullptr, s, false};
             }},
            {"service name", [](AppState& state, QWidget* w, const QString& s) {
                 auto* card = add(w, new ServiceCard(state));
                 card->setAccess(access(s, QStringLiteral("Org")), UserRouteStatus::ROUTE_INACTIVE);
                 return Shown{card->findChild<QLabel*>(QStringLiteral("serviceName")), s};
             }},
            {"service organisation", [](AppState& state, QWidget* w, const QString& s) {
                 auto* card = add(w, new ServiceCard(state));
                 card->setAccess(access(QStringLiteral("Wiki"), s), UserRouteStatus::ROUTE_INACTIVE);
                 return Shown{card->findChild<QLabel*>(QStringLiteral("tenantName")), s};
             }},
            {"service info", [](AppState&, QWidget* w, const QString& s) {
                 showServiceInfoDialog(w, access(s, QStringLiteral("Org")));
                 QWidget* dialog = topmostDialog(w);
                 // The dialog puts the name into a translated phrase, so the expected text is
                 // built with the same translation and does not depend on its wording.
                 return Shown{dialog ? dialog->findChild<QLabel*>(QStringLiteral("infoLine")) : nullptr,
                              t().veiled_services.name_name(s)};
             }},
            {"top bar name", [](AppState& state, QWidget* w, const QString& s) {
                 // The user is stored before the bar is built, so the bar finds the name in the
                 // state from the start.
                 state.auth().user = user(s, QStringLiteral("Team"));
                 auto* bar = add(w, new QNTopbar(state, false));
                 return Shown{bar->accountButton(), s};
             }},
            {"top bar plan", [](AppState& state, QWidget* w, const QString& s) {
                 state.auth().user = user(QStringLiteral("Ann"), s);
                 auto* bar = add(w, new QNTopbar(state, false));
                 return Shown{bar->planButton(), t().app.plan_plan(QStringLiteral("Cobalt-") + s)};
             }},
            {"upgrade notice", [](AppState& state, QWidget* w, const QString& s) {
                 state.auth().latestVersion = QuarnelVersion(s);
                 auto* card = add(w, new NeedToUpgradeCard(state));
                 // The expected text comes from the card itself, so comparing the two would prove
                 // little. What ties it to the row is the later check that it contains the tested
                 // text.
                 return Shown{card->findChild<QLabel*>(QStringLiteral("upgradeText")), card->upgradeText(),
                              false};
             }},
            {"start-up error", [](AppState& state, QWidget* w, const QString& s) {
                 state.global().preBootError = s;
                 auto* screen = add(w, new LoadingScreen(state));
                 return Shown{screen->findChild<QLabel*>(QStringLiteral("preBootError")), t().error.error_message(s),
                              false};
             }},
        };
        // The first three are short and would change if read as markup or as a shortcut. The
        // fourth repeats a name of 33 characters seven times, 231 in all, and cuts it to 200. The
        // last has no space, so it offers no word boundary at which to wrap.
        const QList<std::pair<const char*, QString>> texts{
            {"bold markup", QStringLiteral("<b>x</b>")},
            {"image markup", QStringLiteral("<img src=\"file:///x\">")},
            {"ampersand", QStringLiteral("Tom & Jerry")},
            {"200 characters", longName()},
            {"200 characters, no space", QStringLiteral("W").repeated(200)},
        };
        for (const auto& [place, fn] : places)
            for (const auto& [kind, text] : texts)
                QTest::addRow("%s, %s", place, kind) << fn << text;
    }

    void shownLiterally() {
        QFETCH(Place, place);
        QFETCH(QString, text);

        // Narrower than the long text: it has to give way.
        QWidget window;
        // The window is a local, so its widgets are destroyed before cleanup() replaces the state
        // that some of them were built with.
        window.setFixedWidth(420);
        new QVBoxLayout(&window);
        const Shown shown = place(*state_, &window, text);
        QVERIFY2(shown.widget, "the place shows no widget");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(shown.whole.contains(text));

        if (auto* label = qobject_cast<QLabel*>(shown.widget)) {
            // With the label's default of AutoText, Qt guesses the format from the content and
            // would draw "<b>x</b>" as a bold x.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // An elided label may hold only the shortened text, and then the tooltip has to carry
            // the whole one.
            QVERIFY(label->text().contains(text) || label->toolTip().contains(text));
        } else if (auto* button = qobject_cast<QAbstractButton*>(shown.widget)) {
            // The text must come back as it was given, with a single "&". By default a Qt button
            // makes an Alt shortcut from the character after it, so the next check makes sure that
            // none was left behind.
            QCOMPARE(button->text(), shown.whole);
            QVERIFY2(button->shortcut().isEmpty(), "the '&' bound a key");
        } else {
            QFAIL("neither a label nor a button");
        }
        // A screen reader reads the whole text, ampersand included.
        QVERIFY2(accessibleName(shown.widget).contains(text), qPrintable(accessibleName(shown.widget)));

        // Markup taken literally needs at least the width of its characters.
        const QFontMetrics fm(shown.widget->font());
        // Applies to the three short texts. If "<b>x</b>" were read as markup, the hint would
        // cover little more than one letter. The same width serves as a lower bound for the other
        // two, which have more characters, and the 2 allows for rounding.
        if (text.size() < 40 && shown.elides)
            QVERIFY(shown.widget->sizeHint().width() >= fm.horizontalAdvance(QStringLiteral("<b>x</b>")) - 2);

        // Long: within the window, cut where it shows one line, and then the
        // whole text as tooltip.
        QVERIFY(shown.widget->width() <= window.width());
        // The kit's label and button say themselves whether they are cut. The elided label is
        // asked first, because it would also match the QLabel case. Another label counts as cut
        // when its text no longer contains the whole, and other widgets, such as the checkbox,
        // stay at false.
        bool cut = false;
        if (auto* elided = qobject_cast<QNElidedLabel*>(shown.widget)) cut = elided->isElided();
        else if (auto* button = qobject_cast<QNButton*>(shown.widget)) cut = button->isElided();
        else if (auto* label = qobject_cast<QLabel*>(shown.widget)) cut = !label->text().contains(text);
        // Demanded only of the two 200-character texts. A short text may be shown either way, but
        // as soon as any text is cut, the next line asks for the tooltip.
        if (shown.elides && text.size() > 100) QVERIFY2(cut, "a long text is shown whole on one line");
        if (cut) QVERIFY2(shown.widget->toolTip().contains(text), "no tooltip for a cut text");
        // A layout does not shrink a widget below its minimum hint. If that grew with the text, a
        // long name would push its neighbours aside or widen the window.
        if (shown.elides) QVERIFY(shown.widget->minimumSizeHint().width() < 200);
        // Called for every row, including those that opened no dialog, while the window the
        // dialogs belong to still exists.
        closeAllDialogs(&window);
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestOutsideText)
#include "test_outside_text.moc"
