// Assembly of a volume's result: the tree under a root named after the volume,
// the synthetic nodes for space the walk cannot see, and the side lists.
#include "space/space_scanner.h"

#include "core/formatters.h"
#include "core/l10n.h"
#include "platform/runtime/dispatch.h"
#include "platform/storage/file_system_id.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr uint64_t purgeableMinBytes = 500'000'000;
constexpr uint64_t hiddenMinTolerance = 200'000'000;

std::optional<uint64_t> deviceOf(const std::string& path) {
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) != 0) return std::nullopt;
    return makedev(sx.stx_dev_major, sx.stx_dev_minor);
}

// The top of the start-up file system: its folders as roots (at depth 1, named by their
// path), its regular files as nodes of their own. The home folder and whatever holds it
// are handled by the caller.
struct TopLevel {
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, struct stat>> files;
};

TopLevel topLevelOf(const std::string& mount) {
    TopLevel out;
    DIR* dir = ::opendir(mount.c_str());
    if (!dir) return out;
    const std::string base = mount == "/" ? std::string() : mount;
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        std::string path = base + "/" + std::string(name);
        if (S_ISDIR(st.st_mode)) out.folders.push_back(std::move(path));
        else if (S_ISREG(st.st_mode)) out.files.emplace_back(std::move(path), st);
    }
    ::closedir(dir);
    std::sort(out.folders.begin(), out.folders.end());
    return out;
}

SpaceNodePtr synthetic(const char* key, SpaceNode::Kind kind, uint64_t size) {
    return SpaceNode::make(L10n::text(key).toStdString(), std::string(), kind, size, 0);
}

}  // namespace

bool SpaceScanner::setVolumeDevice(const std::string& path) {
    auto dev = deviceOf(path);
    if (!dev) return false;
    device = *dev;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        volumeFileSystem_ = sharedFileSystemId(fd);
        ::close(fd);
    }
    return true;
}

bool SpaceScanner::onVolumeFd(uint64_t dev, int fd) {
    if (device == 0 || dev == device) return true;
    if (!volumeFileSystem_) return false;
    std::lock_guard lock(devicesLock_);
    auto [it, fresh] = otherDevices_.try_emplace(dev, false);
    if (fresh) it->second = sharedFileSystemId(fd) == volumeFileSystem_;
    return it->second;
}

