#pragma once
// Unmounting and ejecting a mounted volume. When UDisks2 answers on the system
// bus and knows the mount, it unmounts the file system and then powers off (or
// ejects) the drive; otherwise umount(8) unmounts it, which works for root and
// for fstab mounts marked "user". Blocking: never call it on the main thread.
#include <string>

class VolumeEject {
public:
    virtual ~VolumeEject() = default;
    // Unmounts the volume mounted at `mountPath` (its bytes) and ejects its
    // drive where it can. False when the system refused: busy, not allowed,
    // not mounted, or no way to ask.
    virtual bool unmountAndEject(const std::string& mountPath) = 0;

    // The system's: UDisks2, else umount.
    static VolumeEject& system();
};

class SystemVolumeEject final : public VolumeEject {
public:
    static constexpr const char* kUmount = "/usr/bin/umount";

    // `umountProgram`: the umount to fall back on (tests give a recording one).
    explicit SystemVolumeEject(std::string umountProgram = kUmount);
    bool unmountAndEject(const std::string& mountPath) override;

    // The two ways on their own. `viaUDisks` answers none when UDisks2 cannot
    // be asked about the path (no bus, no service, no object for the mount).
    enum class Outcome { ejected, refused, notHandled };
    Outcome viaUDisks(const std::string& mountPath) const;
    bool viaUmount(const std::string& mountPath) const;

private:
    std::string umount_;
};
