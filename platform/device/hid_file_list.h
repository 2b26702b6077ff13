#pragma once
// The HID fixture list (see hid_file_list.cpp for the format).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hid {

struct ListedService {
    std::string product;
    std::optional<double> value;  // none: the service yields no event
};

std::optional<std::vector<ListedService>> parseServiceList(std::string_view text);

}  // namespace hid
