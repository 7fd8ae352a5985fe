/*
 * Shows a modal list that is narrowed by typing and chosen from with a click or Enter. The
 * constructor gets one widget per item from the builder, wraps it and keeps its text in rows_;
 * later steps only hide, show or mark those rows, so an item index identifies a row under every
 * filter. Key presses in the filter field reach eventFilter, which moves current_ or calls choose,
 * where clicks also end. Positions among the shown rows exist only while moving; current_ and the
 * callback use item indices.
 */
#include "ui/dialogs/select_dialog.h"

#include "i18n/app_locale.h"
#include "i18n/locale_settings.h"
#include "ui/components/hover_container.h"
#include "ui/components/qn_accessible.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_message_label.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/qn_theme.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/spacing.h"

#include <QAbstractButton>
#include <QAction>
#include <QCollator>
#include <QLocale>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace quarnel {

namespace {

// The last value is alpha: 0x24 is 36 of 255, about 14 percent, so the fill only tints what lies
// behind it.
const QColor kKeyboardRow{0x13, 0xBE, 0xE5, 0x24};

// Holds one row; marks the keyboard row with a faint accent fill.
class RowFrame : public QWidget {
public:
    explicit RowFrame(QWidget* parent = nullptr) : QWidget(parent) {}
    void setCurrent(bool current) {
        // Called for all rows on each filter change or key move; the early return limits
        // repainting to the rows whose mark really changes.
        if (current == current_) return;
        current_ = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!current_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, kKeyboardRow);
    }

private:
    bool current_ = false;
};

// The filter field in the kit's colours (a style sheet: the line edit's own
// frame and clear button stay as the style draws them).
QString filterStyle() {
    QColor edge = colors::ink;
    edge.setAlphaF(0.35f);
    // The second and third use of ink share %3, so one argument fills both. The edge needs HexArgb
    // to keep its alpha (0.35 becomes 59 in hex); plain name() would drop it.
    return QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 5px; background: %2; color: %3;"
                          " padding: 0 6px; }"
                          "QLineEdit:focus { border: 1px solid %3; }")
        .arg(edge.name(QColor::HexArgb), colors::surface.name(), colors::ink.name());
}

QIcon searchIcon() {
    QPixmap pixmap(32, 32);
    // 32 pixels at ratio 2 give a drawing area of 16 by 16, which the coordinates below rely on.
    // The ratio has to be set before the painter opens.
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors::disabled, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(2.5, 2.5, 8.5, 8.5));
    // The circle has its centre at 6.75 and radius 4.25, so its rim crosses the diagonal near
    // 9.76; a handle starting at 10 joins it without a gap.
    painter.drawLine(QPointF(10, 10), QPointF(13.5, 13.5));
    return QIcon(pixmap);
}

}  // namespace

// The selected colour marks the item that was chosen when the row was built. It does not follow
// the arrow keys; that mark is RowFrame's. The label is returned without a parent, so the caller
// has to place it.
QWidget* buildTextSelectRow(const QString& text, bool selected) {
    // Breaks a long name anywhere rather than widening the dialog.
    auto* label = new QNMessageLabel(text);
    label->setObjectName(QStringLiteral("selectRowText"));
    label->setContentsMargins(10, 10, 10, 10);
    label->setFont(kitFont(15, QFont::DemiBold));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, selected ? colors::selectedText : colors::ink);
    label->setPalette(pal);
    return label;
}

