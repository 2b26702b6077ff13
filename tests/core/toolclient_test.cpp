/*
 * Runs the tool client against real files in a temporary root: shell scripts stand in for the tool
 * and for pkexec, and the built kestrel is used where the content of the installed file matters. A
 * ToolSandbox, or a FakePrompt that holds one, has to exist before the client is called, because
 * the client finds its files through process-wide tool paths. A test that changes a path or
 * timeout calls apply() before the next client call, and the sandbox puts the former paths back
 * when it ends. Tests that depend on file ownership are skipped when not run as root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/kestrel_digest.h"
#include "core/l10n.h"
#include "core/tool_client.h"
#include "core/tool_scripts.h"
#include "tool_test_support.h"

namespace {

using namespace toolsupport;

// Setuid files under `root`: what a refused install must not leave.
std::vector<std::string> setuidFilesUnder(const std::string& root) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        struct stat st;
        // lstat looks at the entry itself, so a link that points to a setuid file elsewhere is not
        // counted as one left under root.
        if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_ISUID)) found.push_back(e.path());
    }
    return found;
}

const std::string builtTool = readFile(KESTREL_PATH);

TEST(ToolClient, RunWithoutToolIsAClientFailure) {
    ToolSandbox box;
    const ToolResult r = runTool({"version"});
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, QString::fromUtf8("尚未安裝控制元件"));
    EXPECT_FALSE(toolReady());
    EXPECT_EQ(toolProblem(), QString::fromUtf8("沒有安裝控制元件"));
    // The current path is still empty here; a file at the old path alone is enough to change the
    // problem text.
    writeFile(box.paths.oldToolPath, "#!/bin/sh\n", 04755);
    EXPECT_EQ(toolProblem(), QString::fromUtf8("只有舊位置的控制元件（改 Bundle ID 前裝的）"));
}

TEST(ToolClient, RunReadsStatusAndBothStreamsUntrimmed) {
    ToolSandbox box;
    // The leading space and the final newline are there to be kept: trimming either stream would
    // break the comparisons below. The mode has no setuid bit, so running the tool does not depend
    // on it.
    box.installFake("#!/bin/sh\nprintf ' o:%s\\n' \"$1\"; printf 'e\\n' >&2; exit 3\n", 0755);
    const ToolResult r = runTool({"status"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, " o:status\n");
    EXPECT_EQ(r.err, "e\n");
    // Octal 377 is the byte 0xFF, which cannot occur in UTF-8. The whole output then reads as
    // empty, and the valid "ok" before it is dropped too.
    box.installFake("#!/bin/sh\nprintf 'ok\\377\\n'\n", 0755);
    EXPECT_EQ(runTool({"status"}).out, QString());
}

TEST(ToolClient, HungToolIsKilledAtTheTimeout) {
    ToolSandbox box;
    // The sandbox constructor has already handed over the paths with their default timeouts, so
    // the shorter ones count only after apply(). Both are 0.3, so the error text holds that figure
    // whichever limit a command word falls under.
    box.paths.otherTimeoutSeconds = 0.3;
    box.paths.fanTimeoutSeconds = 0.3;
    box.apply();
    // The sleep is a child of the shell and inherits its output streams. Killing the shell alone
    // would leave a process that holds them open for a minute.
    box.installFake("#!/bin/sh\nsleep 60 & wait\n", 0755);
    for (const char* word : {"version", "max"}) {
        const ToolResult r = runTool({word});
        EXPECT_EQ(r.status, -1) << word;
        EXPECT_TRUE(r.err.contains("0.3")) << r.err.toStdString();
    }
}

// The readiness matrix on real files.
TEST(ToolClient, Readiness) {
    if (!isRoot()) GTEST_SKIP() << "needs root to give files to root and to others";
    struct Case {
        const char* name;
        std::string script;
        mode_t mode;
        uid_t owner;
        bool ready;
        std::string problem;  // empty: not checked
    } cases[] = {
        {"answers 2", "#!/bin/sh\necho 2\n", 04755, 0, true, ""},
        {"status not examined", "#!/bin/sh\necho 2; exit 4\n", 04755, 0, true, ""},
        {"not root-owned", "#!/bin/sh\necho 2\n", 04755, 65534, false, "控制元件擁有者不是 root（uid 65534）"},
        {"no setuid bit", "#!/bin/sh\ntouch \"$0.ran\"; echo 2\n", 0755, 0, false, "控制元件沒有 setuid 權限"},
        {"other version", "#!/bin/sh\necho 2.0\n", 04755, 0, false, "控制元件版本「2.0」，需要「2」（代碼 0 ）"},
        {"version on stderr", "#!/bin/sh\necho 2 >&2; exit 1\n", 04755, 0, false, "控制元件版本「」，需要「2」（代碼 1 2）"},
    };
    // The version answer is compared as text, so "2.0" is refused although it is numerically 2.
    // The exit status does not decide readiness: "echo 2; exit 4" is ready. It appears in the
    // problem text, as in "代碼 1 2", where 1 is the status and 2 came from stderr.
    for (const auto& c : cases) {
        ToolSandbox box;
        box.installFake(c.script, c.mode);
        // A change of owner can clear the setuid bit, so the mode is set again after it. In the
        // other order the case with the foreign owner could lose its bit and test the wrong
        // condition.
        ASSERT_EQ(::chown(box.paths.toolPath.c_str(), c.owner, 0), 0);
        ::chmod(box.paths.toolPath.c_str(), c.mode);
        EXPECT_EQ(toolReady(), c.ready) << c.name;
        if (!c.problem.empty()) {
            EXPECT_EQ(toolProblem().toStdString(), c.problem) << c.name;
        }
        // The problem is found from the file's status alone; the tool is not run.
        EXPECT_FALSE(exists(box.paths.toolPath + ".ran")) << c.name;
    }
}

TEST(ToolClient, InstallFromAnAwkwardPathLandsARootSetuidCopy) {
    if (!isRoot()) GTEST_SKIP() << "installs a root-owned setuid file";
    ToolSandbox box;
    // Quotes, a backslash, spaces and two forms of command substitution in one path. If a shell
    // parsed the path as code, the touch would leave a file named pwned, which is looked for below
    // in the working folder and in the root.
    box.paths.bundledTool = box.root + "/we\"ird \\ dir 'q' $(touch pwned)/kes`id` trel";
    box.apply();
    const std::string& tool = builtTool;
    writeFile(box.paths.bundledTool, tool, 0755);
    writeFile(box.paths.oldToolPath, "old", 04755);

    EXPECT_EQ(installTool(), std::nullopt);
    struct stat st;
    ASSERT_EQ(::lstat(box.paths.toolPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    // The mask drops the file type bits and keeps setuid, setgid and sticky, so a stray extra bit
    // would fail as well.
    EXPECT_EQ(st.st_mode & 07777, 04755u);
    EXPECT_EQ(readFile(box.paths.toolPath), tool);
    EXPECT_FALSE(exists(box.paths.oldToolPath));
    EXPECT_FALSE(exists("pwned"));
    EXPECT_FALSE(exists(box.root + "/pwned"));
    // Nothing of the temporary copy is left beside it.
    EXPECT_EQ(QDir(QString::fromStdString(box.installDir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
    EXPECT_TRUE(toolReady());

    // Installing again replaces it in place.
    EXPECT_EQ(installTool(), std::nullopt);
    EXPECT_TRUE(toolReady());

    // The install above removed the old file, so it is planted again to show that uninstalling
    // does not touch it.
    writeFile(box.paths.oldToolPath, "old", 0755);
    EXPECT_EQ(uninstallTool(), std::nullopt);
    EXPECT_FALSE(exists(box.paths.toolPath));
    EXPECT_TRUE(exists(box.paths.oldToolPath));  // removal leaves the old path alone
    EXPECT_EQ(runTool({"version"}).err, QString::fromUtf8("尚未安裝控制元件"));
}

TEST(ToolClient, InstallRefusesAFolderOthersControl) {
    if (!isRoot()) GTEST_SKIP() << "needs root to give folders to others";
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
    } cases[] = {{"owned by another user", 65534, 0755}, {"writable by others", 0, 0777}, {"group-writable", 0, 0775}};
    for (const auto& c : cases) {
        ToolSandbox box;
        writeFile(box.paths.bundledTool, builtTool, 0755);
        // The parent gets the wrong owner or mode, while the install folder itself does not exist
        // yet. A check of the install folder alone would have nothing to examine.
        const std::string parent = box.root + "/libexec";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(parent)));
        ASSERT_EQ(::chown(parent.c_str(), c.owner, 0), 0);
        ASSERT_EQ(::chmod(parent.c_str(), c.mode), 0);
        const auto error = installTool();
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(*error, L10n::text("切換失敗") + QString::fromUtf8("：安裝資料夾不屬於 root 或別人可寫入")) << c.name;
        // Refused before anything was made.
        EXPECT_FALSE(exists(box.installDir)) << c.name;
        EXPECT_TRUE(setuidFilesUnder(box.root).empty()) << c.name;
    }
}

// Only the kestrel built with this app becomes setuid root: links, other files and
// other programs are refused, and nothing is left behind.
TEST(ToolClient, InstallRefusesASourceThatIsNotTheBuiltTool) {
    if (!isRoot()) GTEST_SKIP() << "installs root-owned files";
    const QString notRegular = L10n::text("切換失敗") + QString::fromUtf8("：要安裝的控制元件不是一般檔案");
    const QString mismatch = L10n::text("切換失敗") + QString::fromUtf8("：") + L10n::text("控制元件不符");
    struct Case {
        const char* name;
        std::function<void(const ToolSandbox&)> plant;
        QString error;
    } cases[] = {
        {"link to a root-only file",
         [](const ToolSandbox& box) {
             writeFile(box.root + "/secret", "root only\n", 0600);
             // The link is made directly, without writeFile, so its folder has to be created
             // first.
             std::filesystem::create_directories(box.root + "/bundle");
             std::filesystem::create_symlink(box.root + "/secret", box.paths.bundledTool);
         },
         notRegular},
        {"link to the built tool",
         [](const ToolSandbox& box) {
             std::filesystem::create_directories(box.root + "/bundle");
             // The bytes behind this link are the right ones, so the refusal can come only from
             // its being a link.
             std::filesystem::create_symlink(KESTREL_PATH, box.paths.bundledTool);
         },
         notRegular},
        {"a folder", [](const ToolSandbox& box) { std::filesystem::create_directories(box.paths.bundledTool); },
         notRegular},
        {"another program", [](const ToolSandbox& box) { writeFile(box.paths.bundledTool, readFile("/bin/true"), 0755); },
         mismatch},
        {"the built tool with a byte more",
         [](const ToolSandbox& box) { writeFile(box.paths.bundledTool, builtTool + '\0', 0755); }, mismatch},
    };
    for (const auto& c : cases) {
        ToolSandbox box;
        c.plant(box);
        // An empty optional never equals a string, so an install that unexpectedly succeeds fails
        // here too.
        EXPECT_EQ(installTool(), c.error) << c.name;
        EXPECT_TRUE(setuidFilesUnder(box.root).empty()) << c.name;
        EXPECT_FALSE(exists(box.root + "/libexec")) << c.name;
    }
}

// pkexec is replaced by a fake that records its arguments and answers as told.
struct FakePrompt {
    // Declared before argsFile, whose initializer reads box.root; members are initialized in
    // declaration order.
    ToolSandbox box;
    std::string argsFile = box.root + "/prompt-args";
    explicit FakePrompt(int status) {
        box.paths.admin.pkexec = box.root + "/fake-pkexec";
        // Without this a test run as root could skip the prompt, and the fake would record
        // nothing.
        box.paths.admin.directWhenRoot = false;
        box.apply();
        // Each argument is followed by a NUL byte, which an argument cannot contain, so spaces and
        // line breaks inside the install script do not blur where one ends.
        writeFile(box.paths.admin.pkexec,
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + argsFile + "'\nexit " +
                      std::to_string(status) + "\n",
                  0755);
        // The bundled file must exist, or the install ends with the "not found" text before it
        // reaches the prompt.
        writeFile(box.paths.bundledTool, "#!/bin/sh\necho 2\n", 0755);
    }
};

TEST(ToolClient, CancelledPromptGivesTheCancelText) {
    // pkexec exits with 126 when the user dismisses the dialog.
    FakePrompt prompt(126);
    EXPECT_EQ(installTool(), L10n::text("已取消授權"));
    EXPECT_EQ(uninstallTool(), L10n::text("已取消授權"));
}

TEST(ToolClient, PathsReachThePromptAsArguments) {
    FakePrompt prompt(0);
    EXPECT_EQ(installTool(), std::nullopt);
    // The NULs are added as characters because a "\0" literal would append nothing. After -c and
    // the script, "pelorin-admin" becomes $0, so the source, target, old path and digest arrive as
    // $1 to $4.
    const std::string expected = std::string("/bin/sh") + '\0' + "-c" + '\0' + toolInstallScript + '\0' +
                                 "pelorin-admin" + '\0' + prompt.box.paths.bundledTool + '\0' +
                                 prompt.box.paths.toolPath + '\0' + prompt.box.paths.oldToolPath + '\0' +
                                 kestrelSha256 + '\0';
    EXPECT_EQ(readFile(prompt.argsFile), expected);
}

TEST(ToolClient, InstallThatCannotRunIsAFailure) {
    {
        // The block ends this prompt and restores its paths before the next sandbox saves the
        // current ones.
        FakePrompt prompt(127);
        const auto error = installTool();
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->startsWith(L10n::text("切換失敗")));
    }
    ToolSandbox box;
    // Here the prompt program cannot be started at all, which has to count as a failure for both
    // install and uninstall.
    box.paths.admin.pkexec = box.root + "/no-such-pkexec";
    box.paths.admin.directWhenRoot = false;
    box.apply();
    writeFile(box.paths.bundledTool, "#!/bin/sh\n", 0755);
    EXPECT_TRUE(installTool().has_value());
    EXPECT_TRUE(uninstallTool().has_value());
    box.paths.bundledTool = box.root + "/missing/kestrel";
    box.apply();
    EXPECT_EQ(installTool(), QString::fromUtf8("App 內找不到 kestrel，請重新編譯"));
}

}  // namespace

namespace {

// A sanitizer runtime reads its options from the environment; such a build must never
// become setuid root at the real install path.
TEST(ToolClient, SanitizerBuildNeverInstallsAtTheRealPath) {
#ifndef PELORIN_SANITIZED
    GTEST_SKIP() << "normal build";
#else
    FakePrompt prompt(0);
    // Only the target is the real path. The prompt is still the fake, which answers 0 without
    // installing anything, so a missing refusal would show up as a success and a recorded argument
    // file.
    prompt.box.paths.toolPath = ToolPaths{}.toolPath;
    prompt.box.apply();
    EXPECT_EQ(installTool(), QString::fromUtf8("檢查用的建置不能安裝控制元件"));
    EXPECT_FALSE(std::filesystem::exists(prompt.argsFile));  // no prompt was shown
#endif
}

}  // namespace
