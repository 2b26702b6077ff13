/*
 * Presents the temperature sensors, fans and charge control found by a hardware scan as a list of
 * four-character keys. The list is built once; find() then turns a code into an HwKey, whose kind
 * and index tell readValue and writeValue which attribute to use, and values are read afresh on
 * every call. The first write locks the save folder and keeps it for the life of the object.
 * Forcing a fan or holding the charge saves the original setting there first, and the way back
 * restores it and then drops the save.
 */
#include "platform/device/smc_hw_backend.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/device/hw_inventory.h"
#include "platform/device/hw_saves.h"
#include "platform/device/hw_sysfs.h"
#include "platform/device/smc_param_block.h"
#include "platform/device/smcdev.h"
#include "platform/system/sysroot.h"

namespace smcdev {
namespace {

enum class Kind { keyCount, cpuTemp, gpuTemp, batteryTemp, fanCount, fanAc, fanMn, fanMx, fanTg, fanMd, fanTest, chte, ch0c };

// Kinds that occur once carry index 0, which is then not used.
struct HwKey {
    uint32_t code;
    uint32_t type;
    uint32_t size;
    Kind kind;
    size_t index;  // into the inventory's list of that kind
};

constexpr uint8_t kResultBadArgument = 0x89;
constexpr size_t kMaxTempKeys = 100;

// A two-letter prefix and two digits: a four-character key.
static_assert(kMaxTempKeys <= 100);
// 7 with "Tp" gives "Tp07". From 100 on the digits would wrap and repeat a key, hence the cap on
// the callers' loops.
std::string keyName(const char* prefix, size_t n) {
    std::string key(prefix);
    key += static_cast<char>('0' + n / 10 % 10);
    key += static_cast<char>('0' + n % 10);
    return key;
}

// Floats go out in the machine's own byte order, unlike the integers and sp78 values, which put
// the high byte first.
void putFloat(double v, uint8_t* bytes) {
    float f = float(v);
    std::memcpy(bytes, &f, 4);
}

// The whole string has to be a number from 0 to 100000: "", "12a", "-1" and " 5" all give none.
std::optional<int> smallInt(const std::string& s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < 0 || v > 100000) return std::nullopt;
    return v;
}

class Hw final : public Backend {
public:
    // The keys hold positions in the inventory's lists, so inv_ must stay unchanged once they are
    // built.
    explicit Hw(HwInventory inv) : inv_(std::move(inv)) { buildKeys(); }
    bool empty() const { return inv_.empty(); }

    Reply keyInfo(uint32_t key, uint32_t& size, uint32_t& type) override {
        const HwKey* k = find(key);
        if (!k) return {kSuccess, kResultKeyNotFound};
        size = k->size;
        type = k->type;
        return {};
    }

    Reply read(uint32_t key, uint32_t size, uint8_t* bytes) override {
        const HwKey* k = find(key);
        if (!k) return {kSuccess, kResultKeyNotFound};
        if (size != k->size) return {kSuccess, kResultKeySizeMismatch};
        // Narrow values rely on this for their remaining bytes, and the fan test key for its
        // entire answer, 0.
        std::memset(bytes, 0, 32);
        return readValue(*k, bytes) ? Reply{} : Reply{kSuccess, kResultNotReadable};
    }

    Reply write(uint32_t key, uint32_t size, const uint8_t* bytes) override {
        // Only the tool, as root, changes the machine.
        if (::geteuid() != 0) return {kNotPrivileged, 0};
        const HwKey* k = find(key);
        if (!k) return {kSuccess, kResultKeyNotFound};
        if (size != k->size) return {kSuccess, kResultKeySizeMismatch};
        // A writer holds the save folder locked from its first write until it is
        // closed: the tool's whole command.
        // Once the wait for the lock ran out, the rest of the command fails at once.
        if (busy_) return {kBusy, 0};
        // A timeout sticks through busy_, while any other failure leaves saves_ empty and is tried
        // again on the next write.
        if (!saves_) saves_ = hwsys::SaveFolder::openLocked(&busy_);
        if (busy_) return {kBusy, 0};
        // Without the folder no original could be kept, so every key is refused, even those that
        // save nothing.
        if (!saves_) return {kSuccess, kResultNotWritable};
        return {kSuccess, writeValue(*k, bytes, *saves_)};
    }

