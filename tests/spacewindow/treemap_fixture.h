#pragma once
// A folder's items for the treemap's tests and pictures: every kind and every
// verdict, with names in Chinese and English, plus a few cells too small to draw.
#include "platform/runtime/paths.h"
#include "space/space_node.h"

#include <string>
#include <vector>

namespace treemaptest {

using Kind = SpaceNode::Kind;

inline SpaceNodePtr item(const std::string& name, const std::string& path, Kind kind, uint64_t size) {
    return SpaceNode::make(name, path, kind, size, kind == Kind::file ? 1 : 0);
}

// Paths chosen for their verdicts under the Linux rules of the user's home folder.
struct Folder {
    std::string home = Paths::home();
    SpaceNodePtr videos = item("Videos", home + "/Videos", Kind::dir, 180'000'000'000);            // maybe
    SpaceNodePtr free = item("可用", "", Kind::free, 90'000'000'000);
    SpaceNodePtr usr = item("usr", "/usr", Kind::dir, 60'000'000'000);                              // keep
    SpaceNodePtr system = item("系統與其他", "", Kind::system, 30'000'000'000);                     // keep
    SpaceNodePtr hidden = item("看不到的部分", "", Kind::hidden, 20'000'000'000);                   // keep
    SpaceNodePtr snapshots = item("快照", "", Kind::snapshots, 16'000'000'000);                      // auto
    SpaceNodePtr flatpak = item("flatpak", "/var/lib/snapd", Kind::dir, 12'000'000'000);          // app
    SpaceNodePtr thumbnails = item("thumbnails", home + "/.cache/thumbnails", Kind::dir, 9'000'000'000);  // ok
    SpaceNodePtr movie = item("旅行影片 2024 夏天 京都 大阪.mov", home + "/Videos/trip.mov", Kind::file, 6'000'000'000);
    SpaceNodePtr game = item("Game.AppImage", home + "/Game.AppImage", Kind::package, 4'000'000'000);
    SpaceNodePtr image = item("runtime.img", "/var/lib/snapd/runtime.img", Kind::file, 3'000'000'000);  // app
    SpaceNodePtr bin = item("tool", "/usr/bin/tool", Kind::file, 2'000'000'000);                   // keep
    SpaceNodePtr others = item("其他 12 項", "", Kind::others, 1'500'000'000);
    SpaceNodePtr notes = item("notes.txt", home + "/notes.txt", Kind::file, 300'000'000);
    // About 6 x 6 points in 1080 x 680: inside the gap, not drawn.
    SpaceNodePtr small = item("cache.db", home + "/cache.db", Kind::file, 20'000'000);
    SpaceNodePtr tiny1 = item("a", home + "/a", Kind::file, 2'000'000);
    SpaceNodePtr tiny2 = item("b", home + "/b", Kind::file, 1'000'000);

    std::vector<SpaceNodePtr> nodes() const {
        return {videos, free, usr, system, hidden, snapshots, flatpak, thumbnails,
                movie,  game, image, bin, others, notes, small, tiny1, tiny2};
    }
};

}  // namespace treemaptest
