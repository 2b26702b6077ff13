#include "spacewindow/home_path.h"

std::string homeShortened(const std::string& path, const std::string& home) {
    if (home.empty() || !path.starts_with(home)) return path;
    if (path.size() == home.size()) return "~";
    // The rest must begin a new component: "/home/anna" is not below "/home/ann".
    if (path[home.size()] != '/') return path;
    return "~" + path.substr(home.size());
}
