/*
 * Wraps a frameless line edit in a painted field whose label glides between the middle of the
 * field and its top border. Text runs both ways between the edit and the controller, each one's
 * change signal updating the other. Focus and text changes go to updateFloat(), which moves
 * m_floatPos between 0 and 1, and paintEvent() derives the label's place and size and the gap in
 * the border from that one value. The edit's events pass through eventFilter(), which takes Enter
 * for submitting.
 */
#include "ui/components/qn_input.h"

#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_controller.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace quarnel {

namespace {

constexpr qreal kRestingLabelSize = 16;
constexpr qreal kFloatingLabelSize = 12;
constexpr int kTextSize = 16;
constexpr int kContentPadding = 8;
constexpr int kLeadingBlank = 10;
constexpr int kFieldHeight = 44;
constexpr qreal kFieldRadius = 5;
constexpr int kFloatMs = 120;

// Room above the field for the upper half of the floating label.
int topRoom() { return int(std::ceil(QFontMetricsF(kitFont(kFloatingLabelSize, QFont::Bold)).height() / 2)); }

}  // namespace

QNInput::QNInput(QNInputType type, const QString& label, QNTextController* controller, QWidget* parent)
    : QWidget(parent),
      m_type(type),
      m_label(label),
      m_controller(controller ? controller : new QNTextController(this)),
      m_edit(new QLineEdit(this)),
      m_float(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(topRoom() + kFieldHeight);
    setCursor(Qt::IBeamCursor);

    m_edit->setFrame(false);
    m_edit->setFont(kitFont(kTextSize));
    m_edit->setTextMargins(0, 0, 0, 0);
    // Colours by palette rather than a style sheet, which would bring the
    // style sheet engine into every start; the bullet comes from the kit style.
    QPalette palette = m_edit->palette();
    // The edit has no background of its own, so the rounded surface painted by this widget shows
    // through.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, colors::ink);
    palette.setColor(QPalette::Highlight, colors::accent);
    m_edit->setPalette(palette);
    if (type == QNInputType::password) {
        m_edit->setEchoMode(QLineEdit::Password);
        m_edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                    Qt::ImhNoAutoUppercase);
    }
    // Copied before the signals are connected, so the first text is not sent back to the
    // controller and starts no animation.
    m_edit->setText(m_controller->text());
    m_edit->installEventFilter(this);
    // Focus given to this widget lands in the edit, so callers need not know of it.
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleNameQuietly(this, label);
    setAccessibleNameQuietly(m_edit, label);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The controller may belong to someone else and go away first; the QPointer is then null
        // and the edit carries on alone.
        if (m_controller) m_controller->setText(text);
        updateFloat(true);
    });
    connect(m_controller, &QNTextController::textChanged, this, [this](const QString& text) {
        // Typing comes back here through the controller with the same text. Without the
        // comparison, setText() would run again and throw the cursor to the end in the middle of
        // an edit.
        if (m_edit->text() != text) m_edit->setText(text);
    });

    m_float->setDuration(kFloatMs);
    m_float->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_float, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_floatPos = v.toReal();
        update();
    });
    updateFloat(false);
}

void QNInput::setLabel(const QString& label) {
    m_label = label;
    setAccessibleNameQuietly(this, label);
    setAccessibleNameQuietly(m_edit, label);
    update();
}

QString QNInput::text() const { return m_controller ? m_controller->text() : m_edit->text(); }

// Goes through the edit, whose textChanged signal carries the text on to the controller and moves
// the label.
void QNInput::setText(const QString& text) { m_edit->setText(text); }

bool QNInput::isLabelFloating() const { return m_edit->hasFocus() || !m_edit->text().isEmpty(); }

void QNInput::updateFloat(bool animate) {
    const qreal target = isLabelFloating() ? 1.0 : 0.0;
    // qFuzzyCompare() does not work against zero, so both sides are shifted by 1. A running
    // animation rules out the early return: just after a start the position can still equal the
    // new target while the animation heads away from it.
    if (qFuzzyCompare(1.0 + target, 1.0 + m_floatPos) && m_float->state() != QAbstractAnimation::Running) return;
    m_float->stop();
    if (!animate || !isVisible()) {
        m_floatPos = target;
        update();
        return;
    }
    // Starts from the current position, so a reversal at 0.4 turns back from there without a jump.
    m_float->setStartValue(m_floatPos);
    m_float->setEndValue(target);
    m_float->start();
}