    Reply keyAtIndex(uint32_t index, uint32_t& key) override {
        if (index >= keys_.size()) return {kSuccess, kResultIndexRange};
        key = keys_[index].code;
        return {};
    }

private:
    void add(const std::string& name, const char* type, uint32_t size, Kind kind, size_t index = 0) {
        keys_.push_back({smcFourCC(name.c_str()), smcFourCC(type), size, kind, index});
    }

    // A key is added only when the attributes behind it were found. readValue and writeValue
    // depend on that: they use the battery, the charge control and the fan paths without testing
    // them again. A fan without a minimum, for instance, simply has no "Mn" key.
    void buildKeys() {
        for (size_t i = 0; i < std::min(inv_.cpu.size(), kMaxTempKeys); ++i) add(keyName("Tp", i), "sp78", 2, Kind::cpuTemp, i);
        for (size_t i = 0; i < std::min(inv_.gpu.size(), kMaxTempKeys); ++i) add(keyName("Tg", i), "sp78", 2, Kind::gpuTemp, i);
        if (inv_.battery) add("TB0T", "sp78", 2, Kind::batteryTemp);
        if (!inv_.fans.empty()) add("FNum", "ui8 ", 1, Kind::fanCount);
        for (size_t i = 0; i < inv_.fans.size(); ++i) {
            const HwFan& f = inv_.fans[i];
            const std::string p = "F" + std::to_string(i);
            add(p + "Ac", "flt ", 4, Kind::fanAc, i);
            if (!f.min.empty()) add(p + "Mn", "flt ", 4, Kind::fanMn, i);
            if (f.hasMax()) add(p + "Mx", "flt ", 4, Kind::fanMx, i);
            // The target speed is either an attribute of its own or worked out from the duty,
            // which takes a known maximum.
            if (!f.target.empty() || (!f.pwm.empty() && f.hasMax())) add(p + "Tg", "flt ", 4, Kind::fanTg, i);
            // Forcing means manual control at full duty: a fan needs its duty attribute.
            if (!f.enable.empty() && !f.pwm.empty()) add(p + "Md", "ui8 ", 1, Kind::fanMd, i);
        }
        if (!inv_.fans.empty()) add("Ftst", "ui8 ", 1, Kind::fanTest);
        // The charge control is of one kind, so at most one of these two keys exists.
        if (inv_.charge && inv_.charge->kind == HwCharge::Kind::behaviour) add("CHTE", "ui32", 4, Kind::chte);
        if (inv_.charge && inv_.charge->kind == HwCharge::Kind::threshold) add("CH0C", "ui8 ", 1, Kind::ch0c);
    }

    // The pointer stays valid because keys_ does not change after construction.
    const HwKey* find(uint32_t code) const {
        if (code == smcFourCC("#KEY")) return &countKey_;
        for (const HwKey& k : keys_)
            if (k.code == code) return &k;
        return nullptr;
    }

    // A maximum attribute that fails to read gives none; confMax stands in only when there is no
    // such attribute.
    std::optional<double> fanMax(const HwFan& f) const {
        if (!f.max.empty()) {
            auto v = SysRoot::readInt(f.max);
            return v ? std::optional<double>(double(*v)) : std::nullopt;
        }
        return f.confMax;
    }

    static std::optional<double> temperature(const HwTemperature& t) {
        auto v = SysRoot::readInt(t.path);
        if (!v) return std::nullopt;
        return double(*v) * t.scale;
    }

