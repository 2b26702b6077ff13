#pragma once
// The application's side of kestrel: run the installed tool with one word,
// decide whether it may be used, say why not, install and remove it.
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "platform/desktop/admin.h"

struct ToolResult {
    int status = -1;  // the tool's exit status; -1 for a failure of the client itself
    QString out;
    QString err;
};

// Where the tool lives and how it is installed. Tests set their own through
// setToolPaths (never through the environment).
struct ToolPaths {
    std::string toolPath = "/usr/local/libexec/pelorin/com.tamsel.pelorin.kestrel";
    std::string oldToolPath = "/usr/local/libexec/pelorin/com.dorvan.pelorin.kestrel";
    // The copy shipped with the app; empty: looked up next to the running binary.
    std::string bundledTool;
    AdminRunner admin;
    // Seconds a run may take before it is killed: "max" and "auto" wait for
    // each fan to confirm (about 3 s per fan), the other words answer at once.
    double fanTimeoutSeconds = 60;
    double otherTimeoutSeconds = 10;
};

ToolPaths toolPaths();
void setToolPaths(const ToolPaths& paths);

inline constexpr const char* toolProtocolVersion = "2";

ToolResult runTool(const QStringList& args);
bool toolReady();
QString toolProblem();
// None on success, else the text to show.
std::optional<QString> installTool();
std::optional<QString> uninstallTool();

// The copy of kestrel that installTool would install (empty when none is found).
std::string bundledToolPath();
