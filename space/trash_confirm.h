#pragma once
// The one place where the disk-space analysis deletes anything: ask, move the
// confirmed items to the Trash, report the ones that stayed, return the moved paths.
#include <QString>

#include "platform/storage/trash.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct TrashItem {
    std::string name;  // display name (bytes of the entry name, or UTF-8 text)
    std::string path;  // absolute path (bytes)
    uint64_t size = 0;
    // What the path named when the item was listed; none: read when the confirmation
    // is built. Only that item is moved, never one put in its place since.
    std::optional<Trash::Identity> identity = std::nullopt;
};

// A modal alert. The real one is a QMessageBox (MessageBoxPrompter); tests answer with a fake.
class Prompter {
public:
    // critical: a caution whose first button is the safe answer: the default, and what
    // Escape picks.
    enum class Style { warning, critical, plain };
    struct Alert {
        Style style = Style::plain;
        QString message;
        QString informativeText;
        std::vector<QString> buttons;  // in order, the first is the default; empty: one OK button
    };
    virtual ~Prompter() = default;
    // Shows the alert until the user answers; the index of the pressed button, -1 for none.
    virtual int run(const Alert& alert) = 0;
};

// Main thread; blocks in the prompter's alerts. Names are shown with control and
// bidirectional characters escaped.
// `gone`, when given, receives the paths found gone (nothing there any more): reported
// as gone, and no longer on the disk for the caller's views either.
std::set<std::string> confirmAndTrash(const std::vector<TrashItem>& items, Prompter& prompter,
                                      std::set<std::string>* gone = nullptr);

// An item's size in its confirmation line: "%.0f KB", "%.0f MB", "%.1f GB" or "%.2f TB".
QString trashSizeText(uint64_t bytes);
