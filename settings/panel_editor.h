#pragma once
// The board on which the user arranges the popover panel: a tile per visible
// item, dragged with the pointer (press, move at least 4 pt, release; no
// system drag-and-drop), the others sliding aside once a target was held for
// 0.22 s; the new order is stored when the drag ends. A tile's minus button
// hides its item.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "settings/panel_editor_model.h"

class Tween;
namespace Motion {
struct Curve;
}

class PanelEditor : public QWidget {
public:
    static constexpr qreal padding = 6;

    PanelEditor(Prefs& prefs, qreal width, qreal tileH, qreal gap, QWidget* parent = nullptr);
    ~PanelEditor() override;

    PanelEditorModel& model() { return model_; }
    const TileFrames& frames() const { return frames_; }
    // Where `item`'s tile is drawn now, in the tile area's space (none: no tile).
    std::optional<QRectF> tileRect(PanelItem item) const;
    // The tile area's point for a point of the board.
    static QPointF toArea(QPointF boardPos) { return boardPos - QPointF(padding, padding); }
    static QPointF toBoard(QPointF areaPos) { return areaPos + QPointF(padding, padding); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Tile;
    struct Press {
        PanelItem item;
        QPointF start;
    };

    void sync(const Motion::Curve* curve);
    void dropGoneTiles();
    void schedule(const ScheduledMove& move);
    Tile* tileFor(PanelItem item) const;
    QRectF currentRect(const Tile& tile) const;
    QRectF hideButtonRect(const QRectF& tile) const;
    // The topmost tile under an area point, and whether the point is on its hide button.
    Tile* tileAt(QPointF areaPos, bool* onHide = nullptr) const;
    void paintTile(QPainter& p, const Tile& tile);
    void setBoardCursor(Qt::CursorShape shape);
    // The dragged tile is drawn on a layer over the window, so its lift and
    // shadow may reach past the board's edge.
    void placeDragLayer();
    void paintDragLayer(QPainter& p, const QWidget& layer);
    friend class DragLayer;

    PanelEditorModel model_;
    TileFrames frames_;
    std::vector<std::unique_ptr<Tile>> tiles_;
    std::optional<Press> press_;
    std::optional<PanelItem> hidePressed_;
    bool ownChange_ = false;
    QPointer<QWidget> dragLayer_;
};
