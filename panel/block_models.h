#pragma once
// What the load tiles, the temperature block and the memory block show, from
// one snapshot and the sampler's published histories: texts, colour roles and
// values. Thresholds compare the raw values, never the rounded texts.
#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "core/snapshot.h"
#include "kit/palette.h"

struct TrailingText {
    QString text;
    Palette::Role role = Palette::ink;
    bool operator==(const TrailingText&) const = default;
};

struct LoadTileModel {
    QString title;
    int no = 0;
    std::optional<TrailingText> trailing;
    QString value;
    QString unit;
    Palette::Role valueRole = Palette::graph;
    QList<double> history;
    Palette::Role sparklineRole = Palette::graph;
    bool operator==(const LoadTileModel&) const = default;
};

struct TempBlockModel {
    QString title;
    int no = 0;
    std::optional<TrailingText> trailing;
    QList<double> history;
    bool operator==(const TempBlockModel&) const = default;
};

struct MemBlockModel {
    QString title;
    int no = 0;
    std::optional<TrailingText> trailing;
    QString used;   // GiB, one decimal
    QString unit;   // "GB"
    Palette::Role usedRole = Palette::graph;
    QString total;  // "/ 16.0 GB"
    double fraction = 0;
    Palette::Role barRole = Palette::graph;
    QString detail;  // compressed and swap
    Palette::Role detailRole = Palette::ink3;
    bool operator==(const MemBlockModel&) const = default;
};

// hot from 85 %, graph below.
Palette::Role loadRole(double percent);
// hot from 85 °C, ink below.
Palette::Role temperatureRole(double celsius);

LoadTileModel cpuTileModel(const Snapshot& s, const std::vector<double>& cpuHistory);
LoadTileModel gpuTileModel(const Snapshot& s, const std::vector<double>& gpuHistory);
TempBlockModel tempBlockModel(const std::vector<double>& tempHistory);
MemBlockModel memBlockModel(const Snapshot& s);