// The half-pixel inset puts the 1-pixel border on whole pixels, which keeps its straight sides
// sharp.
QRectF QNInput::fieldRect() const { return QRectF(0.5, topRoom() + 0.5, width() - 1.0, kFieldHeight - 1.0); }

QSize QNInput::sizeHint() const { return {240, topRoom() + kFieldHeight}; }

QSize QNInput::minimumSizeHint() const { return {80, topRoom() + kFieldHeight}; }

void QNInput::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // 1 for the border, 8 of padding and 10 for the leading blank make 19 at the left and 9 at the
    // right: a width of 240 leaves the edit 212.
    const int left = 1 + kContentPadding + kLeadingBlank;
    const int right = 1 + kContentPadding;
    m_edit->setGeometry(left, topRoom() + 1 + kContentPadding / 2, width() - left - right,
                        kFieldHeight - 2 - kContentPadding);
}

bool QNInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            updateFloat(true);
            update();  // the focus ring
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Consumed here: a held key repeats, and a dialog around must not see it too.
                if (!key->isAutoRepeat()) {
                    if (m_submit) m_submit();
                    emit submitted();
                }
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QNInput::mousePressEvent(QMouseEvent* event) {
    // Reached by clicks beside the edit, on the padding or the room above the field, which should
    // start typing too.
    m_edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void QNInput::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF field = fieldRect();
    const qreal t = m_floatPos;
    // The blanks are measured with the label, so the gap keeps some air on both sides of the
    // words.
    const QString shown = QStringLiteral("  ") + m_label + QStringLiteral(" ");

    const QFont floatingFont = kitFont(kFloatingLabelSize, QFont::Bold);
    const QFont restingFont = kitFont(kRestingLabelSize);
    const QFontMetricsF floatingFm(floatingFont);
    const qreal gapStart = field.left() + kContentPadding - 2;
    // The gap opens along with the movement: a label 100 wide leaves a gap of 50 at t = 0.5.
    const qreal gapWidth = m_label.isEmpty() ? 0.0 : floatingFm.horizontalAdvance(shown) * t;

    QPainterPath box;
    box.addRoundedRect(field, kFieldRadius, kFieldRadius);
    p.fillPath(box, colors::surface);

    p.save();
    if (gapWidth > 0) {
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        QPainterPath gap;
        // Reaches 4 below the field's top edge, enough to break the focus ring as well, whose
        // stroke ends 2.5 below it. The other sides stay whole.
        gap.addRect(QRectF(gapStart, 0, gapWidth, field.top() + 4));
        p.setClipPath(clip.subtracted(gap));
    }
    p.strokePath(box, QPen(colors::ink, 1));
    if (m_edit->hasFocus()) {
        // Inside the ink border, which stays as it is, and broken by the label
        // like the border: the field that takes the keys.
        QPainterPath ring;
        ring.addRoundedRect(field.adjusted(1.5, 1.5, -1.5, -1.5), kFieldRadius - 1, kFieldRadius - 1);
        p.strokePath(ring, QPen(colors::accent, 2));
    }
    // Ends the clip before the label is drawn, as the floating label sits in the very area cut
    // out.
    p.restore();

    if (m_label.isEmpty()) return;
    // Interpolate between resting (in the field, where the text goes) and floating (on the border).
    const qreal size = kRestingLabelSize + (kFloatingLabelSize - kRestingLabelSize) * t;
    QFont font = t >= 0.5 ? floatingFont : restingFont;
    // Pixel sizes are whole numbers, so the label shrinks in steps: t = 0.25 gives 15, and t = 0.5
    // gives 14 along with the change to bold.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    const QFontMetricsF fm(font);
    const qreal restingY = field.center().y();
    const qreal floatingY = field.top();
    const qreal centerY = restingY + (floatingY - restingY) * t;
    const qreal restingX = field.left() + kContentPadding;
    const qreal x = restingX + (gapStart - restingX) * t;
    p.setFont(font);
    p.setPen(colors::ink);
    const QString text = fm.elidedText(shown, Qt::ElideRight, field.width() - 2 * kContentPadding);
    p.drawText(QRectF(x, centerY - fm.height() / 2, field.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text);
}

}  // namespace quarnel

#include "moc_qn_input.cpp"
