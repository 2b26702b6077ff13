/*
 * A 16 ms timer, started by the show event and stopped by the hide event, advances one angle and
 * asks for a repaint, and painting turns that angle into an arc over a full ring.
 */
#include "kit/spinner.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

#include "kit/paint_rules.h"
#include "kit/palette.h"

ArcSpinner::ArcSpinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(side, side);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Six degrees a tick make a full turn in 60 ticks, about 0.96 s; fmod keeps the angle
        // below 360.
        angle_ = std::fmod(angle_ + 6, 360);
        update();
    });
}

void ArcSpinner::showEvent(QShowEvent*) { timer_->start(); }
void ArcSpinner::hideEvent(QHideEvent*) { timer_->stop(); }

void ArcSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = 2;
    // The pen is centred on the outline, so the inset keeps the whole line inside the widget.
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    QPen track = PaintRules::pen(Palette::color(Palette::track, this), w);
    p.setPen(track);
    p.drawEllipse(r);
    QPen arc = PaintRules::pen(Palette::color(Palette::ink2, this), w);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // Qt's angles count counter-clockwise in sixteenths of a degree.
    p.drawArc(r, static_cast<int>((90 - angle_) * 16), -100 * 16);
}
