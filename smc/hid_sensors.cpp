// The HID temperature sensors the SMC does not expose: set up once per process,
// then one event per kept sensor and reading.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/device/hid.h"
#include "smc/smc.h"

namespace {

constexpr int kMaxSensors = 64;

struct Sensor {
    int service = 0;
    char name[64] = {};
    double value = 0;
};

// -1 until setUp has run, then the number of filled slots in gSensors.
int gKept = -1;
Sensor gSensors[kMaxSensors];
// Bounds the two accessors below: before the first hidReadTemperatures they answer with an empty
// name and 0.
int gReadings = 0;

// Only the haystack is lowercased, so the needle must be given in lower case.
bool containsNoCase(const char* haystack, std::string_view needle) {
    std::string_view h = haystack;
    if (needle.size() > h.size()) return false;
    for (size_t i = 0; i + needle.size() <= h.size(); ++i) {
        size_t j = 0;
        while (j < needle.size() && std::tolower((unsigned char)h[i + j]) == needle[j]) ++j;
        if (j == needle.size()) return true;
    }
    return false;
}

// UTF-8 into the 64-byte buffer; a longer name is cut at a character boundary.
void copyName(const std::string& product, char (&out)[64]) {
    std::memset(out, 0, sizeof out);
    // At most 63 bytes are copied, so the last zero from the memset always ends the name. If the
    // first byte left out continues a character, the cut moves back to where that character
    // starts.
    size_t n = std::min(product.size(), sizeof out - 1);
    if (n < product.size())
        while (n > 0 && (static_cast<unsigned char>(product[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, product.data(), n);
}

void setUp() {
    // Set before anything can fail, so a failed client creation is not tried again and later
    // readings report no sensors.
    gKept = 0;
    if (!hid::createClient()) return;
    for (const hid::Service& service : hid::copyServices()) {
        if (gKept >= kMaxSensors) break;
        if (!service.product) continue;
        // The name goes into the next free slot before it is tested; if it is rejected, gKept
        // stays and the slot is reused.
        Sensor& s = gSensors[gKept];
        copyName(*service.product, s.name);
        if (containsNoCase(s.name, "nand") || containsNoCase(s.name, "tdie") || containsNoCase(s.name, "battery")) {
            s.service = service.id;
            ++gKept;
        }
    }
}

}  // namespace

int hidReadTemperatures(void) {
    if (gKept == -1) setUp();
    gReadings = 0;
    for (int i = 0; i < gKept; ++i) {
        double v = hid::copyTemperature(gSensors[i].service).value_or(0);
        // A missing or implausible reading becomes 0 but still counts, so an index keeps naming
        // the same sensor from one reading to the next.
        gSensors[i].value = v > 0 && v < 150 ? v : 0;
        ++gReadings;
    }
    return gReadings;
}

const char* hidTemperatureName(int i) {
    if (i < 0 || i >= gReadings) return "";
    return gSensors[i].name;
}

double hidTemperatureValue(int i) {
    if (i < 0 || i >= gReadings) return 0;
    return gSensors[i].value;
}
