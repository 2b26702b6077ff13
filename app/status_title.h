#pragma once
// The status item's title: the figures the user picked, as runs of label and
// value text, a value in its warning state drawn in the warning colour; and the
// two glyphs drawn beside it (battery, and the gauge of compact mode).
#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include "core/snapshot.h"

class Prefs;
class QPainter;

struct StatusRun {
    enum Kind { label, value };
    QString text;
    Kind kind = value;
    bool warning = false;

    bool operator==(const StatusRun&) const = default;
};

// Equal when every run's text and attributes are equal, like two attributed strings.
struct StatusTitle {
    QList<StatusRun> runs;

    bool isEmpty() const { return runs.isEmpty(); }
    QString plainText() const;
    bool operator==(const StatusTitle&) const = default;
};

// The warning colour of a figure, #D9614F.
inline const QColor statusWarningColor{0xD9, 0x61, 0x4F};

StatusTitle menuBarTitle(const Snapshot& snapshot, const Prefs& prefs, bool compact);

// Labels 12 px DemiBold, values 12 px Regular with tabular digits.
QSizeF statusTitleSize(const StatusTitle& title);
// Draws the runs left to right from `origin` (top left of the text line) in
// `ink`, warning values in the warning colour.
void paintStatusTitle(QPainter& painter, const StatusTitle& title, QPointF origin, const QColor& ink);

// "80-false": the whole percent and the charging flag; never fails (a percent
// that is not finite counts as 0, and it is kept within 0-100).
QString batteryIconKey(const BatteryInfo& battery);

// A strong flag so that the arguments cannot be swapped unnoticed.
enum class Charging : bool { no = false, yes = true };

// Glyph sizes in points; the glyphs are drawn in black (alpha as designed) and
// tinted when shown, like template images.
inline constexpr QSizeF batteryGlyphSize{25, 12};
inline constexpr QSizeF gaugeGlyphSize{18, 14};
// Draws into a painter whose (0, 0) is the glyph's top left, at any scale.
bool drawBatteryGlyph(QPainter& painter, Charging charging, double percent);
bool drawGaugeGlyph(QPainter& painter);
