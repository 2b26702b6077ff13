/*
 * Stands in for the real power inhibitor: create hands out rising ids and files the name under
 * each, release takes an id back, and tests read the names and counters to see whether the two
 * balance.
 */
#pragma once
// A power inhibitor for tests.
#include <QString>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/power_inhibitor.h"

namespace testsupport {

// Grants or refuses, and remembers what is held under which name.
class FakeInhibitor final : public PowerInhibitor {
public:
    std::optional<Assertion> create(const QString& name) override {
        ++creates;
        if (refuse) return std::nullopt;
        held[next] = name.toStdString();
        return next++;
    }
    void release(Assertion assertion) override {
        // An id released twice or never granted erases nothing and is counted instead.
        if (held.erase(assertion) == 0) ++strayReleases;
    }
    std::vector<std::string> heldNames() const {
        std::vector<std::string> names;
        for (const auto& [id, name] : held) names.push_back(name);
        std::sort(names.begin(), names.end());
        return names;
    }

    bool refuse = false;
    int creates = 0;
    int strayReleases = 0;
    std::map<Assertion, std::string> held;
    Assertion next = 1;
};

}  // namespace testsupport
