#pragma once
// The battery card beside the battery block: the recorded health over the days,
// the current maximum capacity and cycle count, and what the charger delivers.
// It shows the battery as it was when the card was made and redraws when the
// daily log changes.
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "services/history/battery_log.h"
#include "core/snapshot.h"
#include "kit/charts.h"
#include "panel/fly_card.h"

struct BatteryCardModel {
    QString title;
    // The health of every log entry, oldest first; none below two entries.
    std::optional<std::vector<double>> chart;
    QString capacityKey, capacity;
    QString chargerKey, charger;
    QString note;  // lines joined by line feeds
};

BatteryCardModel batteryCardModel(const BatteryInfo& battery, const std::vector<BatteryLog::Entry>& entries);

// The health curve's bounds and its points in a W × H box, spaced by position
// in the list (not by date).
struct HealthChartGeometry {
    double lo = 0, hi = 0;
    std::vector<QPointF> points;
};
HealthChartGeometry healthChartGeometry(const std::vector<double>& values, qreal width, qreal height);

class HealthChart final : public QWidget {
public:
    static constexpr int chartHeight = 40;
    static constexpr int pad = 2;  // above and below

    explicit HealthChart(QWidget* parent = nullptr);
    void setValues(std::vector<double> values);
    const std::vector<double>& values() const { return values_; }
    QSize sizeHint() const override { return QSize(214, chartHeight + 2 * pad); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<double> values_;
    ChartCache cache_;
};

class BatteryFlyout final : public FlyCard {
    Q_OBJECT
public:
    explicit BatteryFlyout(BatteryInfo battery, BatteryLog& log = BatteryLog::shared(), QWidget* parent = nullptr);
    const BatteryCardModel& model() const { return model_; }
    HealthChart* chart() const { return chart_; }

private:
    void refresh();

    BatteryInfo battery_;
    BatteryLog& log_;
    BatteryCardModel model_;
    CardText* title_;
    HealthChart* chart_;
    KV* capacity_ = nullptr;
    KV* charger_ = nullptr;
    CardText* note_;
};
