/*
 * Draws and runs a push button whose look depends on its type. Setters that affect size, label or
 * behaviour end in sync(), which derives the size policy, cursor, focus, spinner, palette and font
 * from the stored state and asks for a repaint. Clicks by mouse, key or click() meet in
 * runAction() through the clicked() signal, with isInert() as the shared gate. Measuring and
 * painting both start from effectiveTextStyle(), so a change to the style rules moves size hints
 * and drawing together.
 */
#include "ui/components/qn_button.h"

#include "ui/components/qn_accessible.h"

#include "ui/components/qn_colors.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/quiet_accessible_text.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quarnel {

namespace {

constexpr int kPrimaryPaddingH = 16;
constexpr int kSecondaryPaddingH = 8;
constexpr int kSecondaryPaddingV = 4;
constexpr int kSelectPaddingH = 12;
constexpr qreal kSelectRadius = 10;
constexpr int kIconGap = 5;

// The size a replacement content asks for: its hint, else its own (fixed) size.
QSize contentSize(const QWidget* content) {
    // A plain widget without a layout has an invalid hint; its current size then stands in, held
    // within its own minimum and maximum.
    QSize s = content->sizeHint();
    if (!s.isValid()) s = content->size();
    return s.expandedTo(content->minimumSize()).boundedTo(content->maximumSize());
}

bool isActivationKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

QNButton::QNButton(const QString& text, QNButtonType type, QWidget* parent)
    : QNButton(text, type, Action{}, parent) {}

QNButton::QNButton(const QString& text, QNButtonType type, Action action, QWidget* parent)
    : QAbstractButton(parent),
      m_type(type),
      m_action(std::move(action)),
      m_border(colors::ink, 1),
      m_borderColor(colors::ink),
      m_spinner(new QNLoadingIcon(24, colors::white, this)) {
    installKitAccessibility(this);
    QAbstractButton::setText(text);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kDefaultHeight);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The base class emits clicked() for mouse, keyboard and click() alike, so this one connection
    // serves them all. hasAction() counts on it being there.
    connect(this, &QAbstractButton::clicked, this, &QNButton::runAction);
    sync();
    followText();
}

void QNButton::setType(QNButtonType type) {
    m_type = type;
    sync();
}

void QNButton::setText(const QString& text) {
    QAbstractButton::setText(text);
    sync();
    followText();
}

void QNButton::followText() {
    // QAbstractButton takes "&x" as a shortcut: a name or message with an
    // ampersand must neither hide it nor bind a key.
    setShortcut(QKeySequence());
    // The name follows the label only while it is empty or still the one set here. With the label
    // "Save" the name is "Save"; once a screen names it "Save route", later labels leave that
    // alone.
    if (accessibleName().isEmpty() || accessibleName() == m_autoName) {
        m_autoName = text();
        setAccessibleNameQuietly(this, m_autoName);
    }
    updateToolTip();
}

void QNButton::updateToolTip() {
    // A tooltip that a screen set itself stays.
    if (toolTip() != m_autoToolTip) return;
    // The full text is offered only while the label is cut, and withdrawn when it fits again.
    m_autoToolTip = isElided() ? text() : QString();
    setToolTip(m_autoToolTip);
}

qreal QNButton::availableTextWidth() const {
    // A primary button 200 wide leaves 200 - 2 * 16 = 168 for the label. With a trailing icon at
    // font size 18 that becomes 168 - 5 - 21.6 = 141.4.
    const qreal avail = width() - 2 * horizontalPadding();
    if (m_type == QNButtonType::primary || m_type == QNButtonType::secondary)
        return showsTrailing() ? avail - kIconGap - iconSize() : avail;
    return avail;
}

