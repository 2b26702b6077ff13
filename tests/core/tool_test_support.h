#pragma once
// Fake tools and a temporary install folder for the tool client and fan tests.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/tool_client.h"
#include "tests/support/files.h"

namespace toolsupport {

inline bool isRoot() { return ::geteuid() == 0; }

inline void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    QDir().mkpath(QString::fromStdString(path.substr(0, path.find_last_of('/'))));
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(text.data(), static_cast<qint64>(text.size()));
    f.close();
    ::chmod(path.c_str(), mode);
}

using testsupport::readFile;

inline bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A temporary root for the install folder; tool paths point into it and are
// put back when it goes.
struct ToolSandbox {
    QTemporaryDir dir;
    ToolPaths saved = toolPaths();
    std::string root = dir.path().toStdString();
    std::string installDir = root + "/libexec/pelorin";
    ToolPaths paths;

    ToolSandbox() {
        paths.toolPath = installDir + "/com.tamsel.pelorin.kestrel";
        paths.oldToolPath = installDir + "/com.dorvan.pelorin.kestrel";
        paths.bundledTool = root + "/bundle/kestrel";
        setToolPaths(paths);
    }
    ~ToolSandbox() { setToolPaths(saved); }
    void apply() { setToolPaths(paths); }

    // Installs `script` as the tool: root-owned, setuid unless told otherwise.
    void installFake(const std::string& script, mode_t mode = 04755) {
        writeFile(paths.toolPath, script, 0755);
        ::chown(paths.toolPath.c_str(), 0, 0);
        ::chmod(paths.toolPath.c_str(), mode);
    }
};

}  // namespace toolsupport
