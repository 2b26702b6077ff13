/*
 * Runs KeptFile, which is read again and again while its file changes, together with the number
 * and field parsing used on such text. Tree supplies a temporary folder and makes it the SysRoot
 * prefix, so a name such as /proc/stat leads to a file the test controls. That prefix is shared by
 * the whole process: the latest Tree sets it and a Tree's destructor clears it, so the lifetimes
 * of the trees decide which file a name means. The procfs test clears the prefix itself to reach
 * the real kernel file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/kept_file.h"
#include "platform/system/proc_stats.h"
#include "platform/system/sysroot.h"

namespace {

namespace fs = std::filesystem;

// A temporary tree made the SysRoot prefix.
class Tree {
public:
    Tree() {
        // mkdtemp writes the final name into its argument, so this has to be a writable array.
        char tmpl[] = "/tmp/pelorin-kept-XXXXXX";
        root_ = mkdtemp(tmpl);
        SysRoot::setPrefixForTesting(root_);
    }
    ~Tree() {
        SysRoot::setPrefixForTesting("");
        fs::remove_all(root_);
    }
    // Rewrites the file in place (same inode), as the kernel's files change.
    void write(const std::string& path, const std::string& text) const {
        fs::create_directories(fs::path(root_ + path).parent_path());
        // Truncating keeps the inode, so a descriptor that is already open sees the new text.
        std::ofstream(root_ + path, std::ios::trunc) << text;
    }
    // A new file renamed over the old one.
    void replace(const std::string& path, const std::string& text) const {
        write(path + ".new", text);
        // The rename puts a new inode under the name. A descriptor opened earlier still refers to
        // the old file, so a reader has to notice the change to get the new text.
        fs::rename(root_ + path + ".new", root_ + path);
    }
    void remove(const std::string& path) const { fs::remove(root_ + path); }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

std::string text(KeptFile& f) {
    auto t = f.read();
    return t ? std::string(*t) : "<none>";
}

TEST(KeptFile, FollowsTheFileBetweenReads) {
    const std::string big(20000, 'x');  // more than the first buffer
    struct Step {
        const char* what;
        void (*change)(const Tree&);
        std::string expected;
    };
    // The steps build on each other through one KeptFile, so their order matters. Going from 30
    // bytes to 7, for instance, would expose a tail left over from the longer text.
    const Step steps[] = {
        {"first read", [](const Tree& t) { t.write("/proc/stat", "cpu0 1 2 3 4\n"); }, "cpu0 1 2 3 4\n"},
        {"rewritten longer", [](const Tree& t) { t.write("/proc/stat", "cpu0 10 20 30 40\ncpu1 1 1 1 1\n"); },
         "cpu0 10 20 30 40\ncpu1 1 1 1 1\n"},
        {"rewritten shorter", [](const Tree& t) { t.write("/proc/stat", "cpu0 5\n"); }, "cpu0 5\n"},
        {"replaced by rename", [](const Tree& t) { t.replace("/proc/stat", "renamed\n"); }, "renamed\n"},
        {"removed", [](const Tree& t) { t.remove("/proc/stat"); }, "<none>"},
        {"back again", [](const Tree& t) { t.write("/proc/stat", "again\n"); }, "again\n"},
        {"grown past the buffer", [](const Tree& t) { t.write("/proc/stat", std::string(20000, 'x')); }, big},
        {"emptied", [](const Tree& t) { t.write("/proc/stat", ""); }, ""},
    };
    Tree tree;
    KeptFile file("/proc/stat");
    for (const auto& step : steps) {
        step.change(tree);
        EXPECT_EQ(text(file), step.expected) << step.what;
        // The second read has no change before it, so it shows that reading starts at the
        // beginning again and not where the last read ended.
        EXPECT_EQ(text(file), step.expected) << step.what << ", read twice";
    }
}

TEST(KeptFile, LimitLinesAndPrefixSwitch) {
    {
        Tree tree;
        tree.write("/sys/x/flags", "  0x1003 \nsecond\n");
        KeptFile limited("/sys/x/flags", 4);
        // The limit counts raw bytes: the two leading blanks use up half of the four.
        EXPECT_EQ(text(limited), "  0x");
        KeptFile flags("/sys/x/flags");
        // readLine stops at the first newline and drops the blanks around the text.
        EXPECT_EQ(flags.readLine(), "0x1003");
        EXPECT_EQ(readInteger(flags, 16), 0x1003);
        tree.write("/sys/x/flags", "0x1002\n");
        EXPECT_EQ(readInteger(flags, 16), 0x1002);

        // The same name under another prefix is another file.
        Tree other;
        // Constructing the second tree has already switched the prefix, so the same KeptFile must
        // now open this tree's file.
        other.write("/sys/x/flags", "7\n");
        EXPECT_EQ(readInteger(flags, 16), 7);
    }
    // Both trees are gone here and the prefix is empty, so the name is looked up in the real root.
    KeptFile missing("/no/such/file");
    EXPECT_EQ(missing.read(), std::nullopt);
}

// The kernel makes procfs text afresh on every read from offset 0: this
// process's read count grows between two reads of the same descriptor.
TEST(KeptFile, ProcfsTextIsMadeAfresh) {
    SysRoot::setPrefixForTesting("");
    KeptFile io("/proc/self/io");
    auto rchar = [&]() -> std::optional<uint64_t> {
        auto t = io.read();
        if (!t) return std::nullopt;
        auto at = t->find("rchar:");
        if (at == std::string_view::npos) return std::nullopt;
        // Six is the length of "rchar:". From "rchar: 123" and its newline, the part taken is "
        // 123", and FieldReader skips the blank.
        FieldReader f(t->substr(at + 6, t->find('\n', at) - at - 6));
        return parseU64(f.next());
    };
    auto before = rchar();
    if (!before) GTEST_SKIP() << "no /proc/self/io here";
    char buf[4096];
    int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::read(fd, buf, sizeof buf), ssize_t(sizeof buf));
    ::close(fd);
    auto after = rchar();
    ASSERT_TRUE(after);
    // The 4096 bytes read in between count towards rchar. Reading the io file adds to it as well,
    // hence at least and not exactly.
    EXPECT_GE(*after, *before + sizeof buf);
}

TEST(FieldReader, FieldsOneAtATime) {
    FieldReader f("  cpu0 \t12  34\t");
    EXPECT_EQ(f.next(), "cpu0");
    // skip(1) passes over "12". Once the text is used up, next gives an empty field and skip
    // reports false.
    EXPECT_TRUE(f.skip(1));
    EXPECT_EQ(f.next(), "34");
    EXPECT_EQ(f.next(), "");
    EXPECT_FALSE(f.skip(1));
    struct Case {
        const char* text;
        int base;
        std::optional<int64_t> value;
    };
    // The whole text must be a number that fits: "12a" fails on its last letter and twenty nines
    // exceed 64 bits. Base 0 takes the base from the prefix, so "0x10" is 16.
    for (const Case& c : {Case{"0x1003", 16, 0x1003}, Case{"1003", 16, 0x1003}, Case{"-5", 10, -5},
                          Case{"0x10", 0, 16}, Case{"12a", 10, std::nullopt}, Case{"", 10, std::nullopt},
                          Case{"99999999999999999999", 10, std::nullopt}})
        EXPECT_EQ(SysRoot::parseInt(c.text, c.base), c.value) << c.text;
}

}  // namespace
