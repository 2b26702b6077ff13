#pragma once
// The process-wide SMC and HID devices of a sensors test: a key table and a HID
// list in a temporary folder, named in PELORIN_SMC and PELORIN_HID before the
// first open. Both are reread when they change, so a test rewrites them to
// change what the sensors say.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/files.h"

class SensorDevices {
public:
    static SensorDevices& instance() {
        static SensorDevices devices;
        return devices;
    }

    // The fixture key table with some lines replaced ("KEY" -> whole line, or ""
    // to drop the key).
    void setKeys(const std::map<std::string, std::string>& changes = {}) {
        std::istringstream in(fixture("sensors-smc/keys.txt"));
        std::string out, line;
        while (std::getline(in, line)) {
            auto it = changes.find(line.substr(0, 4));
            if (line.size() > 4 && line[4] == ' ' && it != changes.end()) {
                if (!it->second.empty()) out += it->second + "\n";
                continue;
            }
            out += line + "\n";
        }
        replace(dir_ + "/keys.txt", out);
    }

    // The fixture HID list with some values replaced (product -> value).
    void setHid(const std::map<std::string, std::string>& values = {}) {
        std::istringstream in(fixture("sensors-hid/services.txt"));
        std::string out, line;
        while (std::getline(in, line)) {
            for (const auto& [product, value] : values)
                if (line.rfind("\"" + product + "\" ", 0) == 0) line = "\"" + product + "\" " + value;
            out += line + "\n";
        }
        replace(dir_ + "/services.txt", out);
    }

private:
    SensorDevices() {
        char tmpl[] = "/tmp/pelorin-sensors-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setKeys();
        setHid();
        setenv("PELORIN_SMC", ("file:" + dir_ + "/keys.txt").c_str(), 1);
        setenv("PELORIN_HID", ("file:" + dir_ + "/services.txt").c_str(), 1);
    }
    ~SensorDevices() { std::filesystem::remove_all(dir_); }

    static std::string fixture(const std::string& name) {
        return testsupport::readFile(std::string(PELORIN_FIXTURES) + "/" + name);
    }
    // Whole-file replacement, so the change is seen however fast it follows.
    static void replace(const std::string& path, const std::string& text) {
        std::ofstream(path + ".new", std::ios::trunc) << text;
        std::filesystem::rename(path + ".new", path);
    }

    std::string dir_;
};

// A key line of the table format with a 4-byte float value.
inline std::string floatKey(const std::string& key, float value) {
    unsigned char b[4];
    std::memcpy(b, &value, 4);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
    return key + " \"flt \" 4 " + hex;
}