QFont QNButton::labelFont() const {
    QFont font = effectiveTextStyle().font();
    // A user's text (shrinkable) is cut as it is; so are link and select labels.
    if (m_shrinkable || text().isEmpty() || (m_type != QNButtonType::primary && m_type != QNButtonType::secondary))
        return font;
    // Half a pixel of tolerance, the same as in isElided(), keeps rounding from shrinking or
    // cutting a label that fits.
    const qreal avail = availableTextWidth() + 0.5;
    const int size = font.pixelSize();
    // Tries smaller sizes down to three quarters of the full one, rounded up: from 18 the floor is
    // (54 + 3) / 4 = 14, so 18, 17, 16, 15 and 14 are tried.
    for (int px = size; px >= (size * 3 + 3) / 4; --px) {
        font.setPixelSize(px);
        if (QFontMetricsF(font).horizontalAdvance(text()) <= avail) return font;
    }
    // Nothing fitted: the label goes back to full size, and paintEvent() cuts it with an ellipsis.
    return effectiveTextStyle().font();
}

bool QNButton::isElided() const {
    if (m_content || text().isEmpty()) return false;
    // Measured with labelFont(), so a label that fits at a reduced size does not count as cut.
    return QFontMetricsF(labelFont()).horizontalAdvance(text()) > availableTextWidth() + 0.5;
}

void QNButton::setShrinkable(bool shrinkable) {
    m_shrinkable = shrinkable;
    sync();
}

void QNButton::setAction(Action action) {
    m_action = std::move(action);
    // Gaining or losing an action changes whether the button is inert, and with it the cursor and
    // the focus policy.
    sync();
}

bool QNButton::hasAction() const {
    // One connection to clicked() is our own, which runs the action.
    return bool(m_action) || isSignalConnected(QMetaMethod::fromSignal(&QNButton::triggered)) ||
           receivers(SIGNAL(clicked(bool))) > 1;
}

void QNButton::setLoading(bool loading) {
    const bool changed = m_loading != loading;
    m_loading = loading;
    // Lets go of a press under way, so the button does not come back looking pressed when loading
    // ends.
    if (loading) setDown(false);
    sync();
    if (changed) {
        // The state in this event marks which flag changed, not its new value; a screen reader
        // asks the interface for that. Repeated calls with the same value announce nothing.
        QAccessible::State busy;
        busy.busy = true;
        QAccessibleStateChangeEvent event(this, busy);
        QAccessible::updateAccessibility(&event);
    }
}

bool QNButton::isInert() const { return !isEnabled() || m_loading || !hasAction(); }

// Unlike isInert(), this leaves out a missing action: such a button ignores presses but keeps its
// normal colours.
bool QNButton::isGreyedOut() const { return !isEnabled() || m_loading; }

bool QNButton::isLightlyDisabled() const {
    // Loading wins over disabled: a secondary button that is both is drawn as the grey pill, not
    // the outline.
    return m_type == QNButtonType::secondary && !isEnabled() && !m_loading;
}

void QNButton::setFillWidth(bool fill) {
    m_fillWidth = fill;
    sync();
}

void QNButton::setTextAlignment(Qt::Alignment alignment) {
    // Only the horizontal flags are kept; the drawing code centres vertically by itself.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    sync();
}

void QNButton::setTrailingIcon(std::optional<QNIconGlyph> glyph) {
    m_trailing = glyph;
    sync();
}

void QNButton::setContent(QWidget* content) {
    if (m_content == content) return;
    delete m_content;
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        // Presses on the content fall through to the button, and the content takes no focus, so
        // the two act as one control.
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_content->setFocusPolicy(Qt::NoFocus);
        m_content->show();
    }
    sync();
}

void QNButton::setBackgroundColor(const QColor& color) {
    m_background = color;
    update();
}

void QNButton::setBorder(const QPen& pen) {
    m_border = pen;
    // The colour is kept beside the pen, and paintEvent() puts it back into a copy of the pen at
    // each paint.
    m_borderColor = pen.color();
    update();
}

void QNButton::setTextStyle(const QNTextStyle& style) {
    m_style = style;
    sync();
}

