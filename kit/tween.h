#pragma once
// One animated number of a view: moves toward its target along a Motion curve
// and repaints its owner on every step. A new target starts from where the
// number is now, so an interrupted move carries on smoothly.
#include <QObject>
#include <QTimer>
#include <QVariantAnimation>

#include "kit/motion.h"

class QWidget;

class Tween : public QObject {
    Q_OBJECT
public:
    Tween(QWidget* owner, qreal value);

    qreal value() const { return value_; }
    qreal target() const { return target_; }
    // Moving, or waiting for a delayed start.
    bool running() const { return animation_.state() == QAbstractAnimation::Running || delay_.isActive(); }

    // Moves to `target` along `curve`; with no curve, or while the owner is
    // hidden, it jumps there at once.
    void setTarget(qreal target, const Motion::Curve* curve);
    // Starts only after `delayMs` (the value stays where it is meanwhile).
    void setTargetAfter(qreal target, const Motion::Curve& curve, int delayMs);

signals:
    void valueChanged(qreal value);
    void finished();

private:
    void start(qreal target, const Motion::Curve* curve);

    QWidget* owner_;
    QVariantAnimation animation_;
    QTimer delay_;
    Motion::Curve delayedCurve_;
    qreal value_;
    qreal target_;
};
