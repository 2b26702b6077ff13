#pragma once
// Deletion verdicts from built-in rules keyed on an item's path and name.
// forMac holds the original tables verbatim (the rules are proven against them);
// forLinux maps them onto the places Linux users clean, reusing the same notes.
#include "space/path_profile.h"
#include "space/safety_info.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lookup key of a verdict's label ("可以刪", ...) and the looked-up label.
const char* safetyLabelKey(Safety safety);
QString safetyLabel(Safety safety);

class SafetyRules {
public:
    // How a place's path matches an item's path P.
    enum class Match {
        under,   // P equals the path or lies below it
        below,   // P lies strictly below it
        prefix,  // P begins with it, no separator needed
    };
    struct Place {
        std::string path;
        Match match = Match::under;
        bool contains(std::string_view p) const;
    };
    struct Rule {
        Place place;
        SafetyInfo info;  // returned whole when the place contains the item
    };

    static SafetyRules forMac(const PathProfile& profile);
    static SafetyRules forLinux(const PathProfile& profile);
    // The app's rules: the Linux tables of the user's home folder, built once (any thread).
    static const SafetyRules& shared();

    // The verdict of an item from its absolute path and its entry name (may be empty).
    SafetyInfo info(std::string_view path, std::string_view name) const;

    std::string home;
    std::vector<Rule> cacheRules;   // step 1, verdict ok
    std::vector<Rule> backupRules;  // step 3, verdict app
    // Step 3 too, after them: the system's own places, each with its verdict, its reason
    // and the command to use instead of deleting by hand.
    std::vector<Rule> systemRules;
    // Outside the home folder, nothing below these is ever offered for the Trash, and
    // nothing else that lies on the file system mounted at `systemMount` either (a
    // top-level folder or file of its own, such as a swap file).
    std::vector<Place> systemTops;
    std::string systemMount;
    bool isSystemPlace(std::string_view path) const;
    std::vector<std::string> projectExtensions;
    std::vector<Place> appPlaces;        // keep, "應用程式說明"
    std::vector<Place> systemPlaces;     // keep, "系統資料說明"
    std::vector<Place> cachePlaces;      // maybe, "一般快取說明"
    std::vector<Place> developerPlaces;  // maybe, "開發工具說明"
    // Folder names that mark developer output wherever they appear (exact, or a leading part).
    std::vector<std::string> developerNames;
    std::vector<std::string> developerNamePrefixes;
    std::vector<Place> libraryPlaces;  // keep, "資源庫說明"
};

// The verdict of a node by its kind, under the given rules (SpaceNode::makeSafety uses the shared ones).
class SpaceNode;
SafetyInfo safetyOfNode(const SpaceNode& node, const SafetyRules& rules);

// Bundle identifiers of the running applications, in the desktop's order.
using RunningBundleIds = std::function<std::vector<std::string>()>;
// The display name of the running apps that block deleting the item now, or none.
// The running apps are asked only when the verdict names blockers.
std::optional<QString> runningBlockers(const SafetyInfo& info, const RunningBundleIds& running);
