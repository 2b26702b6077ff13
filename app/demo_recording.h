#pragma once
// The demo recorder: the popover's panel filmed for 7.4 s while the storage
// rows are toggled four times, into a normal-speed and a four-times-slowed
// video. Main thread only.
#include <QPointer>
#include <QSize>
#include <QString>

#include <array>
#include <memory>

#include "app/demo_writer.h"

class AppDelegate;

// The seconds at which "demoToggleDisk" is posted, and the length of the film.
inline constexpr std::array<double, 4> demoSteps{1.0, 2.6, 4.2, 5.8};
inline constexpr double demoLength = 7.4;
// The frame in points; pixels follow the screen's scale.
inline constexpr QSize demoPoints{300, 760};

struct DemoRecording {
    QPointer<AppDelegate> delegate;
    double start = 0;  // the delegate's monotonic clock, seconds
    int nextStep = 0;
    int frames = 0;  // frames drawn, whether or not a writer took them
    std::unique_ptr<DemoWriter> normal, slow;
    QString folder;
};

// The writer of `fileName` in `folder`; an old file of that name goes first.
// None when the video cannot be made; `error` says why.
std::unique_ptr<DemoWriter> makeDemoWriters(const QString& fileName, const QString& folder, QSize pixels,
                                            std::string* error = nullptr);

// Makes the folder, opens the popover when it is closed and creates both
// writers; none when a writer cannot be made (nothing is recorded then, no
// video is left behind and "fan.log" says why).
std::unique_ptr<DemoRecording> startDemoRecording(AppDelegate& delegate, const QString& folder);

// One tick of the 1/30-s timer: at most one toggle, one frame into both
// videos, and at 7.4 s the end (both videos finished, one line in "fan.log";
// a video that could not be written whole is removed and the line says so).
// False once the recording is over, so the timer stops.
bool demoFrame(DemoRecording& recording);
