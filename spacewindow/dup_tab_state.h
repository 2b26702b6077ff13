#pragma once
// What the duplicates tab shows, from the duplicate finder, the window's model and
// the tab's scan: one of four states, the group cards and the footer. Texts are
// looked up in the current language.
#include "platform/runtime/paths.h"
#include "space/big_file.h"
#include "space/dup_finder.h"
#include "space/volume_scan.h"

#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class SpaceModel;

struct DupFileRow {
    BigFile file;
    size_t position = 0;   // 0: the kept copy (keep badge, no tick box)
    bool ticked = false;   // a tick box drawn ticked; never for the kept copy
    QString location;
    QString age;           // "oldest copy" for the kept copy; empty without a date
};

struct DupCard {
    QUuid id;
    QString title;   // the first file's name
    QString detail;  // one copy's size × copies, and the extra space
    std::vector<DupFileRow> files;
};

struct DupTabState {
    enum class Phase { searching, results, noDuplicates, start };
    Phase phase = Phase::start;
    QString progress;             // searching
    QString header;               // results
    std::vector<DupCard> cards;   // results
    size_t tickedFiles = 0;       // results: ticked copies at positions 1 and above
    uint64_t tickedBytes = 0;     // results: their sizes
    QString keepText;             // results: the kept copy's badge
    QString revealText;           // results: every row's reveal button
    QString footer;               // results
    bool moveEnabled = false;     // results
    bool startEnabled = true;     // start: false for a lightened result (it has no candidates)
};

// size × (files − 1); 0 for a group without files.
uint64_t extraBytes(const DupGroup& group);

DupTabState dupTabState(const DupFinder& dups, const SpaceModel& model, const VolumeScan& scan,
                        const std::string& home = Paths::home(),
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// A tick box's action: `ticked` is how the row was drawn.
void toggleDupChecked(bool ticked, SpaceModel& model, const BigFile& file);