    // Signed fixed point with 8 fraction bits, high byte first: 45.5 becomes 11648, stored as 0x2D
    // 0x80, and -1 becomes 0xFF 0x00. Clamping comes before rounding, so the result always fits 16
    // bits.
    static bool putSp78(std::optional<double> v, uint8_t* bytes) {
        if (!v) return false;
        const long raw = std::lround(std::clamp(*v * 256, -32768.0, 32767.0));
        bytes[0] = uint8_t(uint16_t(raw) >> 8);
        bytes[1] = uint8_t(raw);
        return true;
    }

    static bool putRpm(const std::string& path, uint8_t* bytes) {
        auto v = SysRoot::readInt(path);
        if (!v) return false;
        putFloat(double(*v), bytes);
        return true;
    }

    // Built from the real path, so one fan gets the same save name whichever symlink led to it. A
    // path ending in "/hwmon3/pwm1_enable" gives a name ending in "_hwmon3_pwm1_enable".
    std::string pwmSaveName(const HwFan& f) const {
        return "pwm" + hwsys::fileNameOf(hwsys::realPath(f.enable).value_or(f.enable));
    }

    bool saveExists(const std::string& name) const {
        // A backend that has written already asks through the folder it holds locked; one that has
        // only read opens it just to look, and a folder it cannot open counts as no save.
        if (saves_) return saves_->exists(name);
        auto folder = hwsys::SaveFolder::openForReading();
        return folder && folder->exists(name);
    }

    bool readValue(const HwKey& k, uint8_t* bytes) const {
        switch (k.kind) {
        case Kind::keyCount: {
            const uint32_t n = uint32_t(keys_.size());
            bytes[0] = uint8_t(n >> 24);
            bytes[1] = uint8_t(n >> 16);
            bytes[2] = uint8_t(n >> 8);
            bytes[3] = uint8_t(n);
            return true;
        }
        case Kind::cpuTemp: return putSp78(temperature(inv_.cpu[k.index]), bytes);
        case Kind::gpuTemp: return putSp78(temperature(inv_.gpu[k.index]), bytes);
        case Kind::batteryTemp: return putSp78(temperature(*inv_.battery), bytes);
        case Kind::fanCount: bytes[0] = uint8_t(inv_.fans.size()); return true;
        case Kind::fanAc: return putRpm(inv_.fans[k.index].input, bytes);
        case Kind::fanMn: return putRpm(inv_.fans[k.index].min, bytes);
        case Kind::fanMx: {
            auto max = fanMax(inv_.fans[k.index]);
            if (!max) return false;
            putFloat(*max, bytes);
            return true;
        }
        case Kind::fanTg: {
            const HwFan& f = inv_.fans[k.index];
            if (!f.target.empty()) return putRpm(f.target, bytes);
            auto duty = SysRoot::readInt(f.pwm);
            auto max = fanMax(f);
            if (!duty || !max) return false;
            // A duty of 128 with a maximum of 5000 gives 128 / 255 * 5000, rounded to 2510. This
            // is the speed asked for, not the measured one.
            putFloat(std::round(double(*duty) / 255.0 * *max), bytes);
            return true;
        }
        case Kind::fanMd: {
            auto mode = SysRoot::readInt(inv_.fans[k.index].enable);
            if (!mode) return false;
            // Only 1 is manual control; every other mode the driver reports reads as 0.
            bytes[0] = *mode == 1 ? 1 : 0;
            return true;
        }
        case Kind::fanTest: return true;
        case Kind::chte: {
            auto text = SysRoot::readLine(inv_.charge->supply + "/charge_behaviour");
            if (!text) return false;
            // The attribute lists its choices with the active one in brackets, as in "[auto]
            // inhibit-charge", so the text has to be picked apart before comparing.
            bytes[0] = selectedChoice(*text) == "inhibit-charge" ? 1 : 0;
            return true;
        }
        // The save itself is the sign of a hold: the threshold alone could not tell a hold from a
        // limit the user chose.
        case Kind::ch0c: bytes[0] = saveExists(inv_.charge->saveName) ? 1 : 0; return true;
        }
        return false;
    }

