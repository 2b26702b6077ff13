#pragma once
// Installed XDG desktop entries (Type=Application): the Linux stand-in for
// application bundles. An entry's id is its desktop-file id ("org.kde.kdenlive").
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/spawn.h"

struct DesktopEntry {
    std::string id;
    std::string file;
    QString name;  // Name, localised for the user's locale
    std::string exec;            // Exec's program as written (first word)
    std::string execLine;        // the whole Exec value
    std::string workingDirectory;  // Path
    std::string tryExec;
    std::string startupWMClass;
    bool noDisplay = false;
};

namespace DesktopEntries {

// Folders searched in order: $XDG_DATA_HOME/applications, then each of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share) + /applications.
std::vector<std::string> searchDirs();

// Entry files larger than this are skipped.
constexpr long maxEntryBytes = 64 * 1024;

// Every application entry that is not Hidden; for a repeated id the first folder wins.
// Only regular files (links to them included) are read.
std::vector<DesktopEntry> load();

// Parses one file's text. `locale` is a POSIX locale name ("de_DE.UTF-8").
std::optional<DesktopEntry> parse(const std::string& text, const std::string& id, const std::string& locale);

// The locale that picks localised keys: LC_ALL, LC_MESSAGES, LANG.
std::string userLocale();

// Absolute, resolved path of an entry's program (PATH searched for bare names).
std::optional<std::string> resolveProgram(const std::string& program);

// PATH's absolute path for a bare program name (as exec would find it, links
// kept); an absolute name as it is; none for a relative path or no such program.
std::optional<std::string> programPath(const std::string& program);

// Exec split into an argument vector by the entry quoting rules, field codes
// ("%f", "%U", ...) dropped and "%%" made "%". None for an unbalanced quote or
// an empty command.
std::optional<std::vector<std::string>> splitExec(const std::string& execLine);

// Starts the entry's program detached, in its own session, with Path as the
// working folder; never through a shell.
DetachedSpawn launch(const DesktopEntry& entry);

// The entry with the given id, if installed.
std::optional<DesktopEntry> find(const std::vector<DesktopEntry>& entries, const std::string& id);

}  // namespace DesktopEntries