// The item builder runs once per index, in order, and is not kept; onSelect is moved in and lives
// as long as the dialog. A selectedIndex outside the items, such as -1, marks no row.
SelectDialog::SelectDialog(const QString& title, int count, const ItemBuilder& itemBuilder, int selectedIndex,
                           OnSelect onSelect, QWidget* parent)
    : QNModal(title, nullptr, parent), onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("selectDialog"));
    setAccessibleNameQuietly(this, title);

    auto* body = new QWidget;
    // As tall as its rows up to the frame's maximum; the rows scroll below the filter.
    setPreferredWidth(kContentWidth + 40);
    setMaximumSize(500, 500);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(10, 0, 10, 16);
    column->setSpacing(8);

    filter_ = new QLineEdit(body);
    filter_->setObjectName(QStringLiteral("selectFilter"));
    setAccessibleNameQuietly(filter_, t().common.screen_reader.filter);
    filter_->setFont(kitFont(14));
    filter_->setClearButtonEnabled(true);
    // Kept so that the loop below can tell the two icon buttons apart: the one with this default
    // action is the search glyph. Both buttons must exist before that loop runs.
    QAction* search = filter_->addAction(searchIcon(), QLineEdit::LeadingPosition);
    // Qt's icon buttons (the search glyph, the clear button) are otherwise nameless to screen readers.
    for (auto* b : filter_->findChildren<QToolButton*>())
        setAccessibleNameQuietly(b, b->defaultAction() == search ? t().common.screen_reader.filter
                                                          : t().common.screen_reader.clear_filter);
    filter_->setFixedHeight(36);
    QNTheme::follow(filter_, [this] { filter_->setStyleSheet(filterStyle()); });
    // Focus stays in this field, so the keys that drive the list are caught here before the line
    // edit handles them.
    filter_->installEventFilter(this);
    column->addWidget(filter_);

    scroll_ = new QScrollArea(body);
    scroll_->setObjectName(QStringLiteral("selectRows"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, so with the horizontal bar off a long text wraps
    // instead of running out of reach.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("selectRowList"));
    list->setAutoFillBackground(true);
    QPalette pal = list->palette();
    pal.setColor(QPalette::Window, colors::surface);
    list->setPalette(pal);
    scroll_->viewport()->setPalette(pal);
    auto* rowsLayout = new QVBoxLayout(list);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        auto* frame = new RowFrame(list);
        auto* frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        QWidget* content = itemBuilder(i, i == selectedIndex);
        // Each row is nested: the frame is what the filter hides and the keyboard mark is painted
        // on, the hover container takes the clicks, and the builder's widget sits inside.
        auto* hover = new HoverContainer(content, frame);
        hover->setObjectName(QStringLiteral("selectRow%1").arg(i));
        hover->setProperty("rowIndex", i);
        // Read once, here. A text that the content changes later is not found by the filter.
        const QString text = rowText(content);
        setAccessibleNameQuietly(hover, text);
        setKitAccessibleRole(hover, QAccessible::ListItem);
        setKitAccessibleSelected(hover, i == selectedIndex);
        // Rows are reached with the arrow keys from the filter field.
        hover->setFocusPolicy(Qt::ClickFocus);
        connect(hover, &HoverContainer::clicked, this, [this, i] { choose(i); });
        frameLayout->addWidget(hover);
        rowsLayout->addWidget(frame);
        rows_.append({i, frame, hover, text});
    }
    noMatches_ = new QLabel(t().common.no_matches, list);
    noMatches_->setObjectName(QStringLiteral("selectNoMatches"));
    noMatches_->setTextFormat(Qt::PlainText);
    noMatches_->setFont(kitFont(15, QFont::Medium));
    noMatches_->setContentsMargins(10, 10, 10, 10);
    noMatches_->setForegroundRole(QPalette::PlaceholderText);
    noMatches_->hide();
    rowsLayout->addWidget(noMatches_);
    rowsLayout->addStretch(1);
    // Set after the layout is in place; a scroll area does not show a widget properly whose layout
    // is added later.
    scroll_->setWidget(list);
    column->addWidget(scroll_, 1);
    setContent(body, Scrolling::byContent);

    // Must precede applyFilter, which marks the row of current_. Without a valid selection it
    // stays -1: no row is marked, and the first Down goes to the first row.
    if (selectedIndex >= 0 && selectedIndex < count) current_ = selectedIndex;
    applyFilter();
    // Rows have no final geometry until the layout has run, so the scroll is queued. With this as
    // context, the call is dropped if the dialog is destroyed first.
    if (current_ >= 0) QMetaObject::invokeMethod(this, [this] {
        if (HoverContainer* r = row(current_)) scroll_->ensureWidgetVisible(r);
    }, Qt::QueuedConnection);
    connect(filter_, &QLineEdit::textChanged, this, &SelectDialog::applyFilter);
}

// Returns positions rather than sorted texts, so the caller can map a row back to its item. The
// sort is stable: "b", "a", "B" gives 1, 0, 2, as the two that compare equal keep their order.
QList<int> readingOrder(const QStringList& items) {
    // The interface's language, not the process's locale (which may be C).
    QCollator collator{QLocale(languageCode(LocaleSettings::instance().currentLocale()))};
    collator.setNumericMode(true);  // "node 9" before "node 10", addresses by their numbers
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return collator.compare(items.at(a), items.at(b)) < 0; });
    return order;
}

// Only outer blanks are ignored: " ab " looks for "ab", and blanks alone let everything through,
// while a blank inside the filter must match.
bool SelectDialog::matchesFilter(const QString& rowText, const QString& filter) {
    const QString wanted = filter.trimmed();
    return wanted.isEmpty() || rowText.contains(wanted, Qt::CaseInsensitive);
}

