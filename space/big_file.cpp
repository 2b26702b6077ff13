#include "space/big_file.h"

#include <QByteArray>

#include <random>

QUuid newRecordId() {
    // Seeded once per thread from the system's entropy: one system call per thread, not per record.
    thread_local std::mt19937_64 gen([] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }());
    uint64_t hi = gen(), lo = gen();
    hi = (hi & ~0xF000ull) | 0x4000ull;                       // version 4
    lo = (lo & ~(0xC0ull << 56)) | (0x80ull << 56);            // RFC 4122 variant
    return QUuid(uint(hi >> 32), ushort(hi >> 16), ushort(hi), uchar(lo >> 56), uchar(lo >> 48), uchar(lo >> 40),
                 uchar(lo >> 32), uchar(lo >> 24), uchar(lo >> 16), uchar(lo >> 8), uchar(lo));
}
