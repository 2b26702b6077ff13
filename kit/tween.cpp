/*
 * Both ways of setting a target lead to start(), which cancels any wait and any running move
 * before it chooses between a jump and an animation. Each step stores the value, asks for a
 * repaint and then signals, so listeners already read the new number. The owner is also the
 * QObject parent, so the tween is deleted with it.
 */
#include "kit/tween.h"

#include <QWidget>

Tween::Tween(QWidget* owner, qreal value) : QObject(owner), owner_(owner), value_(value), target_(value) {
    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, [this] { start(target_, &delayedCurve_); });
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toReal();
        owner_->update();
        emit valueChanged(value_);
    });
    connect(&animation_, &QVariantAnimation::finished, this, [this] {
        value_ = target_;
        owner_->update();
        emit finished();
    });
}

void Tween::setTarget(qreal target, const Motion::Curve* curve) {
    // Asking again for the same target leaves a running or waiting move alone instead of
    // restarting its curve.
    if (target == target_ && (running() || value_ == target)) return;
    start(target, curve);
}

void Tween::start(qreal target, const Motion::Curve* curve) {
    delay_.stop();
    animation_.stop();
    target_ = target;
    // A view nobody sees takes its new state at once.
    if (!curve || curve->durationMs <= 0 || !owner_->isVisible()) {
        value_ = target;
        owner_->update();
        emit valueChanged(value_);
        emit finished();
        return;
    }
    animation_.setStartValue(value_);
    animation_.setEndValue(target);
    Motion::apply(animation_, *curve);
    animation_.start();
}

void Tween::setTargetAfter(qreal target, const Motion::Curve& curve, int delayMs) {
    if (delayMs <= 0) return setTarget(target, &curve);
    animation_.stop();
    // Stored at once, so target() already answers the new goal during the wait; the timer's
    // handler reads it from here.
    target_ = target;
    delayedCurve_ = curve;
    delay_.start(delayMs);
}
