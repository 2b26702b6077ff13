/*
 * Turns the scan tree and the model's state into plain values that the side panel can paint
 * without further lookups. mapSideModel finds the current folder first, since heading, sums and
 * rows all derive from it, and returns an otherwise empty result when there is none. An empty
 * model path means the top of the volume, which selects the volume heading and the lock notice and
 * leaves out the breadcrumb. Ticks flow the other way: mapToggleTick writes a changed set back to
 * the model.
 */
#include "spacewindow/map_side_model.h"

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/l10n_count.h"
#include "core/snapshot.h"
#include "spacewindow/home_path.h"
#include "spacewindow/safe_tag.h"
#include "spacewindow/space_model.h"
#include "spacewindow/trash_flows.h"

#include <algorithm>

namespace {

QString bytesText(std::string_view bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

bool hasChildren(const SpaceNode& n) { return n.kind == SpaceNode::Kind::dir && !n.children.empty(); }

MapHeading heading(const SpaceModel& model, const SpaceNode& cur, const std::string& home) {
    MapHeading h;
    if (model.path().empty()) {
        // At the top without volume information, control falls through and the root is described
        // like an ordinary folder.
        if (const std::optional<VolumeInfo> v = model.volume()) {
            h.volume = true;
            // The free cell's reading, so that the two never disagree.
            const SpaceNodePtr free = model.shownFreeNode();
            h.figure = formatBytes(free ? free->size : v->free);
            h.unit = L10n::text("可用");
            h.caption = L10n::text("共") + QLatin1Char(' ') + formatBytes(v->total);
            return h;
        }
    }
    h.figure = formatBytes(cur.size);
    h.caption = bytesText(homeShortened(cur.path(), home));
    return h;
}

// Every child counts, not only those shown; each verdict is computed once and kept in its node.
MapSums sums(const SpaceNode& cur) {
    MapSums s;
    for (const SpaceNodePtr& child : cur.children) {
        const Safety verdict = child->safety().safety;
        // Children with other verdicts are left out, so the two sums need not add up to the
        // folder's size.
        if (verdict == Safety::ok) s.ok += child->size;
        else if (verdict == Safety::app) s.app += child->size;
    }
    // The limit is inclusive: 100,000,000 bytes produce a label, 99,999,999 do not. The sum itself
    // is kept either way.
    if (s.ok >= mapSumThreshold)
        s.labels.push_back({"trash", formatBytes(s.ok), Palette::hot, L10n::text("可以直接清的")});
    if (s.app >= mapSumThreshold)
        s.labels.push_back({"arrow.up.forward.app", formatBytes(s.app), Palette::ink2, L10n::text("要到原 App 清的")});
    return s;
}

MapRow row(const SpaceModel& model, const SpaceNodePtr& n) {
    MapRow r;
    r.node = n;
    r.verdict = n->safety().safety;
    // A node that can be trashed gets a box whatever its verdict, and the verdict only picks the
    // colour. A tick takes precedence over both unticked looks.
    if (canTrash(*n)) {
        if (model.checked().count(n)) r.slot = MapTickSlot::ticked;
        else r.slot = r.verdict == Safety::ok ? MapTickSlot::hotBox : MapTickSlot::quietBox;
    } else {
        r.slot = safeIconStyle(r.verdict).symbol.empty() ? MapTickSlot::empty : MapTickSlot::icon;
    }
    r.name = bytesText(n->name());
    r.sizeText = formatBytes(n->size);
    if (hasChildren(*n)) r.sizeText += QStringLiteral(" ›");
    r.selected = model.selectedID() == n;
    return r;
}

}  // namespace

SpaceNodePtr mapCurrentFolder(const SpaceModel& model, const VolumeScan& scan) {
    SpaceNodePtr cur = model.currentNode();
    return cur ? cur : scan.root;
}

std::vector<SpaceNodePtr> mapTreemapNodes(SpaceModel& model, const VolumeScan& scan) {
    const SpaceNodePtr cur = mapCurrentFolder(model, scan);
    if (!cur) return {};
    std::vector<SpaceNodePtr> nodes = model.displayedChildren(cur);
    // An empty path is the test for the top level; inside a folder the volume's free space is not
    // part of what is shown.
    if (model.path().empty())
        if (SpaceNodePtr free = model.freeNode()) nodes.push_back(std::move(free));
    return nodes;
}

MapSide mapSideModel(const SpaceModel& model, const VolumeScan& scan, const std::string& home) {
    MapSide side;
    side.language = L10n::language.load();
    const SpaceNodePtr cur = mapCurrentFolder(model, scan);
    // Without a folder only the language is set; everything else keeps its defaults.
    if (!cur) return side;
    const bool top = model.path().empty();

    if (!top) {
        side.crumbs.push_back({QString::fromUtf8(scan.volumeName), 0});
        const std::vector<SpaceNodePtr>& path = model.path();
        for (size_t i = 0; i < path.size(); ++i) {
            const bool last = i + 1 == path.size();
            // The target is the number of path levels to keep. For a path of three folders the
            // volume gets 0, the folders get 1 and 2, and the last gets none because it is already
            // open.
            side.crumbs.push_back({bytesText(path[i]->name()), last ? std::nullopt : std::optional<size_t>(i + 1)});
        }
    }
    side.heading = heading(model, *cur, home);
    side.sums = sums(*cur);

    // The cap follows the order of the children as stored; nothing is sorted here.
    const size_t shown = std::min(cur->children.size(), mapMaxRows);
    side.rows.reserve(shown);
    for (size_t i = 0; i < shown; ++i) side.rows.push_back(row(model, cur->children[i]));

    if (top && scan.deniedCount > 0) {
        const auto denied = static_cast<long long>(scan.deniedCount);
        side.lock = MapLockNotice{L10n::format(L10n::textForCount("沒權限簡短", denied), denied),
                                  L10n::format(L10n::textForCount("沒權限說明", denied), denied)};
    }
    // The bar depends on the ticks alone, so it can appear at any level.
    const std::vector<SpaceNodePtr> ticked = model.checkedChildren();
    if (!ticked.empty()) {
        MapSelectionBar bar;
        for (const SpaceNodePtr& n : ticked) bar.bytes += n->size;
        bar.sizeText = formatBytes(bar.bytes);
        bar.buttonText = L10n::text("移到垃圾桶");
        side.selection = bar;
    }
    return side;
}

void mapToggleTick(SpaceModel& model, const SpaceNodePtr& node) {
    // Checked again at the moment of the action, since the node may have changed since its row or
    // menu item was made.
    if (!node || !canTrash(*node)) return;
    std::set<SpaceNodePtr> checked = model.checked();
    // erase returns 0 when the node was not in the set, and only then is it inserted, so one call
    // flips the state either way.
    if (!checked.erase(node)) checked.insert(node);
    model.setChecked(std::move(checked));
}
