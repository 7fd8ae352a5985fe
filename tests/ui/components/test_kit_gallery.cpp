// Renders every control of the kit, in its states, into PNG files under
// $QUARNEL_TEST_OUTPUT for a look by eye, and checks what can be checked on them.
#include "support/test_main.h"
#include "ui/components/app_theme.h"
#include "ui/components/assets.h"
#include "ui/components/hover_container.h"
#include "ui/components/layout_2_columns.h"
#include "ui/components/layout_centered.h"
#include "ui/components/layout_main.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_card.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_error_text.h"
#include "ui/components/qn_icon.h"
#include "ui/components/qn_input.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/qn_modal.h"
#include "ui/components/qn_status_indicator.h"
#include "ui/components/spacing.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace quarnel;

namespace {

// The variable is read again on each call, and an unset one counts the same as an empty one: both
// fall back to the system's temporary directory. mkpath also creates missing parents and succeeds
// when the directory is already there. Its result is not looked at here. A directory that could
// not be made shows up in save(), where writing the image fails the test.
QString outputPath(const QString& file) {
    QString dir = qEnvironmentVariable("QUARNEL_TEST_OUTPUT");
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    return QDir(dir).filePath(file);
}

// The colour goes into the WindowText role because that is the one QLabel draws plain text with.
// palette() returns a const reference, so the palette is copied, changed and set back. The label
// has no parent yet; the layout that receives it hands it to its widget.
QLabel* caption(const QString& text, int size = 13, QFont::Weight weight = QFont::DemiBold,
                const QColor& color = colors::disabled) {
    auto* l = new QLabel(text);
    l->setFont(kitFont(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

// Items arrive without a parent and become children of the new widget, since its layout is already
// installed when they are added. AlignVCenter lets each item keep its own height instead of being
// stretched to the tallest one, and the closing stretch takes the spare width, so the items stay
// together on the left.
QWidget* row(std::initializer_list<QWidget*> items, int spacing = 12) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget* i : items) l->addWidget(i, 0, Qt::AlignVCenter);
    l->addStretch();
    return w;
}

// Unlike row(), this sets no alignment and adds no stretch: the items may fill the width, and
// spare height is shared out among them. A caller that wants them packed at the top adds a stretch
// itself, as buildSignedInFrame() does.
QWidget* column(std::initializer_list<QWidget*> items, int spacing = 10) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget* i : items) l->addWidget(i);
    return w;
}

// The handler does nothing, because the pictures need only the look of a button. The two flags are
// independent of each other and come in the order disabled, loading, so "false, true" at a call
// means enabled but busy, and a lone "true" means disabled.
QNButton* button(const QString& text, QNButtonType type, bool disabled = false, bool loading = false) {
    auto* b = new QNButton(text, type, [] {});
    b->setDisabled(disabled);
    b->setLoading(loading);
    return b;
}

// A picture view: an asset fitted into a box, optionally tinted, optionally on a fill.
class AssetView : public QWidget {
public:
    // The default QColor{} is an invalid colour, which is how paintEvent() recognises that no fill
    // is wanted. The size is fixed, so a layout can neither stretch nor squeeze the picture's box.
    AssetView(const QString& name, QSize size, QColor tint = {}, QColor fill = {})
        : m_name(name), m_tint(tint), m_fill(fill) {
        setFixedSize(size);
        setAccessibleName(name);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_fill.isValid()) p.fillRect(rect(), m_fill);
        // Taking 8 off both dimensions leaves a margin of 4 on each side: a view of 36 by 36 asks
        // for a picture that fits 28 by 28. The widget's own pixel ratio is passed along so that
        // the picture is made for the screen it is drawn on.
        const QPixmap pm = assetPixmap(m_name, size() - QSize(8, 8), m_tint, devicePixelRatioF());
        // Centring has to use logical units, as width() and height() do. A pixmap 56 pixels wide
        // with a ratio of 2 counts as 28 here, so in a 36 wide view it starts at (36 - 28) / 2 =
        // 4. Its raw pixel width would give -10 and push it out of the view.
        const QSizeF s = pm.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), pm);
    }

