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

#include <sys/stat.h>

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

// The item the scan saw at the node's path: its file system, inode and type.
std::optional<Trash::Identity> scannedIdentity(const SpaceNode& n) {
    if (n.inode == 0 || n.device() == 0) return std::nullopt;
    switch (n.kind) {
    case SpaceNode::Kind::file: return Trash::Identity{n.device(), n.inode, S_IFREG};
    case SpaceNode::Kind::dir:
    case SpaceNode::Kind::package: return Trash::Identity{n.device(), n.inode, S_IFDIR};
    default: return std::nullopt;
    }
}

bool trashablePlace(std::string_view path, SpaceNode::Kind kind, const std::unordered_set<std::string>& protectedPaths) {
    if (path.empty()) return false;
    if (kind != SpaceNode::Kind::dir && kind != SpaceNode::Kind::file && kind != SpaceNode::Kind::package) return false;
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return protectedPaths.count(std::string(path)) == 0;
}

// Asks, moves, and takes what moved or was found gone out of the one result of the
// window, so every tab and total follows; what failed stays ticked and on the map.
// By path: a scan may have replaced the tree while an alert was open.
void trashAndForget(SpaceModel& model, Prompter& prompter, const std::vector<TrashItem>& items) {
    std::set<std::string> gone;
    const std::set<std::string> moved = confirmAndTrash(items, prompter, &gone);
    if (moved.empty() && gone.empty()) return;
    std::map<std::string, uint64_t> left;
    for (const TrashItem& item : items)
        if (moved.count(item.path) || gone.count(item.path)) left.emplace(item.path, item.size);
    model.forgetMoved(left);
    if (!moved.empty()) model.sampler().refreshNow();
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
    std::vector<SpaceNodePtr> items = model.checkedChildren();
    std::erase_if(items, [](const SpaceNodePtr& n) { return !canTrash(*n); });
    // What each path named at the scan (else now, before any alert): only that is moved.
    std::map<std::string, std::optional<Trash::Identity>> listed;
    for (const SpaceNodePtr& n : items) {
        std::optional<Trash::Identity> atScan = scannedIdentity(*n);
        listed[n->path()] = atScan ? atScan : Trash::identify(n->path());
    }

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
    trashAndForget(model, prompter, records);
}

void trashCheckedDuplicates(SpaceModel& model, Prompter& prompter) {
    std::vector<TrashItem> files;
    for (const DupGroup& group : model.dups().groups()) {
        for (size_t i = 1; i < group.files.size(); ++i) {
            const BigFile& f = group.files[i];
            if (!model.dupChecked().count(f.path)) continue;
            // The file the scan saw, when it recorded it; else read when the list is built.
            std::optional<Trash::Identity> atScan;
            if (f.device != 0 && f.inode != 0) atScan = Trash::Identity{f.device, f.inode, S_IFREG};
            files.push_back({f.name, f.path, f.size, atScan});
        }
    }
    trashAndForget(model, prompter, files);
}
