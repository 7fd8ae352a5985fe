#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QBoxLayout;
class QWidget;

namespace quarnel {

class QNButton;

// The place in a view where something loaded shows: a spinner while it
// loads, why it failed with a Retry button, or the content. A new shape is
// built inside a ViewPlace, so focus and scroll positions come back; the
// shape shown stays as it is. After Retry the failure stays, its button busy,
// until the attempt has ended: a fault that persists is seen to be tried
// again rather than flashing a spinner.
class LoadPlace : public QObject {
    Q_OBJECT
public:
    enum class Shape { loading, failed, content };

    struct Parts {
        // Builds the content under `parent`.
        std::function<QWidget*(QWidget* parent)> content;
        // The text shown for a failure.
        std::function<QString(const QString& error)> failureText = [](const QString& error) { return error; };
        // Starts another attempt.
        std::function<void()> retry;
        // The shown widgets have just been retired (pointers into them go).
        std::function<void()> cleared;
        QString spinnerName = QStringLiteral("loadingIcon");
        int failureMargin = 24;
    };

    // Shows in `layout` of `host` (the layout holds nothing else).
    LoadPlace(QWidget* host, QBoxLayout* layout, Parts parts);

    // Shows `shape`, with `error` for a failure. Builds only when the shape
    // or the failure changes; while a retry runs, loading keeps the failure.
    void show(Shape shape, const QString& error = {});
    // Builds the content again (its rows changed), keeping focus and scroll.
    void rebuild();

    Shape shape() const { return shape_; }
    bool shows() const { return current_ != nullptr; }
    QWidget* current() const { return current_; }
    // The failure's Retry button; none unless a failure shows.
    QNButton* retryButton() const { return retry_; }

Q_SIGNALS:
    // A new shape (or content) was built.
    void rebuilt();

private:
    void build(Shape shape, const QString& error);
    QWidget* buildSpinner();
    QWidget* buildFailure(const QString& error);

    QWidget* host_;
    QBoxLayout* layout_;
    Parts parts_;
    Shape shape_ = Shape::loading;
    QString error_;
    QPointer<QWidget> current_;
    QPointer<QNButton> retry_;
};

}  // namespace quarnel
