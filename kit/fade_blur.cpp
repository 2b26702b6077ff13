/*
 * Fades, blurs and shifts a widget by one hidden fraction that a tween drives. move and jump set
 * the direction, attach the effect and retarget the tween, whose values go on to the effect. When
 * the tween finishes with the view shown, the effect comes off. The view owns the effect and
 * deletes it on removal, so effect() asks the view each time.
 */
#include "kit/fade_blur.h"

#include <QPainter>
#include <QWidget>

#include "kit/box_blur.h"
#include "kit/tween.h"

FadeBlurEffect::FadeBlurEffect(qreal shift, QObject* parent) : QGraphicsEffect(parent), shift_(shift) {}

void FadeBlurEffect::setHidden(qreal hidden) {
    hidden_ = hidden;
    updateBoundingRect();
    update();
}

QRectF FadeBlurEffect::boundingRectFor(const QRectF& rect) const {
    // Makes room for the blur to spread and, below, for the shift: at a hidden fraction of 0.5
    // with a shift of 6, the sides grow by 4 and the bottom by 7.
    const qreal b = maxBlur * hidden_ * 2;
    return rect.adjusted(-b, -b, b, b + shift_ * hidden_);
}

void FadeBlurEffect::draw(QPainter* painter) {
    // Fully hidden: nothing to draw, and no offscreen rendering either.
    if (hidden_ >= 1) return;
    if (hidden_ <= 0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull()) return;
    QImage image = source.toImage();
    boxBlur(image, maxBlur * hidden_ * source.devicePixelRatio());
    const QTransform saved = painter->worldTransform();
    // The pixmap's offset is already in device coordinates, so the world transform must not apply
    // again; m22 scales the shift to match.
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * (1 - hidden_));
    painter->drawImage(QPointF(offset) + QPointF(0, shift_ * hidden_ * saved.m22()), image);
    painter->setWorldTransform(saved);
}

FadeBlurTransition::FadeBlurTransition(QWidget* view, qreal shift)
    : QObject(view), view_(view), shift_(shift), hidden_(new Tween(view, 0)) {
    connect(hidden_, &Tween::valueChanged, this, [this](qreal h) {
        if (auto* e = effect()) e->setHidden(h);
    });
    connect(hidden_, &Tween::finished, this, [this] {
        if (shown_) view_->setGraphicsEffect(nullptr);
        emit settled(shown_);
    });
}

FadeBlurEffect* FadeBlurTransition::effect() const { return qobject_cast<FadeBlurEffect*>(view_->graphicsEffect()); }

void FadeBlurTransition::attach() {
    if (effect()) return;
    auto* e = new FadeBlurEffect(shift_);
    e->setHidden(hidden_->value());
    view_->setGraphicsEffect(e);
}

void FadeBlurTransition::setClickThroughWhileHidden(bool on) {
    clickThrough_ = on;
    updateClicks();
}

void FadeBlurTransition::updateClicks() {
    if (clickThrough_) view_->setAttribute(Qt::WA_TransparentForMouseEvents, !shown_);
}

void FadeBlurTransition::jump(bool shown) {
    shown_ = shown;
    updateClicks();
    attach();
    hidden_->setTarget(shown ? 0 : 1, nullptr);
}

void FadeBlurTransition::move(bool shown, const Motion::Curve& curve, int delayMs) {
    // A repeated call is dropped only at rest; while the tween runs, it retargets with the new
    // curve and delay.
    if (shown == shown_ && !hidden_->running()) return;
    shown_ = shown;
    updateClicks();
    attach();
    hidden_->setTargetAfter(shown ? 0 : 1, curve, delayMs);
}

Intro::Intro(QWidget* row, int index) : FadeBlurTransition(row, 6), index_(index) {}

// Hiding waits as well: index 3 starts after 3 × 20 = 60 ms.
void Intro::setShown(bool shown) { move(shown, Motion::spring(), delayMs(index_)); }

BlurFade::BlurFade(QWidget* view) : FadeBlurTransition(view, 0) { setClickThroughWhileHidden(true); }

void BlurFade::setActive(bool active, const Motion::Curve& curve) { move(!active, curve, 0); }
