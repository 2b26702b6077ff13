// The recursive walk: one folder into a `dir` node, fanning out near the top.
#include "space/space_scanner.h"

#include "core/l10n.h"
#include "platform/dispatch.h"

#include <algorithm>

namespace {

std::string_view lastComponent(const std::string& path) {
    if (path == "/") return path;
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

// The text after the last "." when that is not the first character.
std::string_view extensionOf(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

void sortBySizeStable(std::vector<BigFile>& v) {
    std::stable_sort(v.begin(), v.end(), [](const BigFile& a, const BigFile& b) { return a.size > b.size; });
}

struct FileItem {
    std::string_view name;
    uint64_t size;
    int64_t mtime;
};

}  // namespace

void SpaceScanner::Accum::pushTop(BigFile&& record) {
    size_t before = top.size();
    top.push_back(std::move(record));
    if (before >= topTrimAt) {
        sortBySizeStable(top);
        top.resize(topKeep);
    }
    if (top.size() >= topKeep) {
        topMin = std::min_element(top.begin(), top.end(), [](const BigFile& a, const BigFile& b) {
                     return a.size < b.size;
                 })->size;
    }
}

void SpaceScanner::Accum::merge(Accum&& other) {
    media.merge(other.media);
    for (BigFile& b : other.top) {
        if (!mayKeep(b.size)) continue;
        b.id = newRecordId();
        pushTop(std::move(b));
    }
    if (dups.empty()) {
        dups = std::move(other.dups);
    } else {
        dups.insert(dups.end(), std::make_move_iterator(other.dups.begin()), std::make_move_iterator(other.dups.end()));
    }
    denied += other.denied;
}

SpaceNodePtr SpaceScanner::scanDirectory(const std::string& path, const SpaceNodePtr& parent, int depth, Accum& acc) {
    if (cancelled.load(std::memory_order_relaxed)) return nullptr;

    auto node = SpaceNode::make(displayName(path, lastComponent(path)), path, SpaceNode::Kind::dir, 0, 0);
    node->parent = parent;

    const std::string prefix = path == "/" ? path : path + "/";
    const bool atTop = depth == 0 && (!parent || !parent->parent.lock());
    auto fullPath = [&prefix](std::string_view name) {
        std::string p;
        p.reserve(prefix.size() + name.size());
        p.append(prefix).append(name);
        return p;
    };

    std::vector<std::string> subfolders;
    // The folder's files beyond the kept ones are folded before the subfolders are walked,
    // so the listing can be dropped first.
    std::vector<SpaceNodePtr> fileNodes;
    SpaceNodePtr others;
    {
        auto listing = listBulk(path);
        if (!listing) {
            node->denied = true;
            acc.denied += 1;
            return node;
        }
        std::vector<FileItem> fileItems;
        uint64_t folderBytes = 0;
        int64_t folderFiles = 0;
        int64_t latest = 0;
        for (const Entry& e : listing->entries) {
            if (e.isDir) {
                if (atTop && profile_.rootSkipNames.count(std::string(e.name))) continue;
                std::string full = fullPath(e.name);
                if (profile_.skipPaths.count(full)) continue;
                if (!enters(e)) continue;
                if (profile_.isPackage(e.name)) {
                    auto [size, files] = packageSize(full);
                    auto pkg = SpaceNode::make(std::string(e.name), full, SpaceNode::Kind::package, size, files);
                    pkg->date = spaceDate(e.mtime);
                    node->size += size;
                    node->files += files;
                    acc.addTop(e.name, [&] { return full; }, size, pkg->date);
                    node->addChild(std::move(pkg));
                } else {
                    subfolders.push_back(std::move(full));
                }
            } else if (e.isFile) {
                uint64_t size = countedSize(e);
                folderFiles += 1;
                folderBytes += size;
                latest = std::max(latest, e.mtime);
                std::string_view ext = extensionOf(e.name);
                if (!ext.empty()) acc.media.add(ext, spaceDate(e.birth), e.name, size);
                acc.addTop(e.name, [&] { return fullPath(e.name); }, size, spaceDate(e.mtime));
                if (size >= dupMinBytes) acc.dups.push_back(BigFile::make(std::string(e.name), fullPath(e.name), size, spaceDate(e.birth)));
                fileItems.push_back({e.name, size, e.mtime});
            }
        }
        node->size += folderBytes;
        node->files += folderFiles;
        if (latest > 0) node->date = spaceDate(latest);
        addProgress(folderFiles, folderBytes);

        if (fileItems.size() > size_t(filesPerDir)) {
            // The first filesPerDir of a stable sort by size, largest first.
            std::vector<size_t> order(fileItems.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::partial_sort(order.begin(), order.begin() + filesPerDir, order.end(), [&](size_t a, size_t b) {
                if (fileItems[a].size != fileItems[b].size) return fileItems[a].size > fileItems[b].size;
                return a < b;
            });
            uint64_t keptBytes = 0;
            std::vector<FileItem> kept;
            for (int i = 0; i < filesPerDir; ++i) {
                kept.push_back(fileItems[order[i]]);
                keptBytes += fileItems[order[i]].size;
            }
            int64_t folded = int64_t(fileItems.size()) - filesPerDir;
            QString label = L10n::format(L10n::text("其他小檔案"), static_cast<long long>(folded));
            others = SpaceNode::make(label.toStdString(), prefix, SpaceNode::Kind::others, folderBytes - keptBytes, folded);
            fileItems = std::move(kept);
        }
        fileNodes.reserve(fileItems.size());
        for (const FileItem& f : fileItems) {
            auto fn = SpaceNode::make(std::string(f.name), fullPath(f.name), SpaceNode::Kind::file, f.size, 1);
            fn->date = spaceDate(f.mtime);
            fileNodes.push_back(std::move(fn));
        }
    }

    std::vector<SpaceNodePtr> subnodes(subfolders.size());
    if (depth < parallelDepth && subfolders.size() >= 2) {
        std::vector<Accum> accs(subfolders.size());
        concurrentPerform(subfolders.size(),
                          [&](size_t i) { subnodes[i] = scanDirectory(subfolders[i], node, depth + 1, accs[i]); });
        for (Accum& a : accs) acc.merge(std::move(a));
    } else {
        for (size_t i = 0; i < subfolders.size(); ++i) subnodes[i] = scanDirectory(subfolders[i], node, depth + 1, acc);
    }
    if (cancelled.load(std::memory_order_relaxed)) return nullptr;

    for (SpaceNodePtr& c : subnodes) {
        if (!c) continue;
        node->size += c->size;
        node->files += c->files;
        if (c->date && (!node->date || *node->date < *c->date)) node->date = c->date;
        node->children.push_back(std::move(c));
    }
    if (others) node->addChild(std::move(others));
    for (SpaceNodePtr& f : fileNodes) node->addChild(std::move(f));
    node->sortChildren();
    return node;
}