private:
    QString m_name;
    QColor m_tint;
    QColor m_fill;
};

// The landing background: the picture covering the area, anchored at the bottom centre.
class Backdrop : public QWidget {
protected:
    // The target rectangle is worked out from the current rect() on each paint, so the picture
    // follows a resize without any stored state. White goes down first and stays visible wherever
    // the picture does not cover it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        const QString name = QStringLiteral("assets/quarnel_background.jpg");
        paintAsset(p, name, coverRect(assetSize(name), QRectF(rect()), Qt::AlignBottom | Qt::AlignHCenter));
    }
};

// The title is put in capitals here, so callers pass it in normal case: "Primary" is drawn as
// "PRIMARY". Both the caption and the body become children of the returned widget.
QWidget* section(const QString& title, QWidget* body) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    l->addWidget(caption(title.toUpper(), 12, QFont::Bold));
    l->addWidget(body);
    return w;
}

// Shared by two pictures: buildGallery() asks for the version with an error, buildLanding() for
// the one without. The error control is created in both cases and differs only in its text, so the
// order of the form's rows is the same. The card comes back without a parent, and the caller has
// to place it.
QWidget* signInCard(bool withError) {
    auto* body = new QWidget;
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(14);
    auto* error = new QNErrorText(withError ? QStringLiteral("Incorrect email or password.") : QString());
    error->setAlignment(Qt::AlignHCenter);
    l->addWidget(error);
    auto* email = new QNInput(QNInputType::text, QStringLiteral("Your email"));
    email->setText(QStringLiteral("ada@example.org"));
    auto* password = new QNInput(QNInputType::password, QStringLiteral("Password"));
    password->setText(QStringLiteral("secret"));
    l->addWidget(email);
    l->addWidget(password);
    auto* login = button(QStringLiteral("Login"), QNButtonType::primary);
    login->setFillWidth(true);
    l->addWidget(login);
    auto* signUp = button(QStringLiteral("Sign up"), QNButtonType::link);
    // Right-aligned text here and left-aligned text in the next link make the two meet at the gap
    // between them. The stretches at both ends of their row then centre the pair as a block of 150
    // + 16 + 180 = 346, whatever the lengths of the texts.
    signUp->setTextAlignment(Qt::AlignRight);
    signUp->setFixedWidth(150);
    signUp->setButtonHeight(30);
    auto* forgot = button(QStringLiteral("Forgot your password?"), QNButtonType::link);
    forgot->setTextAlignment(Qt::AlignLeft);
    forgot->setFixedWidth(180);
    forgot->setButtonHeight(30);
    auto* links = new QWidget;
    auto* ll = new QHBoxLayout(links);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(16);
    ll->addStretch();
    ll->addWidget(signUp);
    ll->addWidget(forgot);
    ll->addStretch();
    l->addWidget(links);
    auto* sso = button(QStringLiteral("Use single sign-on"), QNButtonType::link);
    sso->setButtonHeight(30);
    l->addWidget(sso, 0, Qt::AlignHCenter);
    auto* card = new QNCard(body);
    card->setFixedWidth(445);
    return card;
}

