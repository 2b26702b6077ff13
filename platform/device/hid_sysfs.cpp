#include "platform/device/hid_sysfs.h"

#include "platform/sysroot.h"

namespace hid {

std::vector<SysfsSensor> findSysfsSensors() { return {}; }

std::optional<double> readSysfsSensor(const SysfsSensor& sensor) {
    auto raw = SysRoot::readInt(sensor.path);
    if (!raw) return std::nullopt;
    return double(*raw) * sensor.scale;
}

}  // namespace hid
