/*
 * Shows prepared texts as a heading over a scrolling list and sizes itself to them. setContent
 * rebuilds the rows and limitHeight changes the bound; both then fix the list's height through
 * listHeight, which sizeHint uses too, so the list and the reported size agree. The scroll area
 * holds the keyboard focus for the whole card, while the card paints the frame that shows it, and
 * an event filter links the two.
 */
#include "ui/screens/veiled_access/map_node_card.h"

#include "ui/components/qn_card.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_elided_label.h"
#include "ui/components/qn_status_indicator.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quarnel {

namespace {

constexpr int kPadding = 14;
constexpr int kHeadingGap = 8;
constexpr int kRowGap = 4;
constexpr qreal kDotSize = 9;

void inkPalette(QWidget* widget) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    pal.setColor(QPalette::Window, colors::surface);
    widget->setPalette(pal);
}

}  // namespace

MapNodeCard::MapNodeCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mapNodeCard"));
    setFixedWidth(kWidth);
    inkPalette(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kHeadingGap);

    heading_ = new QNElidedLabel(QString(), this);
    heading_->setObjectName(QStringLiteral("mapCardHeading"));
    heading_->setFont(kitFont(15, QFont::Bold));
    layout->addWidget(heading_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("mapCardList"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The one stop of the card: the arrow keys scroll a long list.
    scroll_->setFocusPolicy(Qt::StrongFocus);
    // Focus events go to the scroll area, not to the card, so the card has to watch them to
    // repaint its frame.
    scroll_->installEventFilter(this);
    scroll_->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll_);
    // Giving focus to the card puts it on the list, where the arrow keys work.
    setFocusProxy(scroll_);
}

void MapNodeCard::setContent(const QVariantList& identifiers, const MapCardTexts& texts) {
    // Stored before the early return, because other nodes can have equal texts and the identifiers
    // must still change.
    identifiers_ = identifiers;
    // The test of rows_ lets the first call build the list even when the texts equal the empty
    // default.
    if (texts == texts_ && rows_) return;
    texts_ = texts;
    heading_->setText(texts.heading);
    const QString name = texts.accessibleName;
    const QString description = texts.description();
    setAccessibleNameQuietly(this, name);
    setAccessibleDescriptionQuietly(this, description);
    setAccessibleNameQuietly(scroll_, name);
    setAccessibleDescriptionQuietly(scroll_, description);

    // The lines change in number and kind: built anew, the scroll position kept.
    const int scrolled = scroll_->verticalScrollBar()->value();
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("mapCardRows"));
    rows->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowGap);
    for (qsizetype i = 0; i < texts.lines.size(); ++i) {
        const MapCardLine& line = texts.lines[i];
        auto* row = new QWidget(rows);
        row->setObjectName(QStringLiteral("mapCardLine%1").arg(i));
        auto* box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        // This asks whether the line has a status, not what it is: an offline node still gets a
        // dot, in the inactive state.
        if (line.online) {
            auto* dot = new QNStatusIndicator(*line.online ? QNStatusIndicatorState::active
                                                           : QNStatusIndicatorState::inactive,
                                              kDotSize, row);
            dot->setObjectName(QStringLiteral("mapCardDot%1").arg(i));
            box->addWidget(dot, 0, Qt::AlignVCenter);
        }
        auto* label = new QNElidedLabel(line.text, row);
        label->setObjectName(QStringLiteral("mapCardText%1").arg(i));
        label->setFont(kitFont(12));
        box->addWidget(label, 1);
        column->addWidget(row);
    }
    // Takes up spare height, so that the rows keep together at the top.
    column->addStretch(1);
    scroll_->setWidget(rows);  // deletes the old rows
    rows_ = rows;
    scroll_->setFixedHeight(listHeight());
    // Set only after the new rows and height are in place, since a scroll bar clamps a value to
    // the range it has at that moment.
    scroll_->verticalScrollBar()->setValue(scrolled);
    updateGeometry();
    adjustSize();
}

int MapNodeCard::listHeight() const {
    const int content = rows_ ? rows_->sizeHint().height() : 0;
    // What the limit leaves after both paddings, the gap and the heading. With a limit of 200 and
    // a heading 20 high, room is 200 - 28 - 8 - 20 = 144, so rows 180 high scroll within 144. With
    // a limit of 50 room is -6, and the list gets 0.
    const int room = heightLimit_ - 2 * kPadding - kHeadingGap - heading_->sizeHint().height();
    return std::max(0, std::min({content, kMaxListHeight, room}));
}

void MapNodeCard::limitHeight(int height) {
    if (heightLimit_ == height) return;
    heightLimit_ = height;
    scroll_->setFixedHeight(listHeight());
    adjustSize();
}

QSize MapNodeCard::sizeHint() const {
    return {kWidth, 2 * kPadding + heading_->sizeHint().height() + kHeadingGap + listHeight()};
}

void MapNodeCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The kit's focus colour while the card has the keyboard focus.
    QNCard::paintFace(p, rect(), scroll_->hasFocus() ? colors::accentDeep : colors::cardBorder);
}

void MapNodeCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Accepted here so that Escape does not travel on to the parent. The card only emits the
        // request and stays visible until its host acts.
        event->accept();
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MapNodeCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    // The event is only observed: passing on the base result lets the list handle its focus change
    // as usual.
    return QWidget::eventFilter(watched, event);
}

}  // namespace quarnel

#include "moc_map_node_card.cpp"
