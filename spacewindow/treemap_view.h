#pragma once
// The squarified treemap of one folder's items. The cells are painted once into
// a cached image, rebuilt only when the nodes (identity or size), the size, the
// scheme, the pixel ratio, `mini` or `labels` change (labels show stored names,
// never looked-up texts); the outline
// of the hovered cell is drawn over it, so moving the pointer repaints only that.
// (The namespace Treemap holds the layout's Box and the colour constants.)
#include "spacewindow/hover_model.h"
#include "spacewindow/treemap_cells.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMenu;

class TreemapView final : public QWidget {
public:
    using NodeCallback = std::function<void(const SpaceNodePtr&)>;
    // Fills the context menu of a node; an empty menu does not open.
    using MenuCallback = std::function<void(QMenu&, const SpaceNodePtr&)>;

    explicit TreemapView(QWidget* parent = nullptr);

    const std::vector<SpaceNodePtr>& nodes() const { return nodes_; }
    void setNodes(std::vector<SpaceNodePtr> nodes);
    // When set, the hovered cell is outlined and pointer moves are reported to it.
    HoverModel* hover() const { return hover_; }
    void setHover(HoverModel* hover);
    bool labels() const { return labels_; }
    void setLabels(bool on);
    bool mini() const { return mini_; }
    void setMini(bool on);
    void setOnTap(NodeCallback onTap) { onTap_ = std::move(onTap); }
    void setMenu(MenuCallback menu) { menu_ = std::move(menu); }
    // Called with the node under the pointer, and with none when the pointer leaves.
    void setOnHover(NodeCallback onHover) { onHover_ = std::move(onHover); }

    // The boxes of the current layout, in rank order.
    const std::vector<Treemap::Box>& boxes();
    // The node under `point` (widget coordinates), or none.
    SpaceNodePtr nodeAt(QPointF point);
    // Where the pointer is over the view, or none while it is elsewhere.
    std::optional<QPointF> pointer() const { return pointer_; }
    // How many times the cell image was painted.
    int cellLayerBuilds() const { return builds_; }

    QSize sizeHint() const override { return QSize(640, 400); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Lays the nodes out again when they or the size changed.
    void ensureLayout(bool checkSizes);

    std::vector<SpaceNodePtr> nodes_;
    QPointer<HoverModel> hover_;
    QMetaObject::Connection hoverConnection_;
    bool labels_ = true;
    bool mini_ = false;
    NodeCallback onTap_, onHover_;
    MenuCallback menu_;

    // The layout and what it was made from.
    bool layoutStale_ = true;
    QSize layoutSize_;
    std::vector<uint64_t> layoutSizes_;
    std::vector<Treemap::Box> boxes_;
    TreemapHitIndex index_;

    // The cell image and what it was painted for.
    bool layerStale_ = true;
    QImage layer_;
    Palette::Scheme layerScheme_ = Palette::Scheme::light;
    int builds_ = 0;

    std::optional<QPointF> pointer_;
    SpaceNodePtr pressed_;
    bool pressValid_ = false;
};