// Returns a root widget without a parent, so the caller owns it and everything below it; gallery()
// holds it in a unique_ptr. Controls that need a setter call are made ahead of the nested row()
// and column() calls, because those take finished widgets.
QWidget* buildGallery() {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor(0xF6, 0xF7, 0xFB));
    page->setPalette(pal);
    auto* grid = new QHBoxLayout(page);
    grid->setContentsMargins(32, 28, 32, 32);
    grid->setSpacing(40);

    // Left column: buttons in their types and states.
    auto* left = new QVBoxLayout;
    left->setSpacing(22);
    left->addWidget(caption(QStringLiteral("Quarnel control kit"), 22, QFont::Bold, colors::ink));

    auto* trailing = button(QStringLiteral("Connect"), QNButtonType::primary);
    trailing->setTrailingIcon(QNIconGlyph::sync);
    // The upper row holds the normal state, without and with a trailing icon. The lower row holds
    // the busy state first and the disabled one second.
    left->addWidget(section(QStringLiteral("Primary"),
                            column({row({button(QStringLiteral("Login"), QNButtonType::primary), trailing}),
                                    row({button(QStringLiteral("Login"), QNButtonType::primary, false, true),
                                         button(QStringLiteral("Login"), QNButtonType::primary, true)})})));

    auto* small = button(QStringLiteral("Open"), QNButtonType::primary);
    small->setButtonHeight(25);
    // Only the font size is set. The other fields of the style keep their defaults, so the colour
    // is not overridden here as it is for the account button below.
    QNTextStyle smallStyle;
    smallStyle.fontSize = 12;
    small->setTextStyle(smallStyle);
    auto* small30 = button(QStringLiteral("Disconnect"), QNButtonType::secondary);
    small30->setButtonHeight(30);
    QNTextStyle s14;
    s14.fontSize = 14;
    small30->setTextStyle(s14);
    small30->setTrailingIcon(QNIconGlyph::close);
    left->addWidget(section(QStringLiteral("Secondary and small"),
                            column({row({button(QStringLiteral("Cancel"), QNButtonType::secondary),
                                         button(QStringLiteral("Cancel"), QNButtonType::secondary, false, true),
                                         button(QStringLiteral("Cancel"), QNButtonType::secondary, true)}),
                                    row({small, small30})})));

    // The top bar's account button: outlined, white, with replacement content on ink.
    auto* bar = new QWidget;
    // A plain QWidget that is a child paints no background of its own. With this flag Qt fills it
    // with the Window role of its palette, and without it the white parts of the bar would stand
    // on the pale page.
    bar->setAutoFillBackground(true);
    QPalette barPal = bar->palette();
    barPal.setColor(QPalette::Window, colors::ink);
    bar->setPalette(barPal);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(14, 8, 14, 8);
    barRow->addWidget(new AssetView(QStringLiteral("assets/quarnel_logo_white_on_dark.png"), QSize(130, 40)));
    barRow->addStretch();
    barRow->addWidget(caption(QStringLiteral("Plan: Business"), 14, QFont::DemiBold, colors::white));
    barRow->addSpacing(12);
    // Built directly and with an empty text, since what it shows is set as a content widget
    // further down. That also means the text cannot serve as its name.
    auto* account = new QNButton(QString(), QNButtonType::secondary, [] {});
    account->setButtonHeight(34);
    // The alpha of 0x80, which is 128 of 255, makes the outline about half transparent, so the
    // bar's ink shows through the white line.
    account->setBorder(QPen(QColor(255, 255, 255, 0x80), 1));
    QNTextStyle accountStyle;
    accountStyle.color = colors::white;
    accountStyle.fontSize = 14;
    account->setTextStyle(accountStyle);
    auto* accountContent = row({new QNIcon(QNIconGlyph::person, 18, colors::white),
                                new QLabel(QStringLiteral("Ada"))},
                               6);
    // The content takes 70 of the button's fixed 90, which leaves 20 for the space beside it.
    accountContent->setFixedWidth(70);
    account->setContent(accountContent);
    // gallery() fails for a QNButton whose accessible name is empty. This button has no text to
    // take a name from, so it is given one.
    account->setAccessibleName(QStringLiteral("Ada"));
    account->setFixedWidth(90);
    barRow->addWidget(account);
    left->addWidget(section(QStringLiteral("Top bar parts"), bar));

    auto* selectDisabled = button(QStringLiteral("Automatic"), QNButtonType::select, true);
    auto* selectA = button(QStringLiteral("Germany"), QNButtonType::select);
    selectA->setFixedWidth(170);
    selectDisabled->setFixedWidth(170);
    auto* selectLoading = button(QStringLiteral("Loading keeps ink"), QNButtonType::select, false, true);
    selectLoading->setFixedWidth(170);
    // One height for all three, so that the states can be compared side by side in the row.
    for (auto* b : {selectA, selectDisabled, selectLoading}) b->setButtonHeight(40);
    left->addWidget(section(QStringLiteral("Select"), row({selectA, selectDisabled, selectLoading})));

    auto* linkDisabled = button(QStringLiteral("Disabled link"), QNButtonType::link, true);
    left->addWidget(section(QStringLiteral("Link"),
                            row({button(QStringLiteral("Sign up"), QNButtonType::link),
                                 button(QStringLiteral("Use single sign-on"), QNButtonType::link), linkDisabled},
                                24)));

    // Status, icons, loading.
    auto* icons = new QWidget;
    auto* il = new QHBoxLayout(icons);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(16);
    il->addWidget(new QNStatusIndicator(QNStatusIndicatorState::active, 25));
    il->addWidget(new QNStatusIndicator(QNStatusIndicatorState::inactive, 25));
    il->addWidget(new QNStatusIndicator(QNStatusIndicatorState::loading, 25));
    il->addWidget(new QNStatusIndicator(QNStatusIndicatorState::active, 15));
    il->addSpacing(12);
    // One pass per glyph, all at the same size and in the same colour, so that differences in
    // weight or centring between them are easy to see.
    for (QNIconGlyph g : {QNIconGlyph::sync, QNIconGlyph::circle, QNIconGlyph::close, QNIconGlyph::more,
                          QNIconGlyph::map, QNIconGlyph::person})
        il->addWidget(new QNIcon(g, 28, colors::ink));
    il->addWidget(new QNLoadingIcon(28, colors::accentDeep));
    il->addStretch();
    left->addWidget(section(QStringLiteral("Status dots, icons, loading"), icons));

    auto* assets = new QWidget;
    auto* al = new QHBoxLayout(assets);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(14);
    al->addWidget(new AssetView(QStringLiteral("assets/quarnel_logo.png"), QSize(180, 52)));
    // Each picture is added twice, once per tint, which gives six views with the two colours next
    // to each other. The paths are plain ASCII, so fromLatin1 reads them correctly.
    for (const char* n : {"assets/icons/icon_bulb.png", "assets/icons/icon_ghost.png",
                          "assets/icons/icon_my_account.png"}) {
        al->addWidget(new AssetView(QString::fromLatin1(n), QSize(36, 36), colors::accent));
        al->addWidget(new AssetView(QString::fromLatin1(n), QSize(36, 36), colors::disabled));
    }
    al->addStretch();
    left->addWidget(section(QStringLiteral("Images"), assets));
    // Takes the spare height. Without it a column shorter than its neighbour would spread its
    // sections apart to fill the page; the right column ends with a stretch for the same reason.
    left->addStretch();
    // The column was filled while it belonged to no widget. Only on joining the page's layout do
    // its widgets get the page as their parent, and from then on they are deleted with it.
    grid->addLayout(left);

    // Right column: card with a form, modal, hover rows.
    auto* right = new QVBoxLayout;
    right->setSpacing(22);
    right->addWidget(section(QStringLiteral("Card, inputs, error line"), signInCard(true)));

    auto* modalBody = new QWidget;
    auto* ml = new QVBoxLayout(modalBody);
    ml->setContentsMargins(0, 0, 0, 8);
    ml->setSpacing(0);
    // The last name has a letter outside ASCII, so these strings go through fromUtf8. fromLatin1
    // would turn that letter into two wrong characters.
    for (const char* lang : {"English", "Deutsch", "Español"}) {
        auto* text = caption(QString::fromUtf8(lang), 15, QFont::Medium, colors::ink);
        auto* hover = new HoverContainer(text);
        hover->setPadding(QMargins(16, 10, 16, 10));
        hover->setAccessibleName(QString::fromUtf8(lang));
        ml->addWidget(hover);
        // Marks the middle row. gallery() looks it up by this object name to put it in its hovered
        // state, so the name has to stay the same in both places.
        if (QString::fromUtf8(lang) == QStringLiteral("Deutsch")) hover->setObjectName(QStringLiteral("hovered"));
    }
    auto* modal = new QNModal(QStringLiteral("Change language"), modalBody);
    modal->setFixedWidth(300);
    auto* scrim = new QWidget;
    scrim->setAutoFillBackground(true);
    QPalette scrimPal = scrim->palette();
    scrimPal.setColor(QPalette::Window, QColor(0x14, 0x22, 0x55, 0x60).toRgb());
    scrimPal.setColor(QPalette::Window, QColor(0xB9, 0xBD, 0xCC));
    scrim->setPalette(scrimPal);
    auto* sl = new QVBoxLayout(scrim);
    sl->setContentsMargins(24, 18, 24, 18);
    sl->addWidget(modal, 0, Qt::AlignHCenter);
    right->addWidget(section(QStringLiteral("Modal frame and hover rows"), scrim));
    right->addStretch();
    grid->addLayout(right);
    return page;
}

