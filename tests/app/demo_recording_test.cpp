// The demo recorder on a real delegate and panel, offscreen, ticked by hand on a
// manual clock: the toggle script, the two videos, the end and its log line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>
#include <cmath>

#include "app/app_delegate.h"
#include "services/app_notifications.h"
#include "app/demo_recording.h"
#include "app/panel_container.h"
#include "platform/desktop/popover_window.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "tests/app/delegate_components.h"
#include "tests/app/video_probe.h"
#include "tests/support/files.h"
#include "tests/support/view_pictures.h"

namespace {

// Runs recordings by calling demoFrame directly, with no frame timer, so the test decides what
// time each frame sees. startDemoRecording hands back the recording, or null on failure; drive
// then alternates one frame with one step of the manual clock until demoFrame returns false.
// Toggles are counted through the shared notification object, and outcomes are read back from
// disk: the video files and fan.log. The failure tests arrange the file system or a process limit
// so that opening or writing the videos fails, then check what is left behind and logged.
constexpr double frameGap = 1.0 / 30;

// How often `text` occurs in `log`.
int count(const std::string& log, const std::string& text) {
    int n = 0;
    // The search resumes behind each match, so overlapping matches are not counted. The text must
    // not be empty, or the position would never move on.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
    return n;
}

struct Tick {
    double t;   // seconds into the recording
    int posts;  // "demoToggleDisk" notifications during the tick
};

class DemoRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        ASSERT_TRUE(dir.isValid());
        // Both folders are redirected before the settings and the delegate are made, so that a run
        // stays inside the temporary folder.
        setenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit().constData(), 1);
        setenv("XDG_STATE_HOME", dir.filePath("state").toLocal8Bit().constData(), 1);
        defaults = std::make_unique<Defaults>("demo");
        d = std::make_unique<AppDelegate>(testsupport::delegateComponents(*defaults, clock, dir.path()));
        d->createStatusItem();
        // The notification object is shared and outlives the test. With the delegate as context,
        // the connection ends with it, and a post in the same thread is counted before demoFrame
        // returns.
        QObject::connect(&AppNotifications::shared(), &AppNotifications::posted, d.get(), [this](const QString& name) {
            if (name == QLatin1String("demoToggleDisk")) ++posts;
        });
    }

    // Ticks until the recording ends; the clock moves by `gap(t)` between ticks.
    std::vector<Tick> drive(DemoRecording& r, const std::function<double(double)>& gap) {
        std::vector<Tick> ticks;
        for (;;) {
            const int before = posts;
            // Read before the frame; the clock moves only after it, so this is the time demoFrame
            // works with.
            const double t = clock.uptime() - r.start;
            const bool more = demoFrame(r);
            ticks.push_back({t, posts - before});
            // The tick on which demoFrame returns false is already stored, so ticks.back() is the
            // closing one. The cap stops a recording that never ends; 7.4 s at 30 ticks a second
            // needs only about 223.
            if (!more || ticks.size() > 1000) return ticks;
            // Queued work from this tick is served before time moves on to the next frame.
            QApplication::processEvents();
            clock.advance(gap(t));
        }
    }

    std::string file(const QString& name) const {
        return QFile::encodeName(dir.filePath("demo/" + name)).toStdString();
    }
    std::string fanLog() const { return testsupport::readFile(dir.filePath("state/Pelorin/fan.log").toStdString()); }

    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<Defaults> defaults;
    // Declared after the clock and settings it points to, so it is destroyed before them.
    std::unique_ptr<AppDelegate> d;
    int posts = 0;
};

