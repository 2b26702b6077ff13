/*
 * Combines three signs of change: a descriptor just opened (first call or new sysroot generation),
 * a different utab stamp, and the kernel's flag on the kept descriptor.
 */
#include "platform/storage/mount_watch.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/system/sysroot.h"

MountTableWatch::~MountTableWatch() { close(); }

void MountTableWatch::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool MountTableWatch::changed() {
    bool changed = false;
    if (fd_ < 0 || generation_ != SysRoot::generation()) {
        close();
        generation_ = SysRoot::generation();
        utabPath_ = SysRoot::path("/run/mount/utab");
        // Opening arms the flag: only changes after this moment raise it.
        fd_ = ::open(SysRoot::path("/proc/self/mountinfo").c_str(), O_RDONLY | O_CLOEXEC);
        struct statfs fs {};
        pollable_ = fd_ >= 0 && ::fstatfs(fd_, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
        changed = true;
    }
    struct stat st {};
    // A missing utab keeps the default stamp, so its appearing and its vanishing both count.
    FileStamp utab;
    if (::stat(utabPath_.c_str(), &st) == 0) utab = {true, st.st_ino, st.st_size, st.st_mtim};
    if (!(utab == utab_)) {
        utab_ = utab;
        changed = true;
    }
    if (!pollable_) return true;
    pollfd p{fd_, POLLPRI, 0};
    // Runs even when `changed` is already true: the poll takes the flag, which would otherwise
    // report the same change again next time.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR))) changed = true;
    return changed;
}
