#pragma once
// What may be ticked for the Trash in the space window, and the two flows that move
// ticked items there: the map tab's (checks, caution, blocking apps, confirmation)
// and the duplicates tab's. Main thread; the alerts are modal.
#include "space/safety_info.h"
#include "space/safety_rules.h"
#include "space/space_node.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class Prompter;
class SpaceModel;

// A named item whose kind can go to the Trash, not a protected folder (compared without
// one trailing "/"), with a verdict of ok or maybe.
bool canTrash(std::string_view path, SpaceNode::Kind kind, Safety verdict,
              const std::unordered_set<std::string>& protectedPaths);
bool canTrash(const SpaceNode& node, const std::unordered_set<std::string>& protectedPaths);
// Against the app's protected folders.
bool canTrash(const SpaceNode& node);

// The desktop-file ids of the running applications, in the desktop's order, then
// the names of the user's processes.
std::vector<std::string> runningBundleIds();

// The map tab: moves the trashable ticked children of the current folder.
void trashChecked(SpaceModel& model, Prompter& prompter, const RunningBundleIds& running = runningBundleIds);
// The duplicates tab: moves the ticked extra copies (never a group's first file).
void trashCheckedDuplicates(SpaceModel& model, Prompter& prompter);
