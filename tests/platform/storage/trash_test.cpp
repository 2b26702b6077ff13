// Move to Trash on the home trash's file system: real files in a temporary home.
#include "platform/storage/trash.h"
#include "trash_test_support.h"

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <regex>
#include <thread>

using namespace trashtest;

namespace {

using TrashTest = TrashEnv;

// The .trashinfo of a moved item, checked line by line.
void expectInfo(const std::string& infoPath, const std::string& encodedPath) {
    // The pattern has to match the whole text, so an extra, missing or reordered line fails. The
    // dot does not match a newline, so the captured path is confined to one line.
    const std::string info = readFile(infoPath);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m,
                                 std::regex("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n")))
        << info;
    // The path is compared in its encoded form, so callers pass percent-encoded text wherever a
    // byte needs it.
    EXPECT_EQ(m[1].str(), encodedPath);
}

TEST_F(TrashTest, FileMovesWithItsInfo) {
    const std::string file = work + "/report.txt";
    writeFile(file, "contents");
    auto r = Trash::moveToTrash(file);
    ASSERT_TRUE(r.ok()) << *r.error;
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(r.trashedPath, trash + "/files/report.txt");
    EXPECT_EQ(readFile(r.trashedPath), "contents");
    EXPECT_EQ(r.infoPath, trash + "/info/report.txt.trashinfo");
    // This path holds only bytes that encoding leaves alone, so the plain path doubles as the
    // expected encoded one.
    expectInfo(r.infoPath, file);
}

TEST_F(TrashTest, FolderMovesWhole) {
    const std::string dir = work + "/Old Projects";
    std::filesystem::create_directories(dir + "/inner");
    writeFile(dir + "/inner/a.bin", "a");
    auto r = Trash::moveToTrash(dir + "/");  // a trailing slash names the folder itself
    ASSERT_TRUE(r.ok()) << *r.error;
    EXPECT_FALSE(exists(dir));
    // In files/ the folder keeps its blank as it is; only the Path line carries it as %20, and
    // without the trailing slash that was passed in.
    EXPECT_EQ(readFile(trash + "/files/Old Projects/inner/a.bin"), "a");
    expectInfo(r.infoPath, work + "/Old%20Projects");
}

TEST_F(TrashTest, NameBytesMoveExactlyAndArePercentEncoded) {
    // The name mixes a byte that is not valid UTF-8, a blank, a percent sign, a hash and a
    // newline. The blank after \xFF also ends the hex escape, which would otherwise take in a
    // following hex digit.
    const std::string name = std::string("caf\xFF 100%#\n.mov");
    const std::string file = work + "/" + name;
    writeFile(file, "x");
    auto r = Trash::moveToTrash(file);
    ASSERT_TRUE(r.ok()) << *r.error;
    EXPECT_EQ(entries(trash + "/files"), std::set<std::string>{name});
    // Encoding works byte by byte: FF, 20, 25, 23 and 0A each become a percent sign and two
    // digits. An unencoded newline would split the Path line and fail the match in expectInfo.
    expectInfo(r.infoPath, work + "/caf%FF%20100%25%23%0A.mov");
}

TEST_F(TrashTest, CollisionTakesAnotherName) {
    std::filesystem::create_directories(work + "/a");
    std::filesystem::create_directories(work + "/b");
    std::filesystem::create_directories(work + "/c");
    // Each file holds its folder's name, so a trashed copy can be traced to its source by content.
    for (const char* d : {"/a", "/b", "/c"}) writeFile(work + d + "/clip.mp4", d);
    // A stray entry in files/ without its info must not be replaced either.
    std::filesystem::create_directories(trash + "/files");
    writeFile(trash + "/files/clip.2.mp4", "stray");

    auto first = Trash::moveToTrash(work + "/a/clip.mp4");
    auto second = Trash::moveToTrash(work + "/b/clip.mp4");
    auto third = Trash::moveToTrash(work + "/c/clip.mp4");
    ASSERT_TRUE(first.ok() && second.ok() && third.ok());
    EXPECT_EQ(first.trashedPath, trash + "/files/clip.mp4");
    // The plain name went to the first item and clip.2.mp4 is occupied by the stray, so the second
    // item gets number 3 and the third number 4.
    EXPECT_EQ(second.trashedPath, trash + "/files/clip.3.mp4");
    EXPECT_EQ(third.trashedPath, trash + "/files/clip.4.mp4");
    EXPECT_EQ(readFile(trash + "/files/clip.2.mp4"), "stray");
    EXPECT_EQ(readFile(second.trashedPath), "/b");
    expectInfo(second.infoPath, work + "/b/clip.mp4");
    // The exact set also shows that trying clip.2.mp4 left no info file behind for that name.
    EXPECT_EQ(entries(trash + "/info"),
              (std::set<std::string>{"clip.mp4.trashinfo", "clip.3.mp4.trashinfo", "clip.4.mp4.trashinfo"}));
}

