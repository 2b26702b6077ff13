#pragma once
// What the storage block and one volume row show: the derived sizes, the
// texts and the colour roles, from one snapshot and the expanded set.
// Byte arithmetic is unsigned and never goes below zero.
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

#include "core/snapshot.h"
#include "kit/palette.h"
#include "panel/block_models.h"

struct VolumeRowModel {
    QString id;
    QString name;
    bool ejectable = false;  // a chevron and an eject button
    bool expanded = true;

    uint64_t used = 0;
    double usage = 0;     // used / total, the bar's fraction
    double fullness = 0;  // percent full with purgeable space counted as free
    double reclaim = 0;   // the bar's lighter part (expanded rows only)
    bool busy = false;    // more than 1,000,000 B/s read and written together
    Palette::Role barRole = Palette::graph;

    // Header line.
    std::optional<QString> temperature;  // "/" only, when the snapshot has one
    std::optional<QString> rates;        // busy and collapsed
    QString freeLabel;
    QString free;
    QString chevronHelp;

    // Details (expanded rows).
    QString usedLine;
    std::optional<TrailingText> detail;  // the error count in hot, else an ejectable volume's rates
    std::optional<QString> purgeable;    // from 1,000,000,000 bytes
    std::optional<QString> finderFree;   // from 10,000,000,000 bytes
    QString purgeableHelp;

    QString help;

    // Sizes that follow the expansion: 0 collapsed, 1 expanded, between while it moves.
    static qreal spacing(qreal expansion) { return 3 + 2 * expansion; }
    static qreal barHeight(qreal expansion) { return 3 + 2 * expansion; }

    bool operator==(const VolumeRowModel&) const = default;
};

VolumeRowModel volumeRowModel(const VolumeInfo& volume, const QSet<QString>& expandedDisks,
                              std::optional<double> ssdTemp);

struct StorageBlockModel {
    QString title;
    TrailingText trailing;  // the machine's read and write rates, in ink2
    QList<VolumeRowModel> rows;
    bool operator==(const StorageBlockModel&) const = default;
};

StorageBlockModel storageBlockModel(const Snapshot& snapshot, const QSet<QString>& expandedDisks);
