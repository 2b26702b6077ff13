#pragma once
// A /proc or /sys file read again every tick through one descriptor kept open:
// pread from offset 0 into a buffer that lives as long as the file, so a tick
// costs the kernel's work and nothing else. procfs and sysfs regenerate the
// text on every read from offset 0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class KeptFile {
public:
    // `absolute` starts with '/'; it is looked up under the SysRoot prefix.
    // `oneRecord`: the kernel writes the whole text as one record
    // (/proc/<pid>/stat), so a short read is the end and no second read is
    // made to find it (procfs would produce the text again for it).
    explicit KeptFile(std::string absolute, size_t limit = 4 << 20, bool oneRecord = false);
    ~KeptFile();
    KeptFile(KeptFile&& other) noexcept;
    KeptFile& operator=(KeptFile&& other) noexcept;
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    // The whole text (at most `limit` bytes), valid until the next read; none
    // when the file cannot be opened or read. A descriptor whose read fails
    // (a sysfs node of a device that went away) is dropped, and the next read
    // opens the name afresh.
    std::optional<std::string_view> read();
    // The first line without the newline and surrounding blanks.
    std::optional<std::string_view> readLine();

    const std::string& absolute() const { return absolute_; }

private:
    bool open();
    void close();

    std::string absolute_;
    size_t limit_;
    int fd_ = -1;
    // Not procfs or sysfs (a fixture tree): such a file can be replaced or
    // removed under its name, which an open descriptor would never see.
    bool plainFile_ = false;
    // A sysfs attribute comes whole from one read: a short read is the end.
    bool sysfs_ = false;
    bool oneRecord_ = false;
    uint64_t generation_ = 0;
    std::string buf_;
};

// The text without surrounding blanks and line ends.
std::string_view trimmed(std::string_view text);

// A /sys folder whose listing is compared with the previous one through a
// descriptor kept open: cheaper than listing it by name, for folders whose
// entries come and go rarely (graphics cards).
class KeptFolder {
public:
    explicit KeptFolder(std::string absolute) : absolute_(std::move(absolute)) {}
    ~KeptFolder();
    KeptFolder(const KeptFolder&) = delete;
    KeptFolder& operator=(const KeptFolder&) = delete;

    // True on the first call and whenever the entries changed since the last
    // call (a folder that cannot be opened has none).
    bool changed();

private:
    void close();

    std::string absolute_;
    int fd_ = -1;
    bool plainFolder_ = false;
    bool first_ = true;
    uint64_t generation_ = 0;
    std::string last_, listing_;
};
