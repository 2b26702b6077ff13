// Key table format (PELORIN_SMC=file:<path>), one key per line in index order:
//
//   KEY "type" size hexbytes [flag ...]
//
//   KEY       four printable ASCII characters, no blank and no '"' ("F0Ac", "#KEY").
//   "type"    four characters between double quotes; trailing blanks count ("ui8 ").
//   size      the declared size reported by key info, decimal 0-255.
//   hexbytes  the stored value as hex digit pairs, 0-32 bytes, or "-" for none. It is
//             kept apart from size, so keys of size 0 or 33 can be written down; reads
//             return the stored bytes padded with zeros.
//   flags     noread  reads are refused (result "not readable")
//             nowrite writes are refused (result "not writable")
//             nostick writes report success but change nothing
//             fail    every call naming the key fails in the kernel
//
// Fields are separated by blanks or tabs. Empty lines and comment lines ("#" alone
// or "#" followed by a blank) are ignored. Lines are at most 512 bytes, the file at
// most 1 MiB and 4096 keys; keys are unique. "#KEY" (the key count) is derived from
// the table unless the table lists it. A write replaces the whole file with the
// same format (comments are not kept).
#include "platform/device/smc_key_table.h"

#include <charconv>

#include "platform/device/smc_param_block.h"
#include "platform/runtime/text_lines.h"

namespace smcdev {
namespace {

constexpr size_t kMaxLine = 512;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits off the next blank-separated field; a quoted field keeps its blanks.
bool nextField(std::string_view& rest, std::string_view& field) {
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) return false;
    size_t end = 0;
    if (rest.front() == '"') {
        end = rest.find('"', 1);
        if (end == std::string_view::npos) return false;
        ++end;
    } else {
        while (end < rest.size() && !isBlank(rest[end])) ++end;
    }
    field = rest.substr(0, end);
    rest.remove_prefix(end);
    return !(!rest.empty() && !isBlank(rest.front()));
}

bool printableCode(std::string_view s) {
    if (s.size() != 4) return false;
    for (char c : s)
        if (c < 0x20 || c > 0x7e || c == '"') return false;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<KeyEntry> parseLine(std::string_view line, std::string& why) {
    KeyEntry e;
    std::string_view f;
    if (!nextField(line, f) || !printableCode(f)) {
        why = "bad key";
        return std::nullopt;
    }
    e.key = smcFourCC(f.data());
    if (!nextField(line, f) || f.size() != 6 || f.front() != '"' || !printableCode(f.substr(1, 4))) {
        why = "bad type";
        return std::nullopt;
    }
    e.type = smcFourCC(f.data() + 1);
    if (!nextField(line, f)) {
        why = "missing size";
        return std::nullopt;
    }
    auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), e.declaredSize);
    if (ec != std::errc() || p != f.data() + f.size() || e.declaredSize > 255) {
        why = "bad size";
        return std::nullopt;
    }
    if (!nextField(line, f)) {
        why = "missing bytes";
        return std::nullopt;
    }
    if (f != "-") {
        if (f.size() % 2 != 0 || f.size() > 64) {
            why = "bad bytes";
            return std::nullopt;
        }
        for (size_t i = 0; i < f.size(); i += 2) {
            int hi = hexDigit(f[i]), lo = hexDigit(f[i + 1]);
            if (hi < 0 || lo < 0) {
                why = "bad bytes";
                return std::nullopt;
            }
            e.bytes.push_back(uint8_t(hi * 16 + lo));
        }
    }
    while (nextField(line, f)) {
        if (f == "noread") e.readRefused = true;
        else if (f == "nowrite") e.writeRefused = true;
        else if (f == "nostick") e.writeIgnored = true;
        else if (f == "fail") e.callFails = true;
        else {
            why = "unknown flag";
            return std::nullopt;
        }
    }
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (!line.empty()) {
        why = "bad field";
        return std::nullopt;
    }
    return e;
}

}  // namespace

const KeyEntry* KeyTable::find(uint32_t key) const {
    for (const auto& e : keys)
        if (e.key == key) return &e;
    return nullptr;
}

KeyEntry* KeyTable::find(uint32_t key) {
    return const_cast<KeyEntry*>(static_cast<const KeyTable*>(this)->find(key));
}

std::optional<KeyTable> parseKeyTable(std::string_view text, std::string* error) {
    auto fail = [&](size_t lineNo, const std::string& why) -> std::optional<KeyTable> {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    if (text.size() > kMaxTableBytes) return fail(0, "file too large");
    KeyTable table;
    size_t lineNo = 0;
    for (std::string_view line : TextLines(text)) {
        ++lineNo;
        if (line.size() > kMaxLine) return fail(lineNo, "line too long");
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view trimmed = line;
        while (!trimmed.empty() && isBlank(trimmed.front())) trimmed.remove_prefix(1);
        if (trimmed.empty() || trimmed == "#" || (trimmed.size() > 1 && trimmed[0] == '#' && isBlank(trimmed[1])))
            continue;
        std::string why;
        auto entry = parseLine(trimmed, why);
        if (!entry) return fail(lineNo, why);
        if (table.find(entry->key)) return fail(lineNo, "duplicate key");
        if (table.keys.size() >= kMaxKeys) return fail(lineNo, "too many keys");
        table.keys.push_back(std::move(*entry));
    }
    return table;
}

std::string formatKeyTable(const KeyTable& table) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const auto& e : table.keys) {
        char key[5], type[5];
        smcFourCCText(e.key, key);
        smcFourCCText(e.type, type);
        out.append(key).append(" \"").append(type).append("\" ").append(std::to_string(e.declaredSize)).append(" ");
        if (e.bytes.empty()) out.push_back('-');
        for (uint8_t b : e.bytes) {
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
        }
        if (e.readRefused) out.append(" noread");
        if (e.writeRefused) out.append(" nowrite");
        if (e.writeIgnored) out.append(" nostick");
        if (e.callFails) out.append(" fail");
        out.push_back('\n');
    }
    return out;
}

}  // namespace smcdev
