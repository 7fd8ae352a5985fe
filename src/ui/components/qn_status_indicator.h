#pragma once

#include <QWidget>

#include <optional>
#include <utility>

namespace quarnel {

class QNLoadingIcon;

enum class QNStatusIndicatorState { active, inactive, loading };

// A status dot: filled cyan when active, light grey when inactive, and an ink
// loading icon of the same size while loading.
class QNStatusIndicator : public QWidget {
    Q_OBJECT

public:
    explicit QNStatusIndicator(QNStatusIndicatorState state = QNStatusIndicatorState::inactive,
                               qreal size = 15, QWidget* parent = nullptr);

    QNStatusIndicatorState state() const { return m_state; }
    qreal indicatorSize() const { return m_size; }
    void setState(QNStatusIndicatorState state);
    void setIndicatorSize(qreal size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    QNStatusIndicatorState m_state;
    // The state and language of the name last told to assistive technology.
    std::optional<std::pair<QNStatusIndicatorState, int>> m_told;
    qreal m_size;
    QNLoadingIcon* m_loading;
};

}  // namespace quarnel