    uint8_t writeValue(const HwKey& k, const uint8_t* bytes, const hwsys::SaveFolder& saves) {
        switch (k.kind) {
        case Kind::fanMd: return writeMode(inv_.fans[k.index], bytes[0], saves);
        case Kind::fanTg: {
            float f;
            // Copied because the byte pointer need not be aligned for a float; the byte order is
            // that of putFloat.
            std::memcpy(&f, bytes, 4);
            return writeTarget(inv_.fans[k.index], f);
        }
        case Kind::fanTest: return kResultOk;  // nothing on Linux keeps a test mode
        case Kind::chte:
            // The value sits in the first byte, and only 0 and 1 are taken: 1, 0, 0, 0 inhibits
            // charging and 0, 0, 0, 0 allows it.
            if (bytes[1] || bytes[2] || bytes[3] || bytes[0] > 1) return kResultBadArgument;
            return hwsys::writeAttribute(inv_.charge->supply + "/charge_behaviour", bytes[0] ? "inhibit-charge" : "auto")
                       ? kResultOk
                       : kResultNotWritable;
        case Kind::ch0c: return writeThresholdHold(bytes[0], saves);
        default: return kResultNotWritable;
        }
    }

    // 1: manual at full duty, after saving the original mode and duty; 0: back to
    // the saved mode (automatic when nothing was saved). A force that does not
    // fully take is undone at once: a fan is never left manual at its old duty.
    uint8_t writeMode(const HwFan& f, uint8_t mode, const hwsys::SaveFolder& saves) {
        const std::string save = pwmSaveName(f);
        if (mode == 1) {
            // True only if this very call made the save. A save from an earlier force holds the
            // real original and must outlast a failure here.
            bool saved = false;
            if (!saves.exists(save)) {
                auto enable = SysRoot::readLine(f.enable);
                auto duty = SysRoot::readLine(f.pwm);
                if (!enable || !smallInt(*enable) || !duty) return kResultNotWritable;
                // Mode 2 with duty 120 is saved as "2 120", the form that the way back splits at
                // the space.
                if (!saves.create(save, *enable + " " + *duty)) return kResultNotWritable;
                saved = true;
            }
            // Manual mode comes before the duty, since a driver in automatic control may refuse or
            // overrule a duty.
            if (!hwsys::writeAttribute(f.enable, "1")) {
                if (saved) saves.remove(save);
                return kResultNotWritable;
            }
            // The mode is read back because a driver can accept the write and still not keep it; a
            // failed read counts as not kept.
            if (!hwsys::writeAttribute(f.pwm, "255") || SysRoot::readInt(f.enable) != 1) {
                // Mode 0 takes the branch below, which does not call back here. Its result is
                // dropped: the force has failed either way.
                writeMode(f, 0, saves);
                return kResultNotWritable;
            }
            return kResultOk;
        }
        if (mode != 0) return kResultBadArgument;
        std::string enable = "2", duty;
        if (auto text = saves.read(save)) {
            // "1 120" gives mode 1 and duty 120. Text without a space is all mode and leaves the
            // duty empty.
            auto space = text->find(' ');
            enable = text->substr(0, space);
            if (space != std::string::npos) duty = text->substr(space + 1);
            // One bad half discards both, since a duty means nothing without the mode it belonged
            // to.
            if (!smallInt(enable) || (!duty.empty() && !smallInt(duty))) enable = "2", duty.clear();
        }
        // The old duty matters only if the fan was manual before; in other modes the driver sets
        // it.
        const bool restoreDuty = enable == "1" && !duty.empty();
        // Already so: nothing to write (an attribute the driver keeps read-only
        // must not fail a hand-back that has nothing to do).
        if (SysRoot::readLine(f.enable) == enable && (!restoreDuty || SysRoot::readLine(f.pwm) == duty)) {
            saves.remove(save);
            return kResultOk;
        }
        // The duty goes first, so that handing back the mode is the last change to the fan. The
        // save goes only after both writes succeed, so a failed hand-back can be repeated with the
        // original still known.
        if (restoreDuty && !hwsys::writeAttribute(f.pwm, duty)) return kResultNotWritable;
        if (!hwsys::writeAttribute(f.enable, enable)) return kResultNotWritable;
        saves.remove(save);
        return kResultOk;
    }

