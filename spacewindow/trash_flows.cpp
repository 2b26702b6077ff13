#include "spacewindow/trash_flows.h"

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/l10n_count.h"
#include "core/process_helpers.h"
#include "core/sampler.h"
#include "platform/desktop/running_apps.h"
#include "space/trash_confirm.h"
#include "spacewindow/space_model.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <optional>

namespace {

constexpr size_t kListed = 8;

// Escaped like every outside name in a list: a line break cannot forge a line.
QString nameText(std::string_view name) {
    return escapeForList(QString::fromUtf8(name.data(), qsizetype(name.size())));
}

Prompter::Alert caution(const std::vector<SpaceNodePtr>& maybes) {
    uint64_t total = 0;
    QStringList lines;
    for (const SpaceNodePtr& n : maybes) {
        total += n->size;
        if (size_t(lines.size()) < kListed)
            lines << L10n::format(L10n::text("清單項目與大小"), nameText(n->name()), formatBytes(n->size));
    }
    QString info = lines.join('\n');
    if (maybes.size() > kListed)
        info += '\n' + L10n::format(L10n::text("還有幾個"), static_cast<long long>(maybes.size() - kListed));
    const auto count = static_cast<long long>(maybes.size());
    info += QStringLiteral("\n\n") + L10n::textForCount("看情況再確認說明", count);

    Prompter::Alert alert;
    alert.style = Prompter::Style::critical;
    alert.message = L10n::format(L10n::textForCount("看情況再確認標題", count), count, formatBytes(total));
    alert.informativeText = info;
    alert.buttons = {L10n::text("取消"), L10n::textForCount("我確定不要了", count)};
    return alert;
}

// The node at `path` in the tree under `root`, or none.
SpaceNodePtr findByPath(const SpaceNodePtr& root, const std::string& path) {
    SpaceNodePtr at = root;
    while (at && at->path() != path) {
        SpaceNodePtr next;
        for (const SpaceNodePtr& child : at->children) {
            const std::string p = child->path();
            if (p.empty()) continue;
            if (p == path || (path.size() > p.size() && path.starts_with(p) && path[p.size()] == '/')) {
                next = child;
                break;
            }
        }
        at = next;
    }
    return at;
}

bool trashablePlace(std::string_view path, SpaceNode::Kind kind, const std::unordered_set<std::string>& protectedPaths) {
    if (path.empty()) return false;
    if (kind != SpaceNode::Kind::dir && kind != SpaceNode::Kind::file && kind != SpaceNode::Kind::package) return false;
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return protectedPaths.count(std::string(path)) == 0;
}

}  // namespace

bool canTrash(std::string_view path, SpaceNode::Kind kind, Safety verdict,
              const std::unordered_set<std::string>& protectedPaths) {
    return trashablePlace(path, kind, protectedPaths) && (verdict == Safety::ok || verdict == Safety::maybe);
}

bool canTrash(const SpaceNode& node, const std::unordered_set<std::string>& protectedPaths) {
    // The verdict is computed only for a node that passes the other tests.
    return trashablePlace(node.path(), node.kind, protectedPaths) &&
           canTrash(node.path(), node.kind, node.safety().safety, protectedPaths);
}

bool canTrash(const SpaceNode& node) {
    // Nothing of the system, outside the user's home, is ever offered for the Trash.
    return canTrash(node, SpaceModel::protectedPaths()) && !SafetyRules::shared().isSystemPlace(node.path());
}

std::vector<std::string> runningBundleIds() {
    std::vector<std::string> ids;
    for (const RunningApp& app : RunningApps::list()) ids.push_back(app.bundleIdentifier);
    // Blockers name desktop-file ids or process names.
    for (std::string& name : RunningApps::processNames()) ids.push_back(std::move(name));
    return ids;
}

void trashChecked(SpaceModel& model, Prompter& prompter, const RunningBundleIds& running) {
    // The alerts run the event loop: a scan may replace the tree meanwhile.
    const std::string volume = volumeKey(model.volumeID());
    const VolumeScanPtr before = model.store().result(volume);
    std::vector<SpaceNodePtr> items = model.checkedChildren();
    std::erase_if(items, [](const SpaceNodePtr& n) { return !canTrash(*n); });
    // What each path names now, before any alert: only that is moved once confirmed.
    std::map<std::string, std::optional<Trash::Identity>> listed;
    for (const SpaceNodePtr& n : items) listed[n->path()] = Trash::identify(n->path());

    std::vector<SpaceNodePtr> maybes;
    std::copy_if(items.begin(), items.end(), std::back_inserter(maybes),
                 [](const SpaceNodePtr& n) { return n->safety().safety == Safety::maybe; });
    if (!maybes.empty() && prompter.run(caution(maybes)) != 1) return;

    for (const SpaceNodePtr& n : items) {
        if (const std::optional<QString> app = runningBlockers(n->safety(), running)) {
            Prompter::Alert alert;
            alert.style = Prompter::Style::warning;
            alert.message = L10n::format(L10n::text("先關掉再刪"), *app);
            prompter.run(alert);
            return;
        }
    }

    std::vector<TrashItem> records;
    for (const SpaceNodePtr& n : items) records.push_back({std::string(n->name()), n->path(), n->size, listed[n->path()]});
    const std::set<std::string> moved = confirmAndTrash(records, prompter);
    if (moved.empty()) return;

    const VolumeScanPtr now = model.store().result(volume);
    std::vector<SpaceNodePtr> movedNodes;
    for (const SpaceNodePtr& n : items) {
        if (!moved.count(n->path())) continue;
        if (now == before) {
            movedNodes.push_back(n);
        } else if (now) {
            // The moved item's node in the tree shown now; a path the new tree lacks needs nothing.
            if (SpaceNodePtr current = findByPath(now->root, n->path())) movedNodes.push_back(current);
        }
    }
    if (!movedNodes.empty()) model.store().remove(movedNodes, volume);

    // Only what moved leaves the ticks; what failed stays ticked and on the map.
    std::set<SpaceNodePtr> checked = model.checked();
    std::erase_if(checked, [&](const SpaceNodePtr& n) { return moved.count(n->path()) > 0; });
    model.setChecked(std::move(checked));
    model.sampler().refreshNow();
}

void trashCheckedDuplicates(SpaceModel& model, Prompter& prompter) {
    std::vector<TrashItem> files;
    for (const DupGroup& group : model.dups().groups()) {
        for (size_t i = 1; i < group.files.size(); ++i) {
            const BigFile& f = group.files[i];
            if (model.dupChecked().count(f.path)) files.push_back({f.name, f.path, f.size});
        }
    }
    const std::set<std::string> moved = confirmAndTrash(files, prompter);
    if (moved.empty()) return;

    model.dups().remove(moved);
    std::set<std::string> ticked = model.dupChecked();
    for (const std::string& p : moved) ticked.erase(p);
    model.setDupChecked(std::move(ticked));
    model.sampler().refreshNow();
}
