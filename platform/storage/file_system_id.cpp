/*
 * Names a btrfs file system by the UUID the kernel reports for it, so descriptors in two
 * subvolumes, whose device numbers differ, still give equal text.
 */
#include "platform/storage/file_system_id.h"

#include <linux/btrfs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

std::optional<std::string> sharedFileSystemId(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0 || fs.f_type != BTRFS_SUPER_MAGIC) return std::nullopt;
    // Asks nothing privileged: any reader of the file system may call it.
    btrfs_ioctl_fs_info_args info{};
    if (::ioctl(fd, BTRFS_IOC_FS_INFO, &info) != 0) return std::nullopt;
    static const char hex[] = "0123456789abcdef";
    std::string id = "btrfs:";
    // High half first: 0x0a becomes "0a".
    for (unsigned char b : info.fsid) {
        id.push_back(hex[b >> 4]);
        id.push_back(hex[b & 15]);
    }
    return id;
}
