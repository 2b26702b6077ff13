// Writes one key through the device: smc_test_writer KEY HEXBYTES [COUNT]
// (COUNT times, reading the key info first as a writer would). Exit 0 on success.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "smc/smc.h"

int main(int argc, char** argv) {
    if (argc < 3 || std::strlen(argv[1]) != 4) return 2;
    uint8_t bytes[32] = {};
    size_t n = std::strlen(argv[2]) / 2;
    if (n > 32) return 2;
    for (size_t i = 0; i < n; ++i) std::sscanf(argv[2] + 2 * i, "%2hhx", &bytes[i]);
    int count = argc > 3 ? std::atoi(argv[3]) : 1;
    if (smcOpen() != 0) return 3;
    for (int i = 0; i < count; ++i) {
        uint32_t size = 0;
        char type[5];
        if (!smcKeyInfo(argv[1], &size, type) || size != n) return 4;
        SMCParamBlock in, out;
        std::memset(&in, 0, sizeof in);
        in.key = smcFourCC(argv[1]);
        in.command = uint8_t(SMCCommand::writeBytes);
        in.keyInfo.dataSize = uint32_t(n);
        std::memcpy(in.bytes, bytes, n);
        if (!smcCall(&in, &out)) return 5;
    }
    return 0;
}
