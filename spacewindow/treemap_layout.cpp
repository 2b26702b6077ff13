#include "spacewindow/treemap_layout.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kFloor = 0.0001;
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// The worst aspect ratio of a row laid against a side whose square is s2.
double worst(double s2, double sum, double largest, double smallest) {
    if (sum <= 0 || smallest <= 0) return kInfinite;
    return std::max(s2 * largest / (sum * sum), sum * sum / (s2 * smallest));
}

constexpr size_t kAhead = 16;

// The reference counts of a node made by make_shared or allocate_shared sit just before it.
inline void prefetchCounts(const SpaceNodePtr& node) {
    __builtin_prefetch(reinterpret_cast<const char*>(node.get()) - 16);
}

}  // namespace

void sortNodesBySize(std::vector<SpaceNodePtr>& nodes) {
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const SpaceNodePtr& a, const SpaceNodePtr& b) { return a->size > b->size; });
}

std::vector<Treemap::Box> squarify(const std::vector<SpaceNodePtr>& nodes, double width, double height) {
    std::vector<Treemap::Box> boxes;
    // The order of sortNodesBySize, sorted as plain keys: reading each node's size
    // through its pointer at every comparison would cost a cache miss apiece.
    struct Key {
        uint64_t size;
        uint32_t index;
    };
    std::vector<Key> sorted;
    sorted.reserve(nodes.size());
    uint64_t total = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (const uint64_t size = nodes[i]->size) {
            sorted.push_back({size, uint32_t(i)});
            total += size;
        }
    }
    if (total == 0 || !(width > 0) || !(height > 0)) return boxes;
    // Ties broken by input position: the order of a stable sort.
    std::sort(sorted.begin(), sorted.end(),
              [](const Key& a, const Key& b) { return a.size != b.size ? a.size > b.size : a.index < b.index; });

    const double scale = width * height / double(total);
    std::vector<double> areas(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) areas[i] = double(sorted[i].size) * scale;

    boxes.reserve(sorted.size());
    // Each box takes a reference to its node, in size order, which is random in memory:
    // ask for the reference counts ahead of time.
    for (size_t k = 0; k < std::min(kAhead, sorted.size()); ++k) prefetchCounts(nodes[sorted[k].index]);
    double freeX = 0, freeY = 0, W = width, H = height;
    const size_t count = sorted.size();
    for (size_t i = 0; i < count;) {
        // Grow the row while its worst ratio does not get worse. Areas come sorted, so the
        // row's largest is its first and its smallest its last.
        const double side = std::max(kFloor, std::min(W, H));
        const double s2 = side * side;
        double sum = areas[i];
        double current = worst(s2, sum, areas[i], areas[i]);
        size_t j = i + 1;
        for (; j < count; ++j) {
            const double v = areas[j];
            const double next = worst(s2, sum + v, std::max(areas[i], v), std::min(areas[j - 1], v));
            if (next > current) break;
            sum += v;
            current = next;
        }

        // A free rectangle at least as wide as tall takes the row as a column along its left
        // edge, a taller one as a row along its top edge.
        const bool column = W >= H;
        const double t = sum / std::max(column ? H : W, kFloor);
        double along = column ? freeY : freeX;
        for (size_t k = i; k < j; ++k) {
            if (k + kAhead < count) prefetchCounts(nodes[sorted[k + kAhead].index]);
            const double extent = areas[k] / (t > kFloor ? t : kFloor);
            const QRectF rect = column ? QRectF(freeX, along, t, extent) : QRectF(along, freeY, extent, t);
            boxes.push_back({nodes[sorted[k].index], rect, int(k)});
            along += extent;
        }
        if (column) {
            freeX += t;
            W -= t;
        } else {
            freeY += t;
            H -= t;
        }
        i = j;
    }
    return boxes;
}
