#pragma once
// The lines of a /proc or /sys text, for range-for: `for (std::string_view line : TextLines(text))`.
// Plain C++ without Qt, since the setuid tool's libraries use it too.
#include <cstddef>
#include <iterator>
#include <string_view>

class TextLines {
public:
    // Each line without its '\n'. A final newline ends the last line; it does not
    // start an empty one, and an empty text has no lines.
    class Iterator {
    public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(std::string_view text) : rest_(text) { ++*this; }

        std::string_view operator*() const { return line_; }
        Iterator& operator++() {
            if (rest_.empty()) {
                atEnd_ = true;
                return *this;
            }
            const size_t nl = rest_.find('\n');
            line_ = rest_.substr(0, nl);
            rest_.remove_prefix(nl == std::string_view::npos ? rest_.size() : nl + 1);
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return atEnd_; }

    private:
        std::string_view rest_;
        std::string_view line_;
        bool atEnd_ = false;
    };

    explicit TextLines(std::string_view text) : text_(text) {}
    Iterator begin() const { return Iterator(text_); }
    std::default_sentinel_t end() const { return {}; }

private:
    std::string_view text_;
};