// The local variable column hides the function of the same name, so the layout is built by hand
// here. The size is set on the returned widget itself, because landing() shows it without
// resizing, and its width of 600 leaves room for the card's fixed 445.
QWidget* buildLanding() {
    auto* column = new QWidget;
    auto* cl = new QVBoxLayout(column);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(8);
    cl->addWidget(new AssetView(QStringLiteral("assets/quarnel_logo.png"), QSize(220, 64)), 0, Qt::AlignHCenter);
    cl->addWidget(caption(QStringLiteral("Become Veiled"), 26, QFont::Bold, colors::ink), 0, Qt::AlignHCenter);
    cl->addSpacing(10);
    cl->addWidget(signInCard(false), 0, Qt::AlignHCenter);
    auto* landing = new LayoutCentered(new Backdrop, column, QStringLiteral("Version 1.0.0"), [] {});
    landing->resize(600, 720);
    return landing;
}

QWidget* buildSignedInFrame() {
    auto* top = new QWidget;
    top->setAutoFillBackground(true);
    QPalette tp = top->palette();
    tp.setColor(QPalette::Window, colors::ink);
    top->setPalette(tp);
    // Only the height is fixed. The width is left to the frame, and the stretch between logo and
    // plan text takes up the difference.
    top->setFixedHeight(56);
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(12, 6, 16, 6);
    tl->addWidget(new AssetView(QStringLiteral("assets/quarnel_logo_white_on_dark.png"), QSize(140, 44)));
    tl->addStretch();
    tl->addWidget(caption(QStringLiteral("Plan: Business"), 14, QFont::DemiBold, colors::white));

    auto* side = new QWidget;
    side->setAutoFillBackground(true);
    QPalette sp = side->palette();
    sp.setColor(QPalette::Window, QColor(0xF6, 0xF7, 0xFB));
    side->setPalette(sp);
    auto* sl = new QVBoxLayout(side);
    sl->setContentsMargins(0, 16, 0, 0);
    sl->setSpacing(18);
    // True for the first pass only, so Access gets the deep accent colour and Services the
    // disabled one. Icon and caption share the colour chosen in that pass. A further entry in the
    // list would be drawn as not selected.
    bool selected = true;
    for (const auto& [icon, label] : {std::pair{"assets/icons/icon_bulb.png", "Access"},
                                      std::pair{"assets/icons/icon_ghost.png", "Services"}}) {
        const QColor c = selected ? colors::accentDeep : colors::disabled;
        sl->addWidget(new AssetView(QString::fromLatin1(icon), QSize(34, 34), c), 0, Qt::AlignHCenter);
        sl->addWidget(caption(QString::fromLatin1(label), 12, QFont::Bold, c), 0, Qt::AlignHCenter);
        selected = false;
    }
    sl->addStretch();

    auto* status = row({new QNStatusIndicator(QNStatusIndicatorState::active, 15),
                        caption(QStringLiteral("Status: Connected"), 16, QFont::Bold, colors::ink)},
                       10);
    auto* connect = button(QStringLiteral("Disconnect"), QNButtonType::primary);
    connect->setFixedWidth(300);
    auto* leftPanel = column({caption(QStringLiteral("Veiled Access"), 22, QFont::Bold, colors::ink), status,
                              Spacing::vertical(8), connect},
                             14);
    // Replaces the zero margins that column() set. With 24 on each side, the 300 wide button needs
    // a panel of at least 348.
    leftPanel->layout()->setContentsMargins(24, 24, 24, 24);
    // column() returns its widget as a QWidget and layout() gives a plain QLayout, which has no
    // addStretch. The cast holds because column() installs a QVBoxLayout, and it has to change if
    // that does. The stretch keeps the panel's content at the top.
    static_cast<QVBoxLayout*>(leftPanel->layout())->addStretch();
    auto* mapPanel = new QWidget;
    mapPanel->setAutoFillBackground(true);
    QPalette mp = mapPanel->palette();
    mp.setColor(QPalette::Window, QColor(0xF8, 0xF8, 0xFF));
    mapPanel->setPalette(mp);
    auto* page = new Layout2Columns(leftPanel, mapPanel, 380);
    page->setAutoFillBackground(true);
    auto* frame = new LayoutMain(top, side, page);
    frame->resize(1200, 720);
    return frame;
}

