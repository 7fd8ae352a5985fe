#pragma once

#include <QProxyStyle>

namespace quarnel {

// The kit's look on top of the application style, for every widget of the
// window: a slim scroll bar (a rounded handle in ink on a clear track, no
// arrow buttons) and "•" for each character of a password.
class QNStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit QNStyle(QStyle* base = nullptr);

    static constexpr int kExtent = 10;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& pos, const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

}  // namespace quarnel