    uint8_t writeTarget(const HwFan& f, double rpm) {
        // Also keeps NaN and infinity away from lround, whose result for them is unspecified.
        if (!std::isfinite(rpm) || rpm < 0 || rpm > 100000) return kResultBadArgument;
        if (!f.target.empty())
            return hwsys::writeAttribute(f.target, std::to_string(std::lround(rpm))) ? kResultOk : kResultNotWritable;
        auto max = fanMax(f);
        if (!max || *max <= 0) return kResultNotWritable;
        // 2500 of a maximum of 5000 is 127.5, rounded to a duty of 128; a speed above the maximum
        // ends at 255. The fan's mode is not touched here.
        const long duty = std::lround(std::clamp(rpm / *max, 0.0, 1.0) * 255);
        return hwsys::writeAttribute(f.pwm, std::to_string(duty)) ? kResultOk : kResultNotWritable;
    }

    // "CH0C" over an end threshold: holding charge lowers the threshold to the
    // present charge (as low as the driver takes), after saving the original.
    uint8_t writeThresholdHold(uint8_t hold, const hwsys::SaveFolder& saves) {
        const HwCharge& c = *inv_.charge;
        const std::string end = c.supply + "/charge_control_end_threshold";
        if (hold == 1) {
            auto capacity = SysRoot::readInt(c.supply + "/capacity");
            if (!capacity) return kResultNotWritable;
            // A repeated hold must not save the threshold that the first one lowered; it only
            // moves the level to the present charge.
            if (!saves.exists(c.saveName)) {
                auto current = SysRoot::readLine(end);
                if (!current || !smallInt(*current) || !saves.create(c.saveName, *current))
                    return kResultNotWritable;
            }
            int64_t minimum = 1;
            // The end threshold is kept above the start one. At 60 percent charge a start of 40
            // gives 60, but a start of 75 gives 76; without a start attribute the floor is 1.
            if (auto start = SysRoot::readInt(c.supply + "/charge_control_start_threshold")) minimum = *start + 1;
            const int64_t level = std::clamp<int64_t>(std::max(minimum, *capacity), 1, 100);
            return hwsys::writeAttribute(end, std::to_string(level)) ? kResultOk : kResultNotWritable;
        }
        if (hold != 0) return kResultBadArgument;
        // A missing or malformed save falls back to 100, a full charge.
        std::string original = saves.read(c.saveName).value_or("100");
        if (!smallInt(original)) original = "100";
        // The save is removed only after the write succeeds, so a failed release keeps the
        // original for another try.
        if (!hwsys::writeAttribute(end, original)) return kResultNotWritable;
        saves.remove(c.saveName);
        return kResultOk;
    }

    HwInventory inv_;
    std::vector<HwKey> keys_;
    std::optional<hwsys::SaveFolder> saves_;  // held from the first write on
    bool busy_ = false;                        // another run kept the lock too long
    // Kept out of keys_, so the count key is neither counted nor listed by keyAtIndex.
    HwKey countKey_{smcFourCC("#KEY"), smcFourCC("ui32"), 4, Kind::keyCount, 0};
};

}  // namespace

std::unique_ptr<Backend> HwBackend::open() {
    auto hw = std::make_unique<Hw>(scanHardware());
    // A machine with nothing to offer gives no backend at all, not one with an empty key list.
    if (hw->empty()) return nullptr;
    return hw;
}

}  // namespace smcdev
