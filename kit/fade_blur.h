#pragma once
// Fading and blurring a view in and out: the panel rows' entrance (Intro) and
// the transition of views that come and go (BlurFade). The effect is attached
// only while the view moves or stays hidden: a graphics effect at rest would
// re-render its view offscreen on every paint.
#include <QGraphicsEffect>
#include <QObject>

#include "kit/motion.h"

class QWidget;
class Tween;

// Opacity 1 − h, blur radius 4 h and a downward shift of `shift` h for a
// hidden fraction h (0 shown, 1 hidden).
class FadeBlurEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr qreal maxBlur = 4;

    explicit FadeBlurEffect(qreal shift, QObject* parent = nullptr);
    void setHidden(qreal hidden);
    qreal hidden() const { return hidden_; }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    qreal shift_;
    qreal hidden_ = 0;
};

class FadeBlurTransition : public QObject {
    Q_OBJECT
public:
    // Hides or shows `view` (shown at first) with the effect shifted by `shift`.
    FadeBlurTransition(QWidget* view, qreal shift);
    // Where it is headed: asked to show while it hides, it turns back from where it is.
    bool shown() const { return shown_; }
    // The effect on the view now, if any.
    FadeBlurEffect* effect() const;
    // Takes the state at once, without moving (a replayed entrance starts hidden).
    void jump(bool shown);

signals:
    // The view has come to rest.
    void settled(bool shown);

protected:
    void move(bool shown, const Motion::Curve& curve, int delayMs);
    // While hiding or hidden, the view and its children let clicks through:
    // nobody can aim at a control they cannot see.
    void setClickThroughWhileHidden(bool on);

private:
    void attach();
    void updateClicks();
    QWidget* view_;
    qreal shift_;
    bool shown_ = true;
    bool clickThrough_ = false;
    Tween* hidden_;
};

// A panel row's entrance: fades in, unblurs and rises 6 pt with Motion::spring
// after index × 0.02 s.
class Intro : public FadeBlurTransition {
    Q_OBJECT
public:
    Intro(QWidget* row, int index);
    static int delayMs(int index) { return index * 20; }
    void setShown(bool shown);

private:
    int index_;
};

// A view that comes or goes: blur 4 and opacity 0 when active, along `curve`.
// A going view takes no clicks.
class BlurFade : public FadeBlurTransition {
    Q_OBJECT
public:
    explicit BlurFade(QWidget* view);
    void setActive(bool active, const Motion::Curve& curve = Motion::fade());
};
