#pragma once
// Two bars: HBar for a usage (with an optional part that can be given back,
// drawn lighter) and LimitBar for a battery charge with a limit mark.
#include <QColor>
#include <QWidget>

#include <optional>

#include "kit/palette.h"

class QPainter;
class Tween;

// Widths of HBar's capsules over the track. `light` is the lighter capsule of
// the reclaimable part (0: none); `solid` the one in the bar's colour.
struct HBarSegments {
    qreal light = 0;
    qreal solid = 0;
};
// f = fraction clamped to 0...1, r = min(f, reclaim) (negative counts as 0):
// with r > 0 light = max(W f, 2) and solid = max((f − r) W, 2), else solid =
// max(W f, 2). The 2-pt minimum keeps a sliver of colour at 0.
HBarSegments hbarSegments(double fraction, double reclaim, qreal width);
void paintHBar(QPainter& p, const QRectF& bar, double fraction, const QColor& color, double reclaim,
               Palette::Scheme scheme);

// The x of the limit mark's left edge on a bar `width` wide: its 2-pt middle
// sits on the limit.
qreal limitMarkX(qreal width, double limit);
inline constexpr qreal limitBarHeight = 5;
// The mark stands 2 pt above and below the bar: the view is 9 high, the bar in its middle.
inline constexpr qreal limitMarkHeight = 9;
// Draws the bar in `rect` (limitMarkHeight high) with the mark at `markX` when given.
void paintLimitBar(QPainter& p, const QRectF& rect, double fraction, std::optional<qreal> markX,
                   const QColor& color, Palette::Scheme scheme);

class HBar : public QWidget {
public:
    explicit HBar(QWidget* parent = nullptr, qreal height = 6);
    // Animated with Motion::value while animateNumbers is on.
    void setFraction(double fraction);
    void setReclaim(double reclaim);
    void setColor(const QColor& color);
    double fraction() const { return fraction_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_ = 0;
    double reclaim_ = 0;
    QColor color_;
    qreal height_;
    Tween* shown_;
};

class LimitBar : public QWidget {
public:
    explicit LimitBar(QWidget* parent = nullptr);
    void setFraction(double fraction);
    // The mark moves with Motion::spring; none hides it.
    void setLimit(std::optional<double> limit);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_ = 0;
    std::optional<double> limit_;
    QColor color_;
    Tween* mark_;
};
