/*
 * Derives everything the duplicates tab shows in a single pass, without keeping anything between
 * calls. The phase is decided by early returns, in order: a running search, no usable result, an
 * empty result, then the groups. Ticks are read from the model's set of paths, and
 * toggleDupChecked() writes that set back.
 */
#include "spacewindow/dup_tab_state.h"

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/l10n_count.h"
#include "space/volume_scanner.h"
#include "spacewindow/home_path.h"
#include "spacewindow/relative_date.h"
#include "spacewindow/space_model.h"

// The check for an empty group matters because the size is unsigned: 0 - 1 would wrap to a huge
// count.
uint64_t extraBytes(const DupGroup& group) {
    return group.files.empty() ? 0 : group.size * (group.files.size() - 1);
}

DupTabState dupTabState(const DupFinder& dups, const SpaceModel& model, const VolumeScan& scan,
                        const std::string& home, std::chrono::system_clock::time_point now) {
    using Phase = DupTabState::Phase;
    DupTabState s;
    // Set before the early returns, so it holds in every phase.
    s.startEnabled = !scan.light;
    // Comes first, so a running search hides any earlier result.
    if (dups.running()) {
        s.phase = Phase::searching;
        s.progress = L10n::format(L10n::text("比對中"), dups.checked(), dups.total());
        return s;
    }
    // A finished result for another volume is treated like no result at all.
    if (!dups.done() || dups.volumeID() != volumeKey(model.volumeID())) {
        s.phase = Phase::start;
        return s;
    }
    if (dups.groups().empty()) {
        s.phase = Phase::noDuplicates;
        return s;
    }

    s.phase = Phase::results;
    const std::set<std::string>& checked = model.dupChecked();
    uint64_t totalExtra = 0;
    s.cards.reserve(dups.groups().size());
    for (const DupGroup& group : dups.groups()) {
        const uint64_t extra = extraBytes(group);
        // Counts all extra copies, ticked or not; three files of 4 MB add 8 MB here, while
        // tickedBytes grows by 4 MB for each ticked one.
        totalExtra += extra;
        DupCard card;
        card.id = group.id;
        card.title = group.files.empty() ? QString() : QString::fromUtf8(group.files.front().name);
        card.detail = L10n::format(L10n::text("重複組說明"), formatBytes(group.size),
                                   static_cast<long long>(group.files.size()), formatBytes(extra));
        card.files.reserve(group.files.size());
        for (size_t i = 0; i < group.files.size(); ++i) {
            const BigFile& f = group.files[i];
            DupFileRow row{f, i, false, QString::fromUtf8(locationTextSlash(f.path, home)), {}};
            // Copies in one folder would read the same: a name other than the header's is shown.
            if (f.name != group.files.front().name) row.location += QString::fromUtf8(f.name);
            if (i == 0) {
                row.age = L10n::text("最早的一份");
            } else {
                // Only extra copies count: a kept copy still ticked from an earlier grouping never moves.
                row.ticked = checked.count(f.path) > 0;
                if (row.ticked) {
                    ++s.tickedFiles;
                    s.tickedBytes += f.size;
                }
                if (f.date) row.age = relativeDateText(*f.date, now);
            }
            card.files.push_back(std::move(row));
        }
        s.cards.push_back(std::move(card));
    }
    s.header = L10n::format(L10n::textForCount("找到幾組", static_cast<long long>(dups.groups().size())), static_cast<long long>(dups.groups().size()), formatBytes(totalExtra));
    s.keepText = L10n::text("保留");
    s.revealText = L10n::text("在 Finder 顯示");
    s.footer = L10n::format(L10n::text("已勾選可還原"), formatBytes(s.tickedBytes));
    s.moveEnabled = s.tickedFiles > 0;
    return s;
}

// Follows what the user saw: if the set has changed since the row was drawn, erasing an absent
// path or inserting a present one does no harm.
void toggleDupChecked(bool ticked, SpaceModel& model, const BigFile& file) {
    std::set<std::string> paths = model.dupChecked();
    if (ticked)
        paths.erase(file.path);
    else
        paths.insert(file.path);
    // Last, since the model's signal may rebuild the rows that `file` belongs to.
    model.setDupChecked(std::move(paths));
}
