#pragma once
// Dates of the disk-space analysis: whole seconds since 1970-01-01 UTC.
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

using SpaceDate = std::chrono::sys_seconds;

inline SpaceDate spaceDate(int64_t secondsSinceEpoch) { return SpaceDate(std::chrono::seconds(secondsSinceEpoch)); }

// An optional SpaceDate in the room of the date alone: a scan holds one per node, and
// hundreds of thousands of nodes. Reads like std::optional<SpaceDate> and converts to it.
class NodeDate {
public:
    NodeDate() = default;
    NodeDate(std::nullopt_t) {}
    NodeDate(SpaceDate d) : seconds_(d.time_since_epoch().count()) {}
    NodeDate(const std::optional<SpaceDate>& d) : seconds_(d ? d->time_since_epoch().count() : none) {}

    bool has_value() const { return seconds_ != none; }
    explicit operator bool() const { return has_value(); }
    // Only when present, as with std::optional.
    SpaceDate operator*() const { return spaceDate(seconds_); }
    operator std::optional<SpaceDate>() const {
        return has_value() ? std::optional<SpaceDate>(**this) : std::nullopt;
    }
    friend bool operator==(const NodeDate&, const NodeDate&) = default;

private:
    // No file system stores a time this far back.
    static constexpr int64_t none = std::numeric_limits<int64_t>::min();
    int64_t seconds_ = none;
};