TEST_F(DemoRecordingTest, ScriptAfterAStallAndBothVideos) {
    // Old videos in the folder are replaced.
    ASSERT_TRUE(QDir(dir.path()).mkpath("demo"));
    // This text cannot be decoded, so the probes below would fail if it were left in place.
    for (const char* name : {"原速.mp4", "慢動作4倍.mp4"}) {
        QFile old(QString::fromStdString(file(QString::fromUtf8(name))));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("not a video");
    }
    auto r = startDemoRecording(*d, dir.filePath("demo"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(d->popover().isShown());
    EXPECT_EQ(r->normal->size(), QSize(300, 760)) << "an offscreen screen has scale 1";
    QApplication::processEvents();  // the panel's height reaches the container

    // A stall of 4 s at 0.5 s: the three toggles it passed follow on consecutive ticks.
    const std::vector<Tick> ticks = drive(*r, [](double t) { return t > 0.49 && t < 0.51 ? 4.0 : frameGap; });
    std::vector<size_t> posted;
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_LE(ticks[i].posts, 1) << "at most one toggle per tick";
        if (ticks[i].posts) posted.push_back(i);
    }
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[1], posted[0] + 1);
    EXPECT_EQ(posted[2], posted[1] + 1);
    // Tick 15 falls on 0.5 s, the only one inside the window (its neighbours are at 0.467 and
    // 0.533), so the next comes at 4.5 s. The overdue toggles then go out at about 4.5, 4.533 and
    // 4.567 s.
    EXPECT_NEAR(ticks[posted[0]].t, 4.5, 0.01);
    for (size_t k = 0; k < 4; ++k) EXPECT_GE(ticks[posted[k]].t, demoSteps[k]);
    // Checked against the tick before, not a fixed time: 39 gaps after 4.5 s give 5.8 s only up to
    // rounding, so the toggle may fall one tick later.
    EXPECT_LT(ticks[posted[3] - 1].t, demoSteps[3]) << "the last toggle on the first tick at or after 5.8 s";
    // The end: the first tick at or after 7.4 s.
    EXPECT_GE(ticks.back().t, demoLength);
    EXPECT_LT(ticks[ticks.size() - 2].t, demoLength);

    // The closing tick is drawn too. That makes about 104 frames: 16 up to 0.5 s and 88 from 4.5
    // to 7.4 s.
    EXPECT_EQ(r->frames, int(ticks.size()));
    const std::string log = fanLog();
    const std::string expected = "示範錄影完成：" + std::to_string(ticks.size()) + " 張，" + dir.filePath("demo").toStdString() + "\n";
    // Only the end of the log is compared. The size test comes first because the unsigned
    // subtraction would wrap on a shorter log.
    EXPECT_TRUE(log.size() >= expected.size() && log.compare(log.size() - expected.size(), expected.size(), expected) == 0)
        << log;

    const auto normal = testsupport::probeVideo(file("原速.mp4"));
    const auto slow = testsupport::probeVideo(file("慢動作4倍.mp4"));
    EXPECT_EQ(normal.frames, r->frames) << normal.error.toStdString();
    EXPECT_EQ(slow.frames, r->frames) << slow.error.toStdString();
    // The last frame is shown for one more gap. Length follows the clock, not the frame count:
    // about 7.43 s here, where 104 frames at 30 a second would last under 3.5 s.
    const double length = ticks.back().t + frameGap;
    EXPECT_NEAR(normal.duration, length, 0.05);
    EXPECT_NEAR(slow.duration, 4 * length, 0.2);

    // The panel hangs from the top, scaled to the width; below it the frame stays grey.
    const QImage last = testsupport::decodedFrame(file("原速.mp4"), r->frames - 1, 300, 760);
    ASSERT_FALSE(last.isNull());
    testsupport::savePicture(last, "demo", "last-frame", {Palette::scheme(&d->popover()), d->prefs.language()});
    const double panel = d->panelContainer().appliedHeight();
    ASSERT_GT(panel, 100);
    // A taller panel could reach the sampled bottom row, 759, and hide the grey.
    if (panel < 750) {
        for (int x : {0, 150, 299}) {
            const QColor c = last.pixelColor(x, 759);
            EXPECT_NEAR(c.red(), 128, 3) << x;
            EXPECT_NEAR(c.green(), 128, 3) << x;
            EXPECT_NEAR(c.blue(), 128, 3) << x;
        }
    }
    const QColor top = last.pixelColor(150, 20);
    // Grey within the tolerance of 3 per channel sums to 9 at most, well below 30.
    EXPECT_GT(std::abs(top.red() - 128) + std::abs(top.green() - 128) + std::abs(top.blue() - 128), 30)
        << "the panel is drawn at the top";
}

