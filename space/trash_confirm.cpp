/*
 * Asks the user to confirm moving a list of items to the Trash, moves the confirmed ones, and
 * reports those that did not go. Each item is identified before the question is shown, and that
 * identity goes with the move, so an item swapped while the alert is open can be told from the one
 * confirmed. One failed item does not stop the rest. The caller gets back the paths that moved
 * and, on request, those found to be gone.
 */
#include "space/trash_confirm.h"

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/l10n_count.h"
#include "core/process_helpers.h"
#include "platform/storage/trash.h"

#include <algorithm>
#include <charconv>
#include <cerrno>

#include <sys/stat.h>

#include <QStringList>

namespace {

constexpr size_t kListed = 8;

QString fixed(double value, int decimals) {
    char buf[64];
    // to_chars ignores the locale and writes no terminating zero, so the length comes from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// A name may hold a line break or a direction override: shown escaped, it can
// neither forge a line of the list nor reorder the text around it.
QString displayName(const std::string& name) {
    return escapeForList(QString::fromUtf8(name.data(), qsizetype(name.size())));
}

// Nothing at the path any more, nor at a folder above it (not merely unreadable).
bool isGone(const std::string& path) {
    struct stat st {};
    // lstat does not follow a link, so a link whose target is missing still counts as present.
    // ENOTDIR means that something above the path is no longer a folder.
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

Prompter::Alert confirmation(const std::vector<TrashItem>& items) {
    uint64_t total = 0;
    for (const auto& item : items) total += item.size;

    QStringList lines;
    for (size_t i = 0; i < std::min(items.size(), kListed); ++i)
        lines << L10n::format(L10n::text("清單項目與大小"), displayName(items[i].name), trashSizeText(items[i].size));
    QString listed = lines.join('\n');
    // With 11 items, eight are listed and this line counts the other 3; the total above covers all
    // 11.
    if (items.size() > kListed)
        listed += '\n' + L10n::format(L10n::text("還有幾個"), static_cast<long long>(items.size() - kListed));

    Prompter::Alert alert;
    alert.style = Prompter::Style::warning;
    alert.message = L10n::format(L10n::textForCount("確定移到垃圾桶", static_cast<long long>(items.size())), static_cast<long long>(items.size()), formatBytes(total));
    alert.informativeText = listed + QStringLiteral("\n\n") + L10n::text("移到垃圾桶說明");
    // The order matters: confirmAndTrash takes answer 0, the first button, as consent.
    alert.buttons = {L10n::text("移到垃圾桶"), L10n::text("取消")};
    return alert;
}

}  // namespace

QString trashSizeText(uint64_t bytes) {
    const double b = double(bytes);
    // Units are decimal: 2,340,000,000 bytes gives 2.3 GB, and exactly 1,000,000 gives 1 MB.
    if (bytes < 1'000'000ULL) return fixed(b / 1e3, 0) + QStringLiteral("\u00a0KB");
    if (bytes < 1'000'000'000ULL) return fixed(b / 1e6, 0) + QStringLiteral("\u00a0MB");
    if (bytes < 1'000'000'000'000ULL) return fixed(b / 1e9, 1) + QStringLiteral("\u00a0GB");
    return fixed(b / 1e12, 2) + QStringLiteral("\u00a0TB");
}

std::set<std::string> confirmAndTrash(const std::vector<TrashItem>& listed, Prompter& prompter,
                                      std::set<std::string>* gone) {
    std::set<std::string> moved;
    if (listed.empty()) return moved;
    std::vector<TrashItem> items = listed;
    for (TrashItem& item : items)
        if (!item.identity) item.identity = Trash::identify(item.path);
    if (prompter.run(confirmation(items)) != 0) return moved;

    QStringList failures;
    for (const auto& item : items) {
        // Nothing was there when listed: whatever is there now was not confirmed.
        const Trash::Result r = item.identity ? Trash::moveToTrash(item.path, item.identity)
                                              : Trash::Result{std::string("no longer exists"), {}, {}, false};
        if (r.ok()) {
            // The order of these tests decides the message: a replaced item is told first, then a
            // vanished one, and any other failure gives just the name.
            moved.insert(item.path);
        } else if (r.changed || (!item.identity && Trash::identify(item.path))) {
            failures << L10n::format(L10n::text("項目已被換掉"), displayName(item.name));
        } else if (isGone(item.path)) {
            failures << L10n::format(L10n::text("項目已不在"), displayName(item.name));
            if (gone) gone->insert(item.path);
        } else {
            failures << displayName(item.name);
        }
    }
    if (!failures.isEmpty()) {
        Prompter::Alert alert;
        alert.message = L10n::text("有些項目沒移成功");
        alert.informativeText = failures.mid(0, kListed).join('\n');
        prompter.run(alert);
    }
    return moved;
}
