#pragma once
// The file names of the documentation pictures, in the order they are drawn.
#include <set>
#include <string>
#include <vector>

namespace snapshottest {

// Every picture but the battery card.
inline const std::vector<std::string> pictureNames{
    "panel.png",           "settings.png",          "panel-light.png",           "settings-light.png",
    "toast-short.png",     "toast-long.png",        "settings-panel.png",        "panel-custom.png",
    "settings-panel-custom.png", "panel-external.png", "panel-external-light.png", "panel-snapshots.png",
    "panel-snapshots-light.png", "menubar-snapshots.png", "space-map.png", "space-map-light.png",
    "space-library.png",   "space-drill.png",       "space-top.png",             "space-dups.png",
    "fly-disk.png",        "fly-card.png",          "fly-load.png",              "fly-awake.png",
    "fly-eject.png",       "onboarding.png",        "onboarding-light.png",
    "toast-card.png",      "menubar.png",           "menubar-default.png",       "menubar-full-dark.png",
    "menubar-full-blue.png", "menubar-full-light.png"};

// 33 pictures; the battery card only where the machine has a battery.
inline std::set<std::string> expectedNames(bool battery) {
    std::set<std::string> names(pictureNames.begin(), pictureNames.end());
    if (battery) names.insert("fly-battery.png");
    return names;
}

}  // namespace snapshottest
