#pragma once
// The squarified treemap layout: one folder's items as rectangles whose areas
// follow their sizes and whose shapes stay close to squares.
#include "space/space_node.h"

#include <QRectF>

#include <vector>

namespace Treemap {

// One laid-out cell.
struct Box {
    SpaceNodePtr node;
    QRectF rect;  // treemap coordinates, origin top-left, y down; before any gap or inset
    int rank = 0;  // index in the size-sorted list, 0 for the largest
};

}  // namespace Treemap

// Orders nodes by size, largest first; equal sizes keep their order.
void sortNodesBySize(std::vector<SpaceNodePtr>& nodes);

// One box per node of non-zero size, in rank order, tiling (0, 0, width, height).
// Empty when nothing has a size or the rectangle has no area.
std::vector<Treemap::Box> squarify(const std::vector<SpaceNodePtr>& nodes, double width, double height);
