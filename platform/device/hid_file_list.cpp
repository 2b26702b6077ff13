// HID fixture list (PELORIN_HID=file:<path>), one service per line in system order:
//
//   "product name" value
//
//   product name  UTF-8 between double quotes, at most 255 bytes, no '"' or control
//                 characters.
//   value         the temperature in degrees Celsius (a finite decimal number), or
//                 "none" when the service yields no event.
//
// Empty lines and lines starting with "#" are ignored. At most 1024 services and
// 256 KiB; any bad line makes the whole list unusable.
#include "platform/device/hid_file_list.h"

#include <charconv>
#include <cmath>

#include "platform/runtime/text_lines.h"

namespace hid {
namespace {

constexpr size_t kMaxServices = 1024;
constexpr size_t kMaxName = 255;
constexpr size_t kMaxText = 256 * 1024;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::optional<ListedService> parseLine(std::string_view line) {
    if (line.front() != '"') return std::nullopt;
    size_t close = line.find('"', 1);
    if (close == std::string_view::npos || close - 1 > kMaxName) return std::nullopt;
    ListedService s;
    s.product = std::string(line.substr(1, close - 1));
    for (unsigned char c : s.product)
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    std::string_view rest = line.substr(close + 1);
    if (rest.empty() || (rest.front() != ' ' && rest.front() != '\t')) return std::nullopt;
    rest = trimmed(rest);
    if (rest == "none") return s;
    double v = 0;
    auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
    if (ec != std::errc() || p != rest.data() + rest.size() || !std::isfinite(v)) return std::nullopt;
    s.value = v;
    return s;
}

}  // namespace

std::optional<std::vector<ListedService>> parseServiceList(std::string_view text) {
    if (text.size() > kMaxText) return std::nullopt;
    std::vector<ListedService> out;
    for (std::string_view raw : TextLines(text)) {
        std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        auto s = parseLine(line);
        if (!s || out.size() >= kMaxServices) return std::nullopt;
        out.push_back(std::move(*s));
    }
    return out;
}

}  // namespace hid
