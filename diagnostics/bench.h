#pragma once
// The benchmark mode's measuring tools: the process's own CPU time and its use
// of a core over a window in which the main run loop keeps running.
#include <QRect>
#include <QString>

#include <memory>

class QWidget;

// User plus system CPU seconds of the whole process, every thread included.
double processCPUSeconds();
// Runs the main run loop for 2 s unmeasured, then for `seconds`; the CPU use
// over that window as a percentage of one core (above 100 when several
// threads were busy at once).
double measureCPU(double seconds);

struct BenchFigures {
    double interval = 0;  // the settings' sampling interval, seconds
    double closed = 0, withAnimation = 0, withoutAnimation = 0;  // percent of a core
};
// The mode's one line (without the line feed).
QString benchLine(const BenchFigures& figures);

// The benchmark's panel window: mapped and drawn, yet beside the screens
// (`screens`, the desktop's whole area), so nothing of it covers the user's
// screen where no compositor applies its near-zero opacity.
QRect benchWindowRect(const QRect& screens);
// That window, placed there, not shown yet.
std::unique_ptr<QWidget> makeBenchWindow();
