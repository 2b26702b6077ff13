#pragma once
// The map tab's list of the current folder's children: one row per child with its
// tick box or safety icon, name and size; a click opens, the tick box ticks, a
// secondary click shows the context menu.
#include "spacewindow/map_side_panel.h"

#include <QRectF>

#include <optional>

class MapRowList final : public MapSidePiece {
public:
    static constexpr qreal padding = 6;
    static constexpr qreal spacing = 7;
    static constexpr qreal tickWidth = 16;
    static constexpr qreal minGap = 6;
    static constexpr qreal radius = 7;
    static constexpr qreal selectedOpacity = 0.1;

    explicit MapRowList(MapTab& tab, QWidget* parent = nullptr);
    // Kept until the fonts or the language change.
    qreal rowHeight() const;
    QRectF rowRect(int row) const;
    QRectF tickRect(int row) const;
    // The row at `point`, or none.
    std::optional<int> rowAt(QPointF point) const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    mutable qreal rowHeight_ = 0;
    std::optional<int> pressedRow_;
    bool pressedTick_ = false;
};
