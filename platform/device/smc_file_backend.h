#pragma once
// The file: backend: a key table shared by the app, the tool and tests. Calls take
// a flock on "<path>.lock" (shared to read, exclusive to write); a write replaces
// the table atomically. A table the process cannot write is opened read-only.
#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/device/smc_backend.h"
#include "platform/device/smc_key_table.h"

namespace smcdev {

class FileBackend final : public Backend {
public:
    // None when the table cannot be read or does not parse.
    static std::unique_ptr<FileBackend> open(const std::string& path);
    ~FileBackend() override;

    Reply keyInfo(uint32_t key, uint32_t& size, uint32_t& type) override;
    Reply read(uint32_t key, uint32_t size, uint8_t* bytes) override;
    Reply write(uint32_t key, uint32_t size, const uint8_t* bytes) override;
    Reply keyAtIndex(uint32_t index, uint32_t& key) override;

private:
    struct Stamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    class Lock;

    explicit FileBackend(std::string path) : path_(std::move(path)) {}
    bool reload();  // re-reads the table when the file changed; false when it is unusable
    bool store();   // writes the table to a sibling and renames it over the file

    std::string path_;
    int lockFd_ = -1;
    bool writable_ = false;
    Stamp stamp_;
    KeyTable table_;
};

}  // namespace smcdev