QNTextStyle QNButton::typeStyle() const {
    QNTextStyle s;
    switch (m_type) {
    case QNButtonType::primary:
        s.fontSize = 18;
        s.weight = QFont::Bold;
        s.color = colors::white;
        break;
    case QNButtonType::secondary:
        s.fontSize = 18;
        s.weight = QFont::Bold;
        s.color = colors::ink;
        break;
    case QNButtonType::select:
        s.fontSize = 13;
        s.weight = QFont::DemiBold;
        s.letterSpacing = 0.01;
        s.color = colors::ink;
        break;
    case QNButtonType::link:
        s.fontSize = 14;
        s.weight = QFont::Bold;
        s.underline = true;
        s.color = colors::link;
        break;
    }
    return s;
}

QNTextStyle QNButton::effectiveTextStyle() const {
    // Starts from the defaults of the type, lays the style given by the caller over them, and lets
    // the button's state have the last word on colour.
    QNTextStyle s = typeStyle().merged(m_style);
    // The state colours win over a given colour so that an inert button always looks it.
    switch (m_type) {
    case QNButtonType::primary:
        if (isGreyedOut()) s.color = colors::white;
        break;
    case QNButtonType::secondary:
        // Disabled it steps back (a grey outline and label); busy it is a grey pill.
        if (isLightlyDisabled()) s.color = colors::disabled;
        else if (isGreyedOut()) s.color = colors::white;
        break;
    case QNButtonType::select:
        if (!isEnabled()) s.color = colors::disabled;
        break;
    case QNButtonType::link:
        if (isGreyedOut()) s.color = colors::disabled;
        break;
    }
    return s;
}

QColor QNButton::labelColor() const { return effectiveTextStyle().colorOr(colors::ink); }

// The icon grows with the text: 21.6 pixels at font size 18. Without a font size, 18 is assumed.
qreal QNButton::iconSize() const { return 1.2 * effectiveTextStyle().fontSize.value_or(18.0); }

qreal QNButton::cornerRadius() const {
    // The full height stands for "as round as possible": paintEvent() cuts it to half the shorter
    // side, so a button 40 high and wider than that gets a radius of 20.
    return m_type == QNButtonType::select ? kSelectRadius : m_type == QNButtonType::link ? 0.0 : height();
}

int QNButton::horizontalPadding() const {
    switch (m_type) {
    case QNButtonType::primary: return kPrimaryPaddingH;
    case QNButtonType::secondary: return kSecondaryPaddingH;
    case QNButtonType::select: return kSelectPaddingH;
    case QNButtonType::link: return 0;
    }
    return 0;
}

bool QNButton::showsTrailing() const {
    // A replacement content takes the place of label and icon alike.
    if (m_content) return false;
    if (m_type != QNButtonType::primary && m_type != QNButtonType::secondary) return false;
    return m_loading || m_trailing.has_value();
}

QSize QNButton::sizeHint() const {
    int contentWidth = 0;
    if (m_content) {
        contentWidth = contentSize(m_content).width();
    } else {
        // Measured at the full font size rather than with labelFont(), which depends on the
        // current width: a squeezed button would otherwise ask for less and never grow back.
        const QFontMetricsF fm(effectiveTextStyle().font());
        contentWidth = int(std::ceil(fm.horizontalAdvance(text())));
        if (showsTrailing()) contentWidth += kIconGap + int(std::ceil(iconSize()));
    }
    // A primary label 100.3 wide with an icon gives 101 + 5 + 22 = 128, plus 2 * 16 of padding:
    // 160.
    return {contentWidth + 2 * horizontalPadding(), height() > 0 ? height() : kDefaultHeight};
}

