#pragma once
// A large file (or package) found by a scan: a value, identified by `id`.
#include "space/space_date.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>

// A fresh random identifier; cheap enough to make per record on scan threads.
QUuid newRecordId();

struct BigFile {
    QUuid id;
    std::string name;  // directory-entry name (bytes)
    std::string path;  // absolute path (bytes)
    uint64_t size = 0;
    std::optional<SpaceDate> date;
    // The regular file the scan saw at the path (0: unknown): a move to the Trash moves
    // only that file, never one put in its place since.
    uint64_t device = 0;
    uint64_t inode = 0;

    // A record with a new id.
    static BigFile make(std::string name, std::string path, uint64_t size, std::optional<SpaceDate> date) {
        return BigFile{newRecordId(), std::move(name), std::move(path), size, date};
    }
};
