#include "tool/commands.h"

#include <time.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "smc/smc.h"
#include "tool/smc_write.h"

namespace {

constexpr int kAddressableFans = 10;

// "FNum" truncated toward zero; 0 when unreadable.
int fanCount() {
    double v = 0;
    if (!smcReadNumber("FNum", &v) || !std::isfinite(v)) return 0;
    return int(std::trunc(std::clamp(v, double(INT_MIN), double(INT_MAX))));
}

double readFanValue(int fan, const char* suffix) {
    char key[5];
    double v = -1;
    if (fanKey(fan, suffix, key)) smcReadNumber(key, &v);
    return v;
}

void sleepTenthOfSecond() {
    timespec t{0, 100'000'000};
    while (nanosleep(&t, &t) != 0) {
    }
}

// Mode 1, read back until it reads exactly 1 (at most 30 tries, 100 ms apart).
bool forceMode(const char* modeKey) {
    for (int attempt = 0; attempt < 30; ++attempt) {
        smcWriteNumber(modeKey, 1);
        double v = 0;
        if (smcReadNumber(modeKey, &v) && v == 1) return true;
        sleepTenthOfSecond();
    }
    return false;
}

}  // namespace

int runStatus() {
    const int count = fanCount();
    std::printf("fans=%d\n", count);
    for (int i = 0; i < std::min(count, kAddressableFans); ++i) {
        double mode = -1;
        char modeKey[5];
        if (fanModeKey(i, modeKey)) smcReadNumber(modeKey, &mode);
        std::printf("fan%d ac=%.0f min=%.0f max=%.0f target=%.0f mode=%.0f\n", i, readFanValue(i, "Ac"),
                    readFanValue(i, "Mn"), readFanValue(i, "Mx"), readFanValue(i, "Tg"), mode);
    }
    return 0;
}

namespace {

// Mode 0 for every fan that has a mode key, then "Ftst" = 0. A fan counts as
// returned when the write took or it reads automatic anyway (a fan whose mode
// cannot be written, but is not forced); a fan without a mode key cannot be
// forced at all, so it is under automatic control already.
int handBack(int count) {
    int done = 0;
    for (int i = 0; i < std::min(count, kAddressableFans); ++i) {
        char modeKey[5];
        if (!fanModeKey(i, modeKey)) {
            ++done;
            continue;
        }
        double mode = -1;
        if (smcWriteNumber(modeKey, 0) || (smcReadNumber(modeKey, &mode) && mode == 0)) ++done;
    }
    smcWriteNumber("Ftst", 0);
    std::printf("auto ok=%d/%d\n", done, count);
    return done;
}

}  // namespace

int runMax() {
    const int count = fanCount();
    if (count <= 0) {
        std::fputs("sysfs 裡找不到可控制的風扇\n", stderr);
        return 2;
    }
    smcWriteNumber("Ftst", 1);
    int done = 0;
    for (int i = 0; i < std::min(count, kAddressableFans); ++i) {
        char modeKey[5];
        if (!fanModeKey(i, modeKey)) continue;
        const bool forced = forceMode(modeKey);
        char maxKey[5], targetKey[5];
        fanKey(i, "Mx", maxKey);
        fanKey(i, "Tg", targetKey);
        uint32_t size = 0;
        char type[5];
        if (!smcKeyInfo(maxKey, &size, type)) {
            // No maximum speed known: the forced mode runs the fan at full duty,
            // the most its driver offers.
            if (forced) ++done;
            continue;
        }
        double max = 0;
        // A fan counts only when its mode took and its target was written.
        if (smcReadNumber(maxKey, &max) && max > 0 && smcWriteNumber(targetKey, max) && forced) ++done;
    }
    std::printf("max ok=%d/%d\n", done, count);
    if (done == count) return 0;
    // Not every fan is at maximum: none stays forced, so what the status says
    // is what the fans do.
    handBack(count);
    return 3;
}

int runAuto() {
    const int count = fanCount();
    return handBack(count) == count ? 0 : 3;
}

int runCharge(bool pause) {
    const int method = smcChargeMethod();
    const uint8_t state = pause ? 1 : 0;
    bool written = false;
    if (method == 1) {
        written = smcWriteBytes("CH0C", &state, 1);
    } else if (method == 2) {
        const uint8_t bytes[4] = {state, 0, 0, 0};
        written = smcWriteBytes("CHTE", bytes, 4);
    } else {
        std::fputs("這台電腦沒有可用的充電控制\n", stderr);
        return 6;
    }
    const int inhibited = smcChargeInhibited();
    std::printf("charge method=%d %s ok=%d inhibited=%d\n", method, pause ? "pause" : "resume", written ? 1 : 0,
                inhibited);
    return written && inhibited == state ? 0 : 3;
}

int runChargeStatus() {
    std::printf("method=%d inhibited=%d\n", smcChargeMethod(), smcChargeInhibited());
    return 0;
}
