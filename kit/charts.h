#pragma once
// The two small charts: Sparkline (the last 90 load samples, with its caption)
// and TempChart (an hour of temperatures, one sample every 10 s). Each keeps
// its drawing in a pixmap at the device pixel ratio, so a paint that changes
// nothing is one blit and animations above a chart cost no chart drawing.
#include <QColor>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "kit/palette.h"

// Where sample i of n lies on a chart W wide and H high.
qreal sparklineX(int i, int n, qreal width);      // 90 samples span the width, newest at the right
qreal sparklineY(double value, qreal height);    // 0 and below: H − 1; 100 and above: 1
qreal tempChartX(int i, int n, qreal width);     // 360 samples span the width
qreal tempChartY(double celsius, qreal height);  // 30 °C and below: H; 100 °C and above: 0

inline constexpr qreal sparklineHeight = 34;
inline constexpr qreal chartRadius = 5;

// What every chart sits on: Palette::track at 0.4 in a rectangle with corners of 5.
void paintChartBackground(QPainter& p, const QRectF& rect, Palette::Scheme scheme);
// Clears what was drawn outside the rounded corners: cheaper than clipping every layer.
void clearChartCorners(QPainter& p, const QRectF& rect);
inline constexpr qreal tempChartHeight = 28;

// Draw the chart into `rect` (background, guides, area, line).
void paintSparkline(QPainter& p, const QRectF& rect, const QList<double>& values, const QColor& color,
                    Palette::Scheme scheme);
void paintTempChart(QPainter& p, const QRectF& rect, const QList<double>& values, Palette::Scheme scheme);

// A drawing kept as long as its inputs stay the same.
class ChartCache {
public:
    struct Key {
        QList<double> values;
        QSize size;
        QColor color;
        Palette::Scheme scheme;
        qreal dpr;
        bool operator==(const Key&) const = default;
    };
    // The pixmap for `key`, drawn by `draw` (in points) when the key changed.
    template <class Draw>
    const QPixmap& get(const Key& key, Draw draw) {
        if (!valid_ || !(key == key_)) {
            key_ = key;
            valid_ = true;
            pixmap_ = QPixmap(key.size * key.dpr);
            pixmap_.setDevicePixelRatio(key.dpr);
            pixmap_.fill(Qt::transparent);
            QPainter painter(&pixmap_);
            draw(painter);
        }
        return pixmap_;
    }

private:
    Key key_;
    bool valid_ = false;
    QPixmap pixmap_;
};

// What both charts share: their values, the kept drawing and the paint.
class ChartView : public QWidget {
public:
    explicit ChartView(QWidget* parent = nullptr);
    void setValues(const QList<double>& values);
    const QList<double>& values() const { return values_; }
    // What paintEvent draws.
    virtual void paint(QPainter& p) = 0;

protected:
    void paintEvent(QPaintEvent*) override;

    QList<double> values_;
    ChartCache cache_;
};

class Sparkline : public ChartView {
public:
    using ChartView::ChartView;
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    void paint(QPainter& p) override;

private:
    QColor color_;
};

class TempChart : public ChartView {
public:
    using ChartView::ChartView;
    QSize sizeHint() const override;
    void paint(QPainter& p) override;
};
