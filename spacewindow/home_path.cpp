#include "spacewindow/home_path.h"

std::string homeShortened(const std::string& path, const std::string& home) {
    if (home.empty() || !path.starts_with(home)) return path;
    if (path.size() == home.size()) return "~";
    // The rest must begin a new component: "/home/anna" is not below "/home/ann".
    if (path[home.size()] != '/') return path;
    return "~" + path.substr(home.size());
}

namespace {

std::string parentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string locationText(const std::string& path, const std::string& home) {
    return homeShortened(parentFolder(path), home);
}

std::string locationTextSlash(const std::string& path, const std::string& home) {
    const std::string parent = parentFolder(path);
    // The root already ends with its separator: "/", never "//".
    if (parent.empty() || parent == "/") return parent;
    return homeShortened(parent + "/", home);
}