bool SpaceScanner::onVolume(uint64_t dev, int atFd, const char* name) {
    if (device == 0 || dev == device) return true;
    if (!volumeFileSystem_) return false;
    {
        std::lock_guard lock(devicesLock_);
        if (auto it = otherDevices_.find(dev); it != otherDevices_.end()) return it->second;
    }
    const int fd = ::openat(atFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool same = onVolumeFd(dev, fd);
    ::close(fd);
    return same;
}

VolumeScanPtr SpaceScanner::scanVolume(const SpaceVolume& v) {
    auto root = SpaceNode::make(v.name, v.id, SpaceNode::Kind::dir, 0, 0);
    Accum acc;
    acc.topFloor = &topFloor_;
    const bool startup = v.id == "/";
    diskReads_.join();  // the reads of the walk on this thread count from here

    if (startup) {
        // The start-up roots that live on the start-up volume's file system: on btrfs
        // the home folder is often a subvolume of its own, with a device number of its own,
        // and still belongs here. A separately mounted other file system is a volume of its own.
        const bool known = setVolumeDevice(profile_.startupMount);
        std::vector<PathProfile::Root> wanted = profile_.startupRoots;
        if (profile_.startupTopLevel) {
            const TopLevel top = topLevelOf(profile_.startupMount);
            const std::string& home = profile_.home;
            for (const std::string& folder : top.folders) {
                const std::string_view name = std::string_view(folder).substr(folder.rfind('/') + 1);
                if (profile_.rootSkipNames.count(std::string(name)) || folder == home) continue;
                // The folder that holds the home folder (/home) is walked without it: the
                // home folder is a root of its own and counts once.
                if (home.size() > folder.size() && home.compare(0, folder.size(), folder) == 0 && home[folder.size()] == '/')
                    profile_.skipPaths.insert(home);
                wanted.push_back({folder, 1});
            }
            for (const auto& [path, st] : top.files) {
                if (known && uint64_t(st.st_dev) != device) continue;
                const uint64_t size = st.st_blocks > 0 ? uint64_t(st.st_blocks) * 512 : 0;
                auto file = SpaceNode::make(path, path, SpaceNode::Kind::file, size, 1);
                file->date = spaceDate(st.st_mtim.tv_sec);
                const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
                acc.addTop(name, [&] { return path; }, size, spaceDate(st.st_mtim.tv_sec));
                root->files += 1;
                root->addChild(std::move(file));
            }
        }
        std::vector<PathProfile::Root> roots;
        for (const auto& r : wanted) {
            auto dev = deviceOf(r.path);
            if (dev && (!known || onVolume(*dev, AT_FDCWD, r.path.c_str()))) roots.push_back(r);
        }
        std::vector<std::string> rootPaths;
        for (const auto& r : roots) rootPaths.push_back(r.path);
        prepareWalk(rootPaths);
        // All roots in one walk, on the same threads.
        std::vector<WalkRoot> walked(roots.size());
        for (size_t i = 0; i < roots.size(); ++i) {
            walked[i].path = roots[i].path;
            walked[i].parent = root;
            walked[i].depth = roots[i].depth;
        }
        walk(walked);
        if (cancelled.load()) return nullptr;
        for (WalkRoot& w : walked)
            if (w.acc) acc.merge(std::move(*w.acc));
        for (size_t i = 0; i < roots.size(); ++i) {
            SpaceNodePtr& n = walked[i].node;
            if (!n) continue;
            root->files += n->files;
            if (roots[i].path == profile_.home) {
                // The root shows the home folder's contents directly.
                for (SpaceNodePtr& c : n->children) root->addChild(std::move(c));
                n->children.clear();
            } else {
                root->addChild(std::move(n));
            }
        }
    } else {
        setVolumeDevice(v.id);
        prepareWalk({v.id});
        SpaceNodePtr top = scanDirectory(v.id, nullptr, 0, acc);
        if (!top || cancelled.load()) return nullptr;
        for (SpaceNodePtr& c : top->children) root->addChild(std::move(c));
        root->files = top->files;
    }
    if (cancelled.load()) return nullptr;

    uint64_t scanned = 0;
    for (const SpaceNodePtr& c : root->children) scanned += c->size;

    const uint64_t usedAtScan = v.total > v.free ? v.total - v.free : 0;
    // Blocks reserved for root are neither used nor free; they must not look like unseen data.
    const uint64_t used = v.allocated ? *v.allocated : usedAtScan;
    const uint64_t reserved = usedAtScan > used ? usedAtScan - used : 0;
    uint64_t reservedShown = 0;
    if (startup) {
        if (v.purgeable >= purgeableMinBytes) {
            root->addChild(synthetic(v.snapshots >= 1 ? "時光機快照" : "可清除空間", SpaceNode::Kind::snapshots, v.purgeable));
            scanned += v.purgeable;
        }
        // The start-up volume's cells add up to total - free, beside the free cell: what the
        // walk could not see and the reserve go here, and its note says how much is which.
        if (usedAtScan > scanned) {
            SpaceNodePtr system = synthetic("系統與其他", SpaceNode::Kind::system, usedAtScan - scanned);
            reservedShown = std::min(reserved, system->size);
            SafetyInfo info = system->makeSafety();
            if (reservedShown > 0)
                info.note = L10n::format(L10n::text("系統與其他含保留"), formatBytes(reservedShown)) + QLatin1Char(' ') +
                            info.note;
            system->presetSafety(std::move(info));
            root->addChild(std::move(system));
        }
    } else {
        uint64_t tolerance = std::max(hiddenMinTolerance, v.total / 100);
        if (used > scanned + tolerance) root->addChild(synthetic("看不到的部分", SpaceNode::Kind::hidden, used - scanned));
    }

    root->sortChildren();
    root->size = 0;
    for (const SpaceNodePtr& c : root->children) root->size += c->size;

    auto result = VolumeScan::make(v.id, v.name, root);
    result->usedAtScan = usedAtScan;
    result->reservedBytes = reservedShown;
    std::stable_sort(acc.top.begin(), acc.top.end(), [](const BigFile& a, const BigFile& b) { return a.size > b.size; });
    if (acc.top.size() > topKeep) acc.top.resize(topKeep);
    result->top = std::move(acc.top);
    result->media = std::move(acc.media);
    result->dupCandidates = std::move(acc.dups);
    result->deniedCount = acc.denied;
    result->finished = std::chrono::system_clock::now();
    return result;
}
