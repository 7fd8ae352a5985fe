#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace quarnel::bench {

// Notices the first paint of a widget that `matches` accepts (or of one inside
// it) and reports the frame once the event loop is back, that is once the
// whole frame is drawn and flushed. Watches application-wide only until then.
class FirstPaintWatcher : public QObject {
    Q_OBJECT
public:
    using Match = std::function<bool(const QWidget*)>;

    explicit FirstPaintWatcher(Match matches, QObject* parent = nullptr);
    ~FirstPaintWatcher() override;

Q_SIGNALS:
    void framed(qint64 monotonicNs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool matchesOrInside(const QWidget* widget) const;

    Match matches_;
    bool seen_ = false;
};

}  // namespace quarnel::bench
