#pragma once
// The network tile (a block with the two rate lines) and the fan tile (a whole
// tile that is a button: the block, its speeds and status, and the mode pill,
// all painted by the button so that the press scales the whole card).
#include <QString>
#include <QWidget>

#include "kit/buttons.h"
#include "panel/block_views.h"
#include "panel/net_fan_models.h"

class Tween;

class NetworkTile final : public PanelBlock {
public:
    explicit NetworkTile(QWidget* parent = nullptr);
    void setModel(const NetworkTileModel& model);
    const NetworkTileModel& model() const { return model_; }

protected:
    void applyColors() override {}

private:
    class Lines;
    NetworkTileModel model_;
    Lines* lines_;
};

class FanTile final : public PressButton {
    Q_OBJECT
public:
    explicit FanTile(QWidget* parent = nullptr);
    void setModel(const FanTileModel& model);
    const FanTileModel& model() const { return model_; }
    // How far the pill has moved toward its "max" look (0 auto, 1 max).
    qreal pillProgress() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect) override;

private:
    void paintPill(QPainter& p, const QRectF& rect);

    FanTileModel model_;
    QString previousStatus_;
    Palette::Role previousRole_ = Palette::ink3;
    QString previousPill_;
    Tween* statusSwap_;  // 0: the previous status, 1: the current one
    Tween* pill_;
};
