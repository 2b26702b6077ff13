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

    // A record with a new id.
    static BigFile make(std::string name, std::string path, uint64_t size, std::optional<SpaceDate> date) {
        return BigFile{newRecordId(), std::move(name), std::move(path), size, date};
    }
};
