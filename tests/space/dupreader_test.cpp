// DupReader on real files: every queued file comes back in order as its bytes
// (whole, or its first and last mebibyte) and one end, across piece and file
// boundaries, whichever thread read each piece.
#include "space/dup_reader.h"

#include "tests/space/space_fixture.h"
#include "tests/support/files.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace {

constexpr size_t MiB = DupReader::kMebibyte, Piece = DupReader::kPiece;
using Span = DupReader::Span;

struct Taken {
    std::string bytes;
    bool complete = false;
};

// The pieces of the next file, up to and with its end.
Taken takeFile(DupReader& reader) {
    Taken out;
    for (;;) {
        const DupReader::Piece piece = reader.next();
        if (piece.size == 0) {
            out.complete = piece.complete;
            return out;
        }
        EXPECT_LE(piece.size, Piece);
        out.bytes.append(reinterpret_cast<const char*>(piece.data), piece.size);
    }
}

std::string pattern(size_t size, unsigned seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char((i * 131 + i / 4093 + seed) & 0xff);
    return s;
}

void write(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    ::close(fd);
}

std::string pathOf(int fd) {
    char buf[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Short reads, an interruption now and then, and files that end early: "cut" files
// give nothing past their first 3 MiB, as if they had been truncated since opened.
std::atomic<int> calls{0};
ssize_t awkwardRead(int fd, void* buf, size_t count) {
    if (++calls % 5 == 0) {
        errno = EINTR;
        return -1;
    }
    if (pathOf(fd).find("cut") != std::string::npos && ::lseek(fd, 0, SEEK_CUR) >= off_t(3 * MiB)) return 0;
    return ::read(fd, buf, std::min<size_t>(count, 300'001));
}

struct Case {
    const char* name;
    size_t size;  // SIZE_MAX: not a regular file of ours (missing, folder, link)
};

class DupReaderTest : public ::testing::TestWithParam<DupReader::ReadFunction> {};

TEST_P(DupReaderTest, FilesComeBackInOrderWithTheirSpans) {
    TempTree tree;
    const std::vector<Case> cases = {
        {"empty", 0},         {"byte", 1},           {"piece", Piece},       {"piece-and-one", Piece + 1},
        {"two-mib", 2 * MiB}, {"over-two", 2 * MiB + 1}, {"many", 3 * Piece + 12345},
        {"missing", SIZE_MAX}, {"folder", SIZE_MAX},  {"link", SIZE_MAX},     {"cut", 5 * MiB},
    };
    tree.dir("folder");
    tree.symlink(tree.path("byte"), "link");
    std::vector<std::string> contents;
    for (size_t i = 0; i < cases.size(); ++i) {
        contents.push_back(cases[i].size == SIZE_MAX ? std::string() : pattern(cases[i].size, unsigned(i)));
        if (cases[i].size != SIZE_MAX) write(tree.path(cases[i].name), contents.back());
    }

    const std::atomic<bool> cancelled{false};
    DupReader reader(GetParam(), cancelled);
    // Every file twice, whole and by its ends, queued all at once and again one at a time.
    for (Span span : {Span::whole, Span::ends}) {
        for (const auto& c : cases) reader.queue(tree.path(c.name), span);
    }
    for (bool oneByOne : {false, true}) {
        for (Span span : {Span::whole, Span::ends}) {
            for (size_t i = 0; i < cases.size(); ++i) {
                SCOPED_TRACE(std::string(cases[i].name) + (span == Span::whole ? " whole" : " ends"));
                if (oneByOne) reader.queue(tree.path(cases[i].name), span);
                const std::string& all = contents[i];
                std::string expected = all;
                if (span == Span::ends && all.size() > 2 * MiB) expected = all.substr(0, MiB) + all.substr(all.size() - MiB);
                else if (span == Span::ends) expected = all.substr(0, MiB);
                const Taken taken = takeFile(reader);
                const bool regular = cases[i].size != SIZE_MAX;
                const bool cut = std::string(cases[i].name) == "cut" && GetParam() == awkwardRead;
                // Cut short: neither all of it nor its last mebibyte can be read.
                EXPECT_EQ(taken.complete, regular && !cut);
                if (regular && !cut) {
                    EXPECT_TRUE(taken.bytes == expected) << taken.bytes.size() << " bytes";
                }
            }
        }
    }
    // Nothing left: an end at once, never a wait.
    EXPECT_FALSE(reader.next().complete);
}

INSTANTIATE_TEST_SUITE_P(Reads, DupReaderTest, ::testing::Values(&::read, &awkwardRead));

TEST(DupReader, CancelledEndsEveryFileStillToCome) {
    TempTree tree;
    const std::string big = pattern((DupReader::kPieces + 1) * Piece, 7);
    for (const char* name : {"a", "b", "c"}) write(tree.path(name), big);
    std::atomic<bool> cancelled{false};
    DupReader reader(::read, cancelled);
    for (const char* name : {"a", "b", "c"}) reader.queue(tree.path(name), Span::whole);
    DupReader::Piece first = reader.next();
    ASSERT_EQ(first.size, Piece);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data), Piece), big.substr(0, Piece));
    cancelled = true;
    // What was read ahead may still come; then each file ends, none of them complete.
    for (int file = 0; file < 3; ++file) {
        SCOPED_TRACE(file);
        DupReader::Piece piece;
        do piece = reader.next();
        while (piece.size > 0);
        EXPECT_FALSE(piece.complete);
    }
    EXPECT_FALSE(reader.next().complete);
}

TEST(DupReader, DroppedWithFilesQueuedAndPiecesUnread) {
    TempTree tree;
    write(tree.path("a"), pattern(3 * Piece, 1));
    const std::atomic<bool> cancelled{false};
    for (int taken = 0; taken < 3; ++taken) {
        DupReader reader(::read, cancelled);
        for (int i = 0; i < 4; ++i) reader.queue(tree.path("a"), Span::whole);
        for (int i = 0; i < taken; ++i) EXPECT_EQ(reader.next().size, Piece);
    }
    SUCCEED();
}

}  // namespace
