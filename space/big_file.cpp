#include "space/big_file.h"

#include <QByteArray>

#include <random>

QUuid newRecordId() {
    // SplitMix64, seeded once per thread from the system's entropy: one system call per
    // thread, not per record, and a few instructions per number.
    thread_local uint64_t state = [] {
        std::random_device rd;
        return (uint64_t(rd()) << 32) ^ rd();
    }();
    auto next = [] {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    uint64_t hi = next(), lo = next();
    hi = (hi & ~0xF000ull) | 0x4000ull;                       // version 4
    lo = (lo & ~(0xC0ull << 56)) | (0x80ull << 56);            // RFC 4122 variant
    return QUuid(uint(hi >> 32), ushort(hi >> 16), ushort(hi), uchar(lo >> 56), uchar(lo >> 48), uchar(lo >> 40),
                 uchar(lo >> 32), uchar(lo >> 24), uchar(lo >> 16), uchar(lo >> 8), uchar(lo));
}
