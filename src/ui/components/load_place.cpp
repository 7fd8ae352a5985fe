/*
 * Swaps the single widget of a layout between a spinner, a failure message with a Retry button,
 * and content made by a callback. show() decides whether anything has to change; build() then
 * retires the old widget, makes the new one, restores focus and scrolling and emits rebuilt(). A
 * running retry is recorded only in the busy state of the Retry button, so show() asks the button
 * before it compares shapes.
 */
#include "ui/components/load_place.h"

#include "i18n/locale_settings.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/qn_message_label.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/state_binding.h"

#include <QBoxLayout>
#include <QVBoxLayout>

namespace quarnel {

LoadPlace::LoadPlace(QWidget* host, QBoxLayout* layout, Parts parts)
    : QObject(host), host_(host), layout_(layout), parts_(std::move(parts)) {}

void LoadPlace::show(Shape shape, const QString& error) {
    if (retry_ && retry_->isLoading()) {
        // The attempt after Retry: the failure stays until it has ended.
        if (shape == Shape::loading) return;
        // The retry failed in the same way: freeing the button is enough, and the message stays
        // without a rebuild. Another error, or content, goes on to build().
        if (shape == Shape::failed && shape_ == Shape::failed && error == error_) {
            retry_->setLoading(false);
            return;
        }
    }
    // Before the first build current_ is null, so even a first call with loading, the initial
    // value of shape_, builds.
    if (current_ && shape == shape_ && (shape != Shape::failed || error == error_)) return;
    build(shape, error);
}

void LoadPlace::rebuild() { build(shape_, error_); }

void LoadPlace::build(Shape shape, const QString& error) {
    // Made while the old widget still holds the focus and scroll positions, which are gone once it
    // is retired.
    const ViewPlace place(host_);
    if (current_) {
        // Hidden and gone on the next turn: the press being handled may come
        // from a button inside it.
        QWidget* going = current_;
        layout_->removeWidget(going);
        going->hide();
        going->setParent(nullptr);
        going->deleteLater();
        if (parts_.cleared) parts_.cleared();
    }
    // The retired button lives until the event loop turns, so the QPointer would still point to
    // it; cleared by hand, retryButton() does not return it.
    retry_ = nullptr;
    shape_ = shape;
    // rebuild() passes error_ itself as `error`; the conditional yields a copy, so the assignment
    // does not read what it is overwriting.
    error_ = shape == Shape::failed ? error : QString();
    switch (shape) {
    case Shape::loading: current_ = buildSpinner(); break;
    case Shape::failed: current_ = buildFailure(error); break;
    case Shape::content: current_ = parts_.content(host_); break;
    }
    layout_->addWidget(current_);
    // Shown now rather than on the next turn of the event loop, so focus can go back.
    current_->show();
    place.restore();
    Q_EMIT rebuilt();
}

QWidget* LoadPlace::buildSpinner() {
    auto* box = new QWidget(host_);
    auto* column = new QVBoxLayout(box);
    auto* spinner = new QNLoadingIcon(50, colors::ink, box);
    spinner->setObjectName(parts_.spinnerName);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    return box;
}

QWidget* LoadPlace::buildFailure(const QString& error) {
    auto* box = new QWidget(host_);
    auto* column = new QVBoxLayout(box);
    const int margin = parts_.failureMargin;
    column->setContentsMargins(margin, margin, margin, margin);
    column->addStretch(1);
    // The message may come from the service: shown literally, long words broken.
    auto* text = new QNMessageLabel(parts_.failureText(error), box);
    text->setObjectName(QStringLiteral("loadError"));
    text->setAlignment(Qt::AlignCenter);
    text->setFont(kitFont(14));
    column->addWidget(text);
    column->addSpacing(16);
    auto* retry = new QNButton(QString(), QNButtonType::primary, box);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setAction([this, retry] {
        if (retry->isLoading()) return;
        // Busy before the attempt starts, so that a show(loading) made from within the callback
        // already keeps the failure in place.
        retry->setLoading(true);
        if (parts_.retry) parts_.retry();
    });
    bindState(retry, [retry] { retry->setText(t().common.retry); }, language());
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    retry_ = retry;
    return box;
}

}  // namespace quarnel

#include "moc_load_place.cpp"