// Looks at the widget itself and at all its descendants, so a builder may return a bare label or a
// composite.
QString SelectDialog::rowText(const QWidget* row) {
    if (!row) return {};
    QStringList parts;
    const auto add = [&parts](const QWidget* w) {
        if (auto* label = qobject_cast<const QLabel*>(w)) parts << label->text();
        else if (auto* button = qobject_cast<const QAbstractButton*>(w)) parts << button->text();
        if (!w->accessibleName().isEmpty()) parts << w->accessibleName();
    };
    add(row);
    for (const QWidget* child : row->findChildren<QWidget*>()) add(child);
    // Empty parts would leave double blanks in the joined text, which a filter with a single blank
    // would not match. Duplicates are dropped as whole parts, such as a label whose accessible
    // name equals its text.
    parts.removeAll(QString());
    parts.removeDuplicates();
    return parts.join(QLatin1Char(' '));
}

QList<int> SelectDialog::visibleIndices() const {
    QList<int> out;
    // Asks isHidden, not isVisible: the constructor filters before the dialog is shown, when
    // isVisible is false for all rows.
    for (const Row& r : rows_)
        if (!r.frame->isHidden()) out << r.index;
    return out;
}

HoverContainer* SelectDialog::row(int index) const {
    for (const Row& r : rows_)
        if (r.index == index) return r.hover;
    return nullptr;
}

int SelectDialog::currentIndex() const { return current_; }

// The order matters: rows are hidden first, visibleIndices then reads that state, and current_ is
// settled before the marks are redrawn.
void SelectDialog::applyFilter() {
    const QString filter = filter_->text();
    for (const Row& r : rows_) r.frame->setHidden(!matchesFilter(r.text, filter));
    // While filtering, the keyboard row is always one of the rows shown, so
    // Enter picks what the user sees first.
    const QList<int> visible = visibleIndices();
    // Said in words, not left as an empty box.
    noMatches_->setVisible(visible.isEmpty() && !rows_.isEmpty());
    // A current row that still matches is kept. With row 3 current and a filter that leaves 1 and
    // 4, current_ becomes 1 and stays there when the filter is cleared; with no match it becomes
    // -1.
    if (!filter.trimmed().isEmpty() && !visible.contains(current_)) current_ = visible.isEmpty() ? -1 : visible.first();
    for (const Row& r : rows_) static_cast<RowFrame*>(r.frame)->setCurrent(r.index == current_);
}

void SelectDialog::setCurrent(int position) {
    const QList<int> visible = visibleIndices();
    // Besides having nothing to mark, an empty list would give clamp an upper bound of -1, below
    // its lower bound, which is undefined.
    if (visible.isEmpty()) return;
    // Stops at the ends instead of wrapping: with rows 2, 5 and 9 shown, position 8 becomes 2,
    // which is item 9.
    position = std::clamp(position, 0, static_cast<int>(visible.size()) - 1);
    current_ = visible[position];
    for (const Row& r : rows_) static_cast<RowFrame*>(r.frame)->setCurrent(r.index == current_);
    if (HoverContainer* r = row(current_)) scroll_->ensureWidgetVisible(r, 0, 0);
}

// With no current row among those shown, a step forward enters at the first and a step back at the
// last. With none shown this passes -1 on, and setCurrent returns before using it.
void SelectDialog::moveCurrent(int step) {
    const QList<int> visible = visibleIndices();
    const int at = visible.indexOf(current_);
    if (at < 0) setCurrent(step > 0 ? 0 : static_cast<int>(visible.size()) - 1);
    else setCurrent(at + step);
}

// Takes an item index. The callback's result is not read, and nothing here closes the dialog.
void SelectDialog::choose(int index) {
    // A closed dialog waits for deletion; a second click or Enter must not
    // choose again.
    if (!isVisible() || !onSelect_) return;
    onSelect_(index);
}

// Returning true keeps the list keys from the line edit and from the dialog's own key handling,
// Enter included even when no row can be chosen. Other keys go on to the base class and the field.
bool SelectDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Down: moveCurrent(1); return true;
        case Qt::Key_Up: moveCurrent(-1); return true;
        case Qt::Key_PageDown: moveCurrent(8); return true;
        case Qt::Key_PageUp: moveCurrent(-8); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Auto-repeat is ignored so that an Enter still held down from an earlier step does
            // not pick a row.
            if (!key->isAutoRepeat() && current_ >= 0 && visibleIndices().contains(current_)) choose(current_);
            return true;
        default: break;
        }
    }
    return QNModal::eventFilter(watched, event);
}

}  // namespace quarnel

#include "moc_select_dialog.cpp"
