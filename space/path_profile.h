#pragma once
// Every fixed path and name the disk-space scan depends on, as one value.
// macProfile holds the original tables verbatim (the algorithms are proven
// against it); linuxProfile is what the app uses.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct PathProfile {
    struct Root {
        std::string path;
        int depth;  // depth the walk starts at; 0 also applies the root skip names
    };

    std::string home;
    // Folder names skipped at the top of a scan.
    std::unordered_set<std::string> rootSkipNames;
    // Folder paths never entered, compared exactly.
    std::unordered_set<std::string> skipPaths;
    // Lower-case extensions that make a folder a package, in table order.
    std::vector<std::string> packageExtensions;
    // Folder path -> lookup key of its display name (UTF-8).
    std::unordered_map<std::string, std::string> knownFolders;
    // Folders named by their whole path ("/usr"): what a Linux user knows them by.
    std::unordered_set<std::string> pathNamed;
    // The scan roots of the start-up volume, in order.
    std::vector<Root> startupRoots;
    // Where the start-up volume is mounted: its roots count when they are on its file system.
    std::string startupMount = "/";
    // Also every top-level folder of `startupMount` (and its top-level files) is a root,
    // named by its path; the home folder is walked as its own root.
    bool startupTopLevel = false;
    // Folders that can never go to the Trash, compared exactly (nothing below them is covered).
    std::unordered_set<std::string> protectedPaths;

    // The package rule: the text after the last "." (not the first character),
    // lower-cased, non-empty, shorter than 17 characters and in the table.
    bool isPackage(std::string_view name) const;
    // The looked-up display name of a known folder, the path of a path-named one, else
    // `lastComponent` unchanged (UTF-8 / bytes).
    std::string displayName(const std::string& path, std::string_view lastComponent) const;
    // A folder directly in `startupMount`, when those are roots of their own.
    bool isTopLevel(std::string_view path) const;

private:
    friend PathProfile macProfile(const std::string& home);
    friend PathProfile linuxProfile(const std::string& home);
    void indexPackages();
    std::unordered_set<std::string> packageSet_;
};

PathProfile macProfile(const std::string& home);
// Protected folders from the XDG user directories ($XDG_CONFIG_HOME/user-dirs.dirs),
// which keep the names they have on disk (xdg-user-dirs gives them in the user's language).
PathProfile linuxProfile(const std::string& home);
