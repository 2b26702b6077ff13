#pragma once
// Real fixture trees in a temporary folder, removed afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "space/space_scanner.h"

#include <cstdlib>
#include <string>
#include <functional>
#include <vector>

class TempTree {
public:
    // In TMPDIR (else /tmp), or in `base` when given.
    explicit TempTree(std::string base = {}) {
        const char* t = std::getenv("TMPDIR");
        if (base.empty()) base = t && *t ? t : "/tmp";
        std::string tmpl = base + "/pelorin-space-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        root_ = ::mkdtemp(buf.data());
        ::chmod(root_.c_str(), 0755);
    }
    ~TempTree() { remove(); }
    void remove() const {
        // Folders made unreadable by a test must be opened up again to be removed.
        ::nftw(root_.c_str(), [](const char* p, const struct stat*, int type, FTW*) {
            if (type == FTW_DNR || type == FTW_D) ::chmod(p, 0755);
            return 0;
        }, 16, FTW_PHYS);
        ::nftw(root_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 16,
               FTW_DEPTH | FTW_PHYS);
    }
    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

    void dir(const std::string& rel, mode_t mode = 0755) const {
        ::mkdir(path(rel).c_str(), 0755);
        ::chmod(path(rel).c_str(), mode);
    }
    // A file with `written` real bytes, stretched to `logical` (sparse past the written part).
    void file(const std::string& rel, size_t written, size_t logical = 0, int64_t mtime = -1) const {
        int fd = ::open(path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string data(written, 'x');
        if (written) (void)!::write(fd, data.data(), data.size());
        if (logical > written) (void)!::ftruncate(fd, off_t(logical));
        ::close(fd);
        if (mtime >= 0) setMtime(rel, mtime);
    }
    // A file of `bytes` reserved on disk without writing them (fallocate): bytes on disk
    // rounded up to whole blocks, at no cost of writing.
    void alloc(const std::string& rel, size_t bytes, int64_t mtime = -1) const {
        int fd = ::open(path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (bytes) (void)::posix_fallocate(fd, 0, off_t(bytes));
        ::close(fd);
        if (mtime >= 0) setMtime(rel, mtime);
    }
    void setMtime(const std::string& rel, int64_t mtime) const {
        struct timespec ts[2] = {{mtime, 0}, {mtime, 0}};
        ::utimensat(AT_FDCWD, path(rel).c_str(), ts, AT_SYMLINK_NOFOLLOW);
    }
    void hardlink(const std::string& from, const std::string& to) const { ::link(path(from).c_str(), path(to).c_str()); }
    void symlink(const std::string& target, const std::string& rel) const { (void)!::symlink(target.c_str(), path(rel).c_str()); }

private:
    std::string root_;
};

// Runs fn in a child process and returns its exit status (fn's return value).
// A plain fork of this process can hang: the scan threads of earlier tests may hold a lock
// (the allocator's, the task scheduler's) at that moment, and the child inherits it held.
// So the child is a fresh run of the current test (gtest's "threadsafe" death-test style),
// which builds its own tree, runs fn in a fork of itself while still single-threaded, and
// removes that tree again once fn is done (fn may have given up the rights to).
inline int inChild(const TempTree& tree, const std::function<int()>& fn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int status = -1;
    EXPECT_EXIT(
        {
            pid_t pid = ::fork();
            if (pid == 0) ::_exit(fn());
            int inner = 0;
            ::waitpid(pid, &inner, 0);
            tree.remove();
            ::_exit(WIFEXITED(inner) ? WEXITSTATUS(inner) : 100);
        },
        [&](int s) {
            status = s;
            return true;
        },
        "");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}
constexpr int skipStatus = 77;

// In a child: become an ordinary user (nobody) when root, so permissions apply.
inline bool dropPrivileges() {
    if (::geteuid() != 0) return true;
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// A scan of the folder `rel` of the tree as a volume of its own (not the start-up one),
// with the scanner gone once it returns, as in the app.
inline VolumeScanPtr scanOther(const TempTree& t, const std::string& rel, uint64_t total = 0, uint64_t free = 0,
                               int depth = 6) {
    SpaceScanner s(linuxProfile(t.path("home")));
    s.parallelDepth = depth;
    SpaceVolume v;
    v.id = t.path(rel);
    v.name = "Vol";
    v.total = total;
    v.free = free;
    return s.scanVolume(v);
}