QSize QNButton::minimumSizeHint() const {
    // A filling button may be squeezed down to its padding; its label then shrinks or is cut.
    if (m_fillWidth) return {2 * horizontalPadding(), sizeHint().height()};
    if (m_shrinkable && !m_content) {
        // A few characters and the ellipsis stay readable.
        const QFontMetricsF fm(effectiveTextStyle().font());
        int least = int(std::ceil(fm.horizontalAdvance(QStringLiteral("Www\u2026"))));
        if (showsTrailing()) least += kIconGap + int(std::ceil(iconSize()));
        // A short label such as "OK" can be narrower than the sample, so the hint caps the
        // minimum.
        return {std::min(least + 2 * horizontalPadding(), sizeHint().width()), sizeHint().height()};
    }
    return sizeHint();
}

void QNButton::sync() {
    QSizePolicy policy = sizePolicy();
    // Filling wins over shrinkable. Maximum lets a layout squeeze the button below its hint but
    // not stretch it.
    policy.setHorizontalPolicy(m_fillWidth     ? QSizePolicy::Expanding
                               : m_shrinkable ? QSizePolicy::Maximum
                                              : QSizePolicy::Fixed);
    setSizePolicy(policy);
    setCursor(isInert() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // A button without an action is no control: Tab passes it by.
    setFocusPolicy(hasAction() ? Qt::StrongFocus : Qt::NoFocus);
    if (isInert()) setDown(false);

    const bool spin = m_loading && !m_content &&
                      (m_type == QNButtonType::primary || m_type == QNButtonType::secondary);
    m_spinner->setIconSize(iconSize());
    m_spinner->setColor(labelColor());
    // Must come before layoutChildren(), which places the spinner only when it is to be visible.
    m_spinner->setVisible(spin);
    // Children of a button draw with the button-text role: a replacement content
    // takes the label's colour unless it sets its own.
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, labelColor());
    setPalette(pal);
    const QFont labelFont = effectiveTextStyle().font();
    // Set only when it differs, so that the many calls to sync() do not each send a font change.
    if (font() != labelFont) setFont(labelFont);

    updateGeometry();
    layoutChildren();
    updateToolTip();
    update();
}

void QNButton::layoutChildren() {
    const QRect r = rect();
    if (m_content) {
        const QSize s = contentSize(m_content).boundedTo(r.size());
        // Centred unless the type says otherwise. In a link 100 wide, content 60 wide starts at 20
        // when centred, at 0 when left-aligned and at 40 when right-aligned.
        int x = (r.width() - s.width()) / 2;
        if (m_type == QNButtonType::link) {
            if (m_alignment & Qt::AlignLeft) x = 0;
            else if (m_alignment & Qt::AlignRight) x = r.width() - s.width();
        } else if (m_type == QNButtonType::select) {
            x = kSelectPaddingH;
        }
        m_content->setGeometry(x, (r.height() - s.height()) / 2, s.width(), s.height());
    }
    // Asks whether the spinner would show once the button does, so it is placed correctly even
    // before the window opens.
    if (m_spinner->isVisibleTo(this)) {
        const QFontMetricsF fm(effectiveTextStyle().font());
        const qreal icon = iconSize();
        const qreal avail = r.width() - 2 * horizontalPadding();
        // Text, gap and icon are centred as one row, as paintEvent() does for the label. At 200
        // wide with a text of 100 the row is 126.6 and starts at 36.7, so the spinner goes to
        // 141.7, rounded to 142.
        const qreal textWidth = std::min(fm.horizontalAdvance(text()), avail - kIconGap - icon);
        const qreal rowWidth = textWidth + kIconGap + icon;
        const qreal x0 = (r.width() - rowWidth) / 2;
        m_spinner->move(int(std::lround(x0 + textWidth + kIconGap)), int(std::lround((r.height() - icon) / 2)));
    }
}

void QNButton::runAction() {
    // A click() from code passes neither hitButton() nor the key handlers, so the gate is asked
    // again here. The stored action runs before the listeners of triggered().
    if (isInert()) return;
    if (m_action) m_action();
    emit triggered();
}

