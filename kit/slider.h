#pragma once
// A horizontal slider in the kit's look: a thin capsule track, the part up to
// the knob filled in a colour role, and a round white knob like the switch's.
// Keys and the wheel step it as any QSlider; a press on the track puts the knob
// under the pointer and a drag follows it, value by value.
#include <QRectF>
#include <QSlider>

#include "kit/palette.h"

class Slider : public QSlider {
    Q_OBJECT
public:
    static constexpr int controlHeight = 18;
    static constexpr qreal knobSize = 14;
    static constexpr qreal trackHeight = 4;

    explicit Slider(QWidget* parent = nullptr);

    // The colour of the track up to the knob (Palette::graph unless set).
    void setFillRole(Palette::Role role);
    Palette::Role fillRole() const { return fill_; }

    // The knob at the current value.
    QRectF knobRect() const;
    QRectF trackRect() const;
    // The value whose knob centre lies nearest to `x`.
    int valueAt(qreal x) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    qreal knobCentreX(int value) const;

    Palette::Role fill_ = Palette::graph;
    bool keyFocus_ = false;  // focus that came from the keyboard shows a ring
};