// A failed QVERIFY leaves only this function, not the test slot that called it, though the test is
// still marked as failed. The slots therefore call it as their last step. grab() renders the
// widget with its children, and the file format follows from the suffix of the name.
void save(QWidget& w, const QString& file) {
    const QImage img = w.grab().toImage();
    QVERIFY(!img.isNull());
    QVERIFY(img.save(outputPath(file)));
    qInfo("%s", qPrintable(outputPath(file)));
}

}  // namespace

// Each slot builds its own view, shows it, waits until it is on screen and saves it. The views
// share nothing but the theme, so a slot can be run or changed alone.
class TestKitGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, so the theme is in place when the first control is built.
    // If it fails, Qt Test does not run the other slots.
    void initTestCase() { QVERIFY(applyAppTheme(*qApp)); }

    void gallery() {
        std::unique_ptr<QWidget> page(buildGallery());
        // Raises only the width: a hint of 1000 by 900 becomes 1100 by 900, while one of 1300 by
        // 900 stays as it is. The 0 leaves the hinted height alone.
        page->resize(page->sizeHint().expandedTo(QSize(1100, 0)));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));

        // Every control that can take focus or be read out has a name.
        const auto controls = page->findChildren<QWidget*>();
        // findChildren descends through the whole tree, so controls nested in cards, rows and the
        // modal are covered too. Captions, picture views and plain containers match none of the
        // casts and are skipped. A new kind of kit control has to be added to the casts to be
        // checked.
        for (QWidget* w : controls) {
            const bool kit = qobject_cast<QNButton*>(w) || qobject_cast<QNInput*>(w) ||
                             qobject_cast<QNStatusIndicator*>(w) || qobject_cast<QNIcon*>(w) ||
                             qobject_cast<QNLoadingIcon*>(w) || qobject_cast<QNModal*>(w) ||
                             qobject_cast<HoverContainer*>(w);
            if (!kit) continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            QVERIFY(iface);
            // The class name is the failure message, since the missing name leaves little else to
            // tell which control it was.
            QVERIFY2(!iface->text(QAccessible::Name).isEmpty(), w->metaObject()->className());
        }
        auto* hovered = page->findChild<HoverContainer*>(QStringLiteral("hovered"));
        // A made-up event stands in for the mouse, so the result does not depend on where the real
        // pointer is. The three points are the local, scene and global positions. sendEvent
        // delivers at once and does not take ownership, so the event can live on the stack.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(hovered, &enter);
        // The highlight may need some time to reach full strength, so the value is polled while
        // events are processed. Saving before this point could catch the row half faded in.
        QTRY_COMPARE(hovered->highlightOpacity(), 1.0);
        save(*page, QStringLiteral("kit_gallery.png"));
    }

    void landing() {
        std::unique_ptr<QWidget> landing(buildLanding());
        landing->show();
        QVERIFY(QTest::qWaitForWindowExposed(landing.get()));
        save(*landing, QStringLiteral("kit_landing.png"));
    }

    void signedInFrame() {
        std::unique_ptr<QWidget> frame(buildSignedInFrame());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        save(*frame, QStringLiteral("kit_signed_in.png"));
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestKitGallery)
#include "test_kit_gallery.moc"