TEST_F(DemoRecordingTest, ADelegateGoneEndsTheRecordingSilently) {
    auto r = startDemoRecording(*d, dir.filePath("demo"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(demoFrame(*r));
    // The recording outlives the delegate and has to notice its absence on the next frame, writing
    // neither a completion nor a failure line.
    d.reset();
    EXPECT_FALSE(demoFrame(*r));
    EXPECT_EQ(fanLog(), "");
}

TEST_F(DemoRecordingTest, NoVideoWithoutAFolderAndOneLineEachTime) {
    // A file where the folder should be: neither the folder nor a writer can be made.
    QFile blocker(dir.filePath("demo"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string line = "示範錄影無法開始：" + dir.filePath("demo").toStdString() + "/原速.mp4";
    EXPECT_FALSE(startDemoRecording(*d, dir.filePath("demo")));
    EXPECT_EQ(count(fanLog(), line), 1) << fanLog();
    d->recordDemo(dir.filePath("demo"));
    // The search covers all descendants of the delegate, so a timer left by the failed start would
    // show up at any depth.
    EXPECT_TRUE(d->findChildren<QTimer*>().isEmpty()) << "no frame timer";
    EXPECT_EQ(count(fanLog(), line), 2) << fanLog();
}

TEST_F(DemoRecordingTest, ASecondVideoThatCannotBeMadeTakesTheFirstAlong) {
    // A folder in the slow-motion video's place.
    ASSERT_TRUE(QDir(dir.path()).mkpath("demo/慢動作4倍.mp4"));
    EXPECT_FALSE(startDemoRecording(*d, dir.filePath("demo")));
    // The normal-speed file could be created, but a failed start must not leave it behind alone.
    EXPECT_FALSE(QFile::exists(dir.filePath("demo/原速.mp4")));
    EXPECT_EQ(count(fanLog(), "示範錄影無法開始：" + dir.filePath("demo/慢動作4倍.mp4").toStdString()), 1)
        << fanLog();
}

TEST_F(DemoRecordingTest, VideosThatCannotBeWrittenWholeGoAndTheLineSaysSo) {
    auto r = startDemoRecording(*d, dir.filePath("demo"));
    ASSERT_TRUE(r);
    // No file may grow past 4 KiB: "fan.log" stays below, the videos cannot.
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error the recorder can report, so it is set before the limit.
    const auto previousSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit drops; the hard one stays, which lets an unprivileged process raise it
    // again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::vector<Tick> ticks = drive(*r, [](double) { return frameGap; });
    // The limit covers the whole process, so it is lifted before the checks and before the signal
    // regains its old handling.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previousSignal);

    // Failed writes do not cut the recording short; it runs its full length and reports both files
    // in one line.
    EXPECT_GE(ticks.back().t, demoLength);
    EXPECT_FALSE(QFile::exists(dir.filePath("demo/原速.mp4")));
    EXPECT_FALSE(QFile::exists(dir.filePath("demo/慢動作4倍.mp4")));
    EXPECT_EQ(count(fanLog(), "示範錄影失敗：原速.mp4、慢動作4倍.mp4，" + dir.filePath("demo").toStdString()), 1)
        << fanLog();
    EXPECT_EQ(fanLog().find("示範錄影完成"), std::string::npos);
}

TEST_F(DemoRecordingTest, FrameSizeFollowsTheScreenScale) {
    // Pixels for the 300 × 760-point frame, odd sides rounded up to even.
    struct Case {
        double scale;
        QSize pixels;
    };
    const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    // At 1.25 the width is 375, rounded up to 376, while 950 is already even. Only the row
    // matching the current screen is tested.
    for (const Case& c : {Case{1, {300, 760}}, Case{1.25, {376, 950}}, Case{2, {600, 1520}}}) {
        if (std::abs(c.scale - scale) > 1e-6) continue;
        auto r = startDemoRecording(*d, dir.filePath("demo"));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->normal->size(), c.pixels);
        EXPECT_EQ(r->slow->size(), c.pixels);
        return;
    }
    GTEST_SKIP() << "no case for scale " << scale;
}

}  // namespace
