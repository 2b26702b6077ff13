#pragma once
// What a source of SMC keys answers; smcdev turns these into records.
#include <cstdint>

namespace smcdev {

struct Reply {
    int32_t kernel = 0;  // kSuccess, or a kernel status that fails the whole call
    uint8_t result = 0;  // the driver's verdict when the call went through
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual Reply keyInfo(uint32_t key, uint32_t& size, uint32_t& type) = 0;
    // `size` is the size the caller claims; `bytes` gets 32 bytes on success.
    virtual Reply read(uint32_t key, uint32_t size, uint8_t* bytes) = 0;
    virtual Reply write(uint32_t key, uint32_t size, const uint8_t* bytes) = 0;
    virtual Reply keyAtIndex(uint32_t index, uint32_t& key) = 0;
};

}  // namespace smcdev