bool QNButton::hitButton(const QPoint& pos) const {
    // The base class asks this before it takes a press, so an inert button never goes down under
    // the mouse.
    return !isInert() && QAbstractButton::hitButton(pos);
}

void QNButton::keyPressEvent(QKeyEvent* event) {
    // The key is accepted although nothing happens, or it would travel on to a parent that may act
    // on it, such as a dialog with a default button.
    if (isActivationKey(event->key()) && isInert()) {
        event->accept();
        return;
    }
    // Return and Enter click at once on the press, and auto-repeat is left out so that a held key
    // clicks once. Space is left to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void QNButton::keyReleaseEvent(QKeyEvent* event) {
    // The release is swallowed like the press, so a parent does not see half of a keystroke.
    if (isActivationKey(event->key()) && isInert()) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void QNButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // A new width moves the content or spinner and can change whether the label is cut.
    layoutChildren();
    updateToolTip();
}

void QNButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Enabling or disabling touches colours, cursor and focus, so it needs the whole of sync(). A
    // palette change does not call it, since sync() sets the palette itself.
    if (event->type() == QEvent::EnabledChange) sync();
    // A change of scheme: the spinner takes the label's new colour.
    if (event->type() == QEvent::PaletteChange) m_spinner->setColor(labelColor());
}

void QNButton::connectNotify(const QMetaMethod& signal) {
    QAbstractButton::connectNotify(signal);
    // Connecting a handler gives the button an action: refresh the cursor.
    QMetaObject::invokeMethod(this, [this] { sync(); }, Qt::QueuedConnection);
}

void QNButton::disconnectNotify(const QMetaMethod& signal) {
    QAbstractButton::disconnectNotify(signal);
    QMetaObject::invokeMethod(this, [this] { sync(); }, Qt::QueuedConnection);
}

void QNButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF r = QRectF(rect());
    const bool interactive = !isInert();
    const bool hovered = interactive && underMouse();
    const bool down = interactive && isDown();
    // Shown on a loading or disabled button too: focus never sits on an unmarked control.
    const bool keyboardFocus = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
    const qreal pill = std::min({cornerRadius(), r.height() / 2, r.width() / 2});

    QPainterPath shape;
    switch (m_type) {
    case QNButtonType::primary: {
        shape.addRoundedRect(r, pill, pill);
        if (isGreyedOut()) {
            p.fillPath(shape, colors::disabled);
        } else {
            QLinearGradient g(r.topLeft(), r.topRight());
            g.setColorAt(0, colors::accent);
            g.setColorAt(1, colors::accentDeep);
            p.fillPath(shape, g);
        }
        break;
    }
    case QNButtonType::secondary: {
        if (isLightlyDisabled()) {
            // Inset by half the line's width, so that the 1-pixel outline lies wholly inside the
            // widget.
            const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
            const qreal radius = std::min({cornerRadius(), inner.height() / 2, inner.width() / 2});
            shape.addRoundedRect(inner, radius, radius);
            p.strokePath(shape, QPen(colors::disabled, 1));
        } else if (isGreyedOut()) {
            shape.addRoundedRect(r, pill, pill);
            p.fillPath(shape, colors::disabled);
        } else {
            // A pen of width 0 still draws one pixel, so it counts as 1; no pen counts as 0 and
            // skips the outline. The shape moves in by half the width: a 2-pixel border by 1.
            const qreal bw = m_border.style() == Qt::NoPen ? 0.0 : std::max<qreal>(1.0, m_border.widthF());
            const QRectF inner = r.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
            const qreal radius = std::min({cornerRadius(), inner.height() / 2, inner.width() / 2});
            shape.addRoundedRect(inner, radius, radius);
            // An invalid colour leaves the inside unpainted, and whatever is behind the button
            // shows through.
            if (m_background.value().isValid()) p.fillPath(shape, m_background.value());
            QPen border = m_border;
            border.setColor(m_borderColor.value());
            if (bw > 0) p.strokePath(shape, border);
        }
        break;
    }
    case QNButtonType::select: {
        const QRectF inner = r.adjusted(1, 1, -1, -1);
        shape.addRoundedRect(inner, kSelectRadius, kSelectRadius);
        p.strokePath(shape, QPen(colors::disabled, 2));
        break;
    }
    case QNButtonType::link:
        break;
    }

    if (m_type != QNButtonType::link) {
        // Pressed wins over hovered. Both are laid over the finished shape, so the type's own fill
        // need not know about them.
        if (down) p.fillPath(shape, QColor(0, 0, 0, 0x22));
        else if (hovered)
            p.fillPath(shape, m_type == QNButtonType::primary ? QColor(255, 255, 255, 0x26) : colors::hoverHighlight);
        if (keyboardFocus) {
            QPainterPath ring;
            // A 2-pixel line inset by 1.5 covers the band from 0.5 to 2.5 pixels inside the edge,
            // so the ring is not clipped.
            const QRectF fr = r.adjusted(1.5, 1.5, -1.5, -1.5);
            const qreal radius = m_type == QNButtonType::select ? kSelectRadius : std::min(pill, fr.height() / 2);
            ring.addRoundedRect(fr, radius, radius);
            p.strokePath(ring, QPen(m_type == QNButtonType::primary ? colors::white : colors::accentDeep, 2));
        }
    }

    // The content is a child widget that draws itself; shape, hover and ring above are still
    // painted behind it.
    if (m_content) return;

    const QNTextStyle style = effectiveTextStyle();
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(style.colorOr(colors::ink));

    const qreal pad = horizontalPadding();
    const qreal avail = r.width() - 2 * pad;
    switch (m_type) {
    case QNButtonType::primary:
    case QNButtonType::secondary: {
        const qreal icon = showsTrailing() ? iconSize() : 0.0;
        const qreal extra = showsTrailing() ? kIconGap + icon : 0.0;
        // A button narrower than its padding and icon gives a negative width, which is taken as 0.
        const QString label = fm.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, availableTextWidth()));
        const qreal textWidth = std::min(fm.horizontalAdvance(label), avail - extra);
        const qreal x0 = (r.width() - (textWidth + extra)) / 2;
        // The extra pixel keeps rounding from clipping the last letter.
        p.drawText(QRectF(x0, 0, textWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
        // While loading, the spinner widget occupies this spot, so the glyph is left out.
        if (showsTrailing() && !m_loading && m_trailing) {
            paintQNGlyph(p, *m_trailing, QRectF(x0 + textWidth + kIconGap, (r.height() - icon) / 2, icon, icon),
                         style.colorOr(colors::ink));
        }
        break;
    }
    case QNButtonType::select: {
        const QString label = fm.elidedText(text(), Qt::ElideRight, avail);
        p.drawText(QRectF(pad, 0, avail, r.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
        break;
    }
    case QNButtonType::link: {
        const QString label = fm.elidedText(text(), Qt::ElideRight, r.width());
        Qt::Alignment h = Qt::AlignHCenter;
        if (m_alignment & Qt::AlignLeft) h = Qt::AlignLeft;
        else if (m_alignment & Qt::AlignRight) h = Qt::AlignRight;
        p.drawText(r, h | Qt::AlignVCenter, label);
        if (keyboardFocus) {
            // A link has no shape to follow, so its ring goes around the drawn text, 3 pixels out
            // at the sides and 2 above and below.
            QRectF tr = p.boundingRect(r, h | Qt::AlignVCenter, label).adjusted(-3, -2, 3, 2);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(colors::accentDeep, 1.5));
            p.drawRoundedRect(tr, 4, 4);
        }
        break;
    }
    }
}

}  // namespace quarnel

#include "moc_qn_button.cpp"
