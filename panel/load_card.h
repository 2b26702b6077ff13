#pragma once
// The load-history card beside the CPU and GPU tiles: the average CPU and GPU
// load over the chosen range as a small chart, the span under it and the
// highest CPU peak with its time and busiest app. It reads the history and
// never writes it; the host's clicks and menu change the range, and the card
// follows at once.
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "services/history/load_history.h"
#include "kit/palette.h"
#include "panel/fly_card.h"
#include "platform/runtime/clock.h"

struct LoadCardModel {
    QString title;
    QString hint;
    // Below two buckets: the just-started note and nothing else.
    std::optional<QString> note;
    double span = 0;
    QString axisStart;  // now − span: "HH:mm", or "M/d" for 7 days
    QString axisEnd;    // "now"
    QString legendCpu, legendGpu;
    QString peak;
    std::optional<size_t> peakIndex;
};

// The text key of a range's name: the card's title and the range menu's item.
const char* loadRangeTitleKey(LoadHistory::Range range);

LoadCardModel loadCardModel(const std::vector<LoadHistory::Bucket>& buckets, LoadHistory::Range range,
                            Clock::WallTime now);

// The chart's polylines in a W × H box: x from the bucket's start (clamped to
// the window's start), y from the load (clamped to 0 and 100). Of the points
// that fall into one device-pixel column only the first, lowest, highest and
// last are kept: a 7-day range has more buckets than the chart has columns.
struct DayChartPoints {
    std::vector<QPointF> cpu;
    std::vector<QPointF> gpu;
};
DayChartPoints dayChartPoints(const std::vector<LoadHistory::Bucket>& buckets, double span, Clock::WallTime start,
                              qreal width, qreal height, qreal dpr = 1);

// The CPU area and the CPU and GPU lines in a box of `size` points. `columnwise`
// draws them one device-pixel column at a time (the chart does when there are
// more points than columns): the same pixels as stroking, at a fraction of the cost.
void paintDayChartSeries(QPainter& p, const QSizeF& size, qreal dpr, const DayChartPoints& pts, const QColor& graph,
                         const QColor& hot, bool columnwise);

// Grid, CPU area, CPU and GPU lines on the chart background; the drawing is
// kept until the data, size or scheme changes.
class DayChart final : public QWidget {
public:
    static constexpr int chartHeight = 58;

    explicit DayChart(QWidget* parent = nullptr);
    void setData(std::vector<LoadHistory::Bucket> buckets, double span, Clock::WallTime start);
    // Draws the chart into `rect` (in points) of a painter at `dpr`.
    void paintChart(QPainter& p, const QRectF& rect, qreal dpr) const;
    QSize sizeHint() const override { return QSize(214, chartHeight); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<LoadHistory::Bucket> buckets_;
    double span_ = 1;
    Clock::WallTime start_;
    int generation_ = 0;
    QPixmap cached_;
    int cachedGeneration_ = -1;
    Palette::Scheme cachedScheme_ = Palette::Scheme::light;
};

class LoadFlyout final : public FlyCard {
    Q_OBJECT
public:
    explicit LoadFlyout(LoadHistory& hist = LoadHistory::shared(), Clock& clock = Clock::system(),
                        QWidget* parent = nullptr);
    const LoadCardModel& model() const { return model_; }
    DayChart* chart() const { return chart_; }
    // What the header and the axis show, each as "leading|trailing".
    QString headerText() const;
    QString axisText() const;

private:
    void refresh();

    LoadHistory& hist_;
    Clock& clock_;
    LoadCardModel model_;
    QWidget* header_;
    CardText* note_;
    DayChart* chart_;
    QWidget* axis_;
    QWidget* legend_;
    CardText* peak_;
};