TEST_F(TrashTest, VanishedItemIsReportedAndNothingIsTouched) {
    std::filesystem::create_directories(trash + "/files");
    std::filesystem::create_directories(trash + "/info");
    writeFile(work + "/other.txt", "stays");
    auto r = Trash::moveToTrash(work + "/gone.txt");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.error, "no longer exists");
    EXPECT_TRUE(entries(trash + "/files").empty());
    // A .trashinfo written ahead of the move must be gone again after a failure, or the trash
    // would list an item it does not hold.
    EXPECT_TRUE(entries(trash + "/info").empty());
    EXPECT_EQ(readFile(work + "/other.txt"), "stays");
}

TEST_F(TrashTest, RefusedItemsStayWhereTheyAre) {
    writeFile(work + "/target.txt", "t");
    ASSERT_EQ(::symlink("target.txt", (work + "/link").c_str()), 0);
    // A FIFO exists and can be renamed, but it is neither a regular file nor a folder, which is
    // the case the second row needs.
    ASSERT_EQ(::mkfifo((work + "/pipe").c_str(), 0600), 0);
    std::filesystem::create_directories(trash + "/files/kept");
    struct Case {
        std::string path;
        std::string error;
    };
    // The expected text pins down which check answers. For example, work + "/.." leads to the
    // protected home folder, yet the error is about its last component not being a name.
    const Case cases[] = {
        {work + "/link", "is a symbolic link"},
        {work + "/pipe", "not a file or folder"},
        {"/", "is a protected folder"},
        {"/usr", "is a protected folder"},
        {"/proc", "is a protected folder"},
        {home, "is a protected folder"},
        {root, "is a protected folder"},  // an ancestor of the home folder
        {trash, "is a protected folder"},
        {trash + "/files/kept", "is a protected folder"},
        {"relative/path", "not an absolute path"},
        {work + "/..", "not a file or folder name"},
    };
    for (const auto& c : cases) {
        auto r = Trash::moveToTrash(c.path);
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(*r.error, c.error) << c.path;
    }
    // exists uses lstat, so this looks at the link itself and not at its target.
    EXPECT_TRUE(exists(work + "/link"));
    EXPECT_TRUE(exists(work + "/pipe"));
    EXPECT_TRUE(exists(trash + "/files/kept"));
    EXPECT_EQ(readFile(work + "/target.txt"), "t");
}

// Another user may swap a folder of theirs for a link to one of ours while we move
// an item out of it: whatever moves, its .trashinfo names where it really lay.
TEST_F(TrashTest, FolderSwappedForALinkIsNeverMisrecorded) {
    // The path /a/f is the one handed to moveToTrash. While the names are swapped, /a is the link,
    // so the same path reaches victim/f instead of the decoy's file.
    const std::string victim = work + "/victim", decoy = work + "/a", link = work + "/b";
    std::filesystem::create_directories(victim);
    std::filesystem::create_directories(decoy);
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    // The descriptor stays with the real decoy folder whichever of the two names it has at the
    // moment, so refilling it does not race with the swapper.
    const int decoyFd = ::open(decoy.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(decoyFd, 0);
    // The content names the folder that the file belongs to. The victim folder is not renamed, so
    // a plain path is enough there; the decoy's file goes through the descriptor.
    auto putBack = [&](const std::string& content) {
        if (content == "victim") return writeFile(victim + "/f", content);
        const int fd = ::openat(decoyFd, "f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
        ::close(fd);
    };
    putBack("victim");
    putBack("decoy");

    std::atomic<bool> stop{false};
    // RENAME_EXCHANGE swaps both names in one atomic step, so neither name is absent in between.
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, decoy.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    });
    int moved = 0, misrecorded = 0;
    for (int i = 0; i < 3000; ++i) {
        auto r = Trash::moveToTrash(decoy + "/f");
        // A move may fail because of the swapping; only successful moves are judged.
        if (!r.ok()) continue;
        ++moved;
        const std::string content = readFile(r.trashedPath);
        // The content tells where the file really lay. A file holding "victim" must be recorded as
        // victim/f, although the path passed in was a/f.
        const std::string origin = content == "victim" ? victim + "/f" : decoy + "/f";
        if (readFile(r.infoPath).find("\nPath=" + origin + "\n") == std::string::npos) ++misrecorded;
        ::unlink(r.trashedPath.c_str());
        ::unlink(r.infoPath.c_str());
        // Only the file that moved is written again, so both folders hold an f before the next
        // round.
        putBack(content);
    }
    // The flag must be set before the join, because the swapper loops until it sees it.
    stop = true;
    swapper.join();
    ::close(decoyFd);
    // Without at least one successful move, the count of zero below would prove nothing.
    EXPECT_GT(moved, 0);
    EXPECT_EQ(misrecorded, 0);
}

TEST(TrashEncoding, KeepsUnreservedBytesAndSlashes) {
    EXPECT_EQ(Trash::encodePath("/a-b_c.d~e!f*g'h(i)j/K9"), "/a-b_c.d~e!f*g'h(i)j/K9");
    // Bytes are encoded singly, so the two UTF-8 bytes of one letter become %C3%A9, while the
    // slashes between components remain.
    EXPECT_EQ(Trash::encodePath("/x y/%/\xC3\xA9/?#"), "/x%20y/%25/%C3%A9/%3F%23");
}

}  // namespace
