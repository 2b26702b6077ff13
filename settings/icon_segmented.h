#pragma once
// A segmented control of symbol images with a tooltip per segment (the theme
// choice). A click writes the segment's position through the binding; the knob
// slides with Motion::spring, also when the bound value changes from outside.
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "settings/binding.h"

class Tween;

class IconSegmented : public QWidget {
public:
    // `tips` is read at each symbol's position; a missing tip reads as empty.
    IconSegmented(QStringList symbols, QStringList tips, Binding<int> selection, QWidget* parent = nullptr);

    void setTips(QStringList tips);
    // Reads the binding again and slides the knob to it.
    void refresh();

    int selection() const { return selection_; }
    // The selection when it names a segment.
    std::optional<int> selectedIndex() const;
    std::optional<QRectF> knobRect() const;
    QString tipAt(int index) const;
    std::optional<int> segmentAt(const QPointF& pos) const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList symbols_;
    QStringList tips_;
    Binding<int> binding_;
    int selection_ = 0;
    Tween* knob_;   // the knob's place in segments
    Tween* press_;  // the pressed segment's scale
    std::optional<int> pressed_;
};
