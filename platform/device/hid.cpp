/*
 * Serves temperatures from a fixture list or from sysfs, whichever the first successful
 * createClient picks. Callers then list the services and pass an id, which is a position in that
 * list, to copyTemperature. Until createClient succeeds the source stays none, and both calls
 * return nothing. One mutex guards the shared state, file reads included.
 */
#include "platform/device/hid.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>

#include "platform/device/hid_file_list.h"
#include "platform/device/hid_sysfs.h"

namespace hid {
namespace {

enum class Source { none, file, sysfs };

struct State {
    std::mutex mutex;
    bool created = false;
    Source source = Source::none;
    std::string path;
    std::vector<SysfsSensor> sysfs;
};

State& state() {
    static State s;
    return s;
}

std::optional<std::vector<ListedService>> readList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte over the parser's limit: a larger file fills the buffer and is refused, rather than
    // being parsed as a cut-off list.
    std::string text(256 * 1024 + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    return parseServiceList(text);
}

}  // namespace

bool createClient() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.created) return true;
    const char* env = secure_getenv("PELORIN_HID");
    std::string_view choice = env ? env : "sysfs";
    if (choice == "sysfs") {
        s.source = Source::sysfs;
    } else if (choice.starts_with("file:") && choice.size() > 5) {
        s.source = Source::file;
        s.path = std::string(choice.substr(5));
    } else {
        // Reached for "none", a bare "file:" or an unknown value. Nothing is latched, so a later
        // call reads the variable again.
        return false;
    }
    s.created = true;
    return true;
}

std::vector<Service> copyServices() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<Service> out;
    if (s.source == Source::file) {
        auto list = readList(s.path);
        if (!list) return out;
        for (size_t i = 0; i < list->size(); ++i) out.push_back({int(i), (*list)[i].product});
    } else if (s.source == Source::sysfs) {
        // Replaces the list that copyTemperature indexes: earlier ids may now mean another sensor,
        // and before the first call no sysfs id works.
        s.sysfs = findSysfsSensors();
        for (size_t i = 0; i < s.sysfs.size(); ++i) out.push_back({int(i), s.sysfs[i].product});
    }
    return out;
}

std::optional<double> copyTemperature(int id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (id < 0) return std::nullopt;
    if (s.source == Source::file) {
        // Reread each time, so a test or demo can change a reading while running.
        auto list = readList(s.path);
        if (!list || size_t(id) >= list->size()) return std::nullopt;
        return (*list)[size_t(id)].value;
    }
    if (s.source == Source::sysfs && size_t(id) < s.sysfs.size()) return readSysfsSensor(s.sysfs[size_t(id)]);
    return std::nullopt;
}

}  // namespace hid
