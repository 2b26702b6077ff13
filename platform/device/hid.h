#pragma once
// Our stand-in for the HID event system's temperature services. Chosen by
// PELORIN_HID (secure_getenv): "file:<path>" (a fixture list, hid_file_list.h),
// "sysfs" (thermal zones, nvme/drivetemp hwmon, battery) or "none".
#include <optional>
#include <string>
#include <vector>

namespace hid {

struct Service {
    int id = 0;                          // handle for copyTemperature
    std::optional<std::string> product;  // none when the service has no text name
};

// False when the event system is unavailable (no services in this process).
bool createClient();

// The services that match the temperature usage (page 0xFF00, usage 5), in the
// system's order.
std::vector<Service> copyServices();

// The service's current temperature event in degrees Celsius; none without an event.
std::optional<double> copyTemperature(int id);

}  // namespace hid
