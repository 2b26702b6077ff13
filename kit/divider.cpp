/*
 * Paints a separator line, looking its colour up at each paint so that none is stored.
 */
#include "kit/divider.h"

#include <QPainter>

#include "kit/palette.h"

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::color(Palette::track, this)); }
