/*
 * Runs the installed tool as a child process, turns the outcome into a status and texts, and
 * installs or removes it through administrator scripts. Paths and time limits sit in one
 * process-wide record behind a mutex; callers work on copies, so the lock is not held while a
 * process runs. toolReady decides whether the tool may be used, and toolProblem repeats its checks
 * to put the failure into words.
 */
#include "core/tool_client.h"

#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "core/kestrel_digest.h"
#include "core/l10n.h"
#include "core/tool_scripts.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/spawn.h"

namespace {

std::mutex pathsMutex;
// Both accessors hold pathsMutex while they use this reference, and a new caller must do the same.
ToolPaths& storedPaths() {
    static ToolPaths paths;
    return paths;
}

// Bytes that are not valid UTF-8 give an empty text.
QString strictUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result becomes a QString, so the error flag can be asked only
    // afterwards.
    QString text = decoder(QByteArray::fromStdString(bytes));
    return decoder.hasError() ? QString() : text;
}

bool fileExists(const std::string& path) {
    struct stat st;
    // stat follows links, so a dangling link counts as missing, while a folder counts as existing.
    return ::stat(path.c_str(), &st) == 0;
}

// What the prompt or the script said, or its status when it said nothing.
QString adminError(const AdminResult& r) {
    const QString said = QString::fromUtf8(r.err).trimmed();
    return said.isEmpty() ? QString::fromUtf8("代碼 %1").arg(r.exitStatus) : said;
}

}  // namespace

ToolPaths toolPaths() {
    std::lock_guard lock(pathsMutex);
    return storedPaths();
}

void setToolPaths(const ToolPaths& paths) {
    std::lock_guard lock(pathsMutex);
    storedPaths() = paths;
}

std::string bundledToolPath() {
    const ToolPaths paths = toolPaths();
    // A configured copy is final: when it is missing the answer is empty, without a search beside
    // the app.
    if (!paths.bundledTool.empty()) return fileExists(paths.bundledTool) ? paths.bundledTool : std::string();
    const std::string dir = Paths::programFolder();
    if (dir.empty()) return {};
    // Beside the app when installed, in the tool's own folder in a build tree.
    for (const char* rel : {"/kestrel", "/../libexec/pelorin/kestrel", "/../tool/kestrel"})
        if (fileExists(dir + rel)) return dir + rel;
    return {};
}

ToolResult runTool(const QStringList& args) {
    const ToolPaths paths = toolPaths();
    // Checked before the launch so that a missing tool gets its own message.
    if (!fileExists(paths.toolPath)) return {-1, QString(), QString::fromUtf8("尚未安裝控制元件")};
    std::vector<std::string> argv;
    for (const QString& a : args) argv.push_back(a.toStdString());
    SpawnOptions options;
    // Only a lone "max" or "auto" gets the long limit; with a further argument the short one
    // applies.
    const bool fanWord = args.size() == 1 && (args[0] == "max" || args[0] == "auto");
    options.timeoutSeconds = fanWord ? paths.fanTimeoutSeconds : paths.otherTimeoutSeconds;
    options.maxOutput = 1 << 20;
    const SpawnResult r = spawnRun(paths.toolPath, argv, options);
    if (!r.launched) return {-1, QString(), QString::fromUtf8(r.launchError)};
    // Asked before the signal, because a run killed at its limit may also carry one and would then
    // get the wrong message. Both cases keep the output received so far.
    if (r.timedOut)
        return {-1, strictUtf8(r.out),
                QString::fromUtf8("控制元件沒有在 %1 秒內結束，已停止").arg(QString::number(options.timeoutSeconds))};
    if (r.signal != 0) return {-1, strictUtf8(r.out), QString::fromUtf8("控制元件被訊號 %1 結束").arg(r.signal)};
    return {r.exitStatus, strictUtf8(r.out), strictUtf8(r.err)};
}

bool toolReady() {
    const ToolPaths paths = toolPaths();
    struct stat st;
    // The file checks come before the run, so a file that is not root's or lacks the setuid bit is
    // not started from here.
    if (::stat(paths.toolPath.c_str(), &st) != 0) return false;
    if (st.st_uid != 0) return false;
    if (!(st.st_mode & S_ISUID)) return false;
    // Trimming lets "2" with a line break match. A tool that could not be launched gives empty
    // text and so is not ready.
    return runTool({"version"}).out.trimmed() == QLatin1String(toolProtocolVersion);
}

// Meant for after toolReady has said no: the checks follow the same order and the first failure is
// named, but the last return reports the version even when it matches.
QString toolProblem() {
    const ToolPaths paths = toolPaths();
    struct stat st;
    if (::stat(paths.toolPath.c_str(), &st) != 0)
        return fileExists(paths.oldToolPath) ? QString::fromUtf8("只有舊位置的控制元件（改 Bundle ID 前裝的）")
                                             : QString::fromUtf8("沒有安裝控制元件");
    if (st.st_uid != 0) return QString::fromUtf8("控制元件擁有者不是 root（uid %1）").arg(st.st_uid);
    if (!(st.st_mode & S_ISUID)) return QString::fromUtf8("控制元件沒有 setuid 權限");
    const ToolResult r = runTool({"version"});
    return QString::fromUtf8("控制元件版本「") + r.out.trimmed() + QString::fromUtf8("」，需要「") +
           QLatin1String(toolProtocolVersion) + QString::fromUtf8("」（代碼 ") + QString::number(r.status) + ' ' +
           r.err.trimmed() + QString::fromUtf8("）");
}

std::optional<QString> installTool() {
    const std::string source = bundledToolPath();
    if (source.empty()) return QString::fromUtf8("App 內找不到 kestrel，請重新編譯");
    const ToolPaths paths = toolPaths();
#ifdef PELORIN_SANITIZED
    // A sanitizer runtime obeys its environment (log paths and more): never setuid root.
    if (paths.toolPath == ToolPaths{}.toolPath) return QString::fromUtf8("檢查用的建置不能安裝控制元件");
#endif
    const AdminResult r =
        paths.admin.run(toolInstallScript, {source, paths.toolPath, paths.oldToolPath, kestrelSha256});
    if (r.ok()) return std::nullopt;
    // Declining the prompt returns early, so it is not worded as a failure.
    if (r.cancelled) return L10n::text("已取消授權");
    // The mismatch status has its own wording; other failures show what the script said, or the
    // exit status if it was silent.
    const QString reason =
        r.exitStatus == toolInstallMismatchStatus ? L10n::text("控制元件不符") : adminError(r);
    return L10n::text("切換失敗") + QString::fromUtf8("：") + reason;
}

std::optional<QString> uninstallTool() {
    const ToolPaths paths = toolPaths();
    // Only the current path is passed, so a copy at oldToolPath stays and toolProblem will then
    // mention it.
    const AdminResult r = paths.admin.run(toolRemoveScript, {paths.toolPath});
    if (r.ok()) return std::nullopt;
    if (r.cancelled) return L10n::text("已取消授權");
    return adminError(r);
}
