#pragma once
// Whether the mount table may have changed since the last look, without
// reading it: the kernel flags a kept /proc/self/mountinfo descriptor (POLLPRI)
// after every mount and unmount, and mount(8) replaces /run/mount/utab when it
// records user options. A table that is a plain file (a fixture tree) cannot
// say, so it always counts as changed.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

class MountTableWatch {
public:
    MountTableWatch() = default;
    ~MountTableWatch();
    MountTableWatch(const MountTableWatch&) = delete;
    MountTableWatch& operator=(const MountTableWatch&) = delete;

    // True on the first call and whenever the table or the user options may
    // have changed since the previous call.
    bool changed();

private:
    struct FileStamp {
        bool exists = false;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        bool operator==(const FileStamp& o) const {
            return exists == o.exists && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
                   modified.tv_nsec == o.modified.tv_nsec;
        }
    };
    void close();

    int fd_ = -1;
    bool pollable_ = false;
    uint64_t generation_ = 0;
    std::string utabPath_;
    FileStamp utab_;
};
