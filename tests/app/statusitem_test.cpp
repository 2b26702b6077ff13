// The delegate's status item offscreen: least work per sample, image placement,
// the sampler made on first use, the popover's scheme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <cstdlib>

#include "app/app_delegate.h"
#include "app/status_title.h"
#include "platform/desktop/status_item.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "tests/app/delegate_components.h"
#include "tests/support/view_pictures.h"
#include "tests/support/text_fit.h"

namespace {

// Feeds snapshots from sample() to an AppDelegate and checks what each refresh leaves behind:
// title, icon key, image and number of paints. The fixture supplies settings, clock and directory,
// and its make() builds a delegate on them whose sampler factory records when it is used. Where
// paints are counted, processEvents() must follow the refresh, because Qt delivers repaints
// through the event loop; PaintCounter returns false so that the bar still gets the events it
// counts. The last test renders the bar in several states and looks, and measures ink or text fit.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Delegates from make() use the fixture's defaults, clock and this pointer, so they must not
// outlive it. The tests hold them in locals, which are gone before the fixture is torn down.
class StatusItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        ASSERT_TRUE(dir.isValid());
        // Set before Defaults is constructed, so that a path taken from the environment there
        // already points into the temporary directory. The variable stays set for the rest of the
        // process.
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        defaults = std::make_unique<Defaults>("statusitem");
    }
    std::unique_ptr<AppDelegate> make(std::function<Appearance::Scheme()> system = {}) {
        AppComponents c = testsupport::delegateComponents(*defaults, clock, dir.path());
        c.makeSampler = [this](double interval) {
            // Records the call itself as well as the value: while madeWith is empty, no sampler
            // has been made.
            madeWith = interval;
            return std::make_unique<Sampler>(interval, makeSystemReaders(clock), clock);
        };
        c.systemScheme = std::move(system);
        return std::make_unique<AppDelegate>(std::move(c));
    }
    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<Defaults> defaults;
    std::optional<double> madeWith;
};

// Everything but the battery is fixed: 42% CPU, 2 of 8 GiB memory, 300 GB free of 1 TB. Two
// samples with the same arguments are therefore equal, and a difference in the result comes from
// the battery.
Snapshot sample(double battery, bool charging) {
    Snapshot s;
    s.cpuTotal = 42;
    s.memTotal = 8ULL << 30;
    s.memUsed = 2ULL << 30;
    VolumeInfo v;
    v.id = "/";
    v.total = 1'000'000'000'000;
    v.free = 300'000'000'000;
    s.volumes = {v};
    BatteryInfo b;
    b.percent = battery;
    b.charging = charging;
    b.plugged = charging;
    s.battery = b;
    return s;
}

TEST_F(StatusItemTest, SameSnapshotTwiceSetsNothingTheSecondTime) {
    auto d = make();
    d->prefs.setShowBattery(true);
    d->createStatusItem();
    QWidget* bar = d->statusItem()->anchor();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->isVisible(); }));
    PaintCounter counter;
    bar->installEventFilter(&counter);

    d->refreshStatusItem(sample(80, false));
    QApplication::processEvents();
    EXPECT_EQ(bar->windowTitle(), d->lastTitle->plainText());
    EXPECT_EQ(d->lastIconKey, "80-false");
    const qint64 icon = d->statusItem()->tray()->icon().cacheKey();
    // The baseline is taken after the first refresh, so paints still due from showing the bar are
    // already included.
    const int paintsAfterFirst = counter.paints;
    EXPECT_GE(paintsAfterFirst, 1);

    d->refreshStatusItem(sample(80.4, false));  // same whole percent
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, paintsAfterFirst) << "an unchanged title and image repaint nothing";
    // A QIcon built anew gets a new cache key even if it looks the same, so an equal key shows
    // that the tray icon was not set again.
    EXPECT_EQ(d->statusItem()->tray()->icon().cacheKey(), icon);

    // One percent more changes the key and must repaint. This also proves that the counter sees
    // repaints, without which the equality above would mean nothing.
    d->refreshStatusItem(sample(81, false));
    QApplication::processEvents();
    EXPECT_EQ(d->lastIconKey, "81-false");
    EXPECT_GT(counter.paints, paintsAfterFirst);
}

TEST_F(StatusItemTest, ImageLeftInCompactRightOtherwise) {
    const QSizeF title(80, 16), image(18, 14);
    const StatusBarLayout compact = statusBarLayout(title, image, true);
    EXPECT_EQ(compact.image.left(), 0);
    // The gap is 4: compact puts the title at 18 + 4 = 22, while the full form puts the image at
    // 80 + 4 = 84 and ends at 84 + 18 = 102. The height is the larger of 16 and 14.
    EXPECT_EQ(compact.title.left(), 22);
    const StatusBarLayout full = statusBarLayout(title, image, false);
    EXPECT_EQ(full.title.left(), 0);
    EXPECT_EQ(full.image.left(), 84);
    EXPECT_EQ(full.size, QSizeF(102, 16));
    // With an empty title the gap goes too, leaving exactly the image's size.
    const StatusBarLayout glyphOnly = statusBarLayout(QSizeF(), image, true);
    EXPECT_EQ(glyphOnly.size, image);
    EXPECT_TRUE(glyphOnly.title.isEmpty());

    // The delegate: compact with nothing warning shows the gauge alone.
    auto d = make();
    d->prefs.setCompactMenuBar(true);
    // No status item has been created here; the refresh still updates the last title, image and
    // key.
    d->refreshStatusItem(sample(80, false));
    EXPECT_EQ(d->lastIconKey, "glyph");
    EXPECT_EQ(d->lastImage.kind, StatusImage::gauge);
    EXPECT_TRUE(d->lastTitle->isEmpty());
}

TEST_F(StatusItemTest, SamplerMadeOnFirstUseWithTheInterval) {
    defaults->setDouble("interval", 2.0);
    auto d = make();
    EXPECT_FALSE(d->hasSampler());
    EXPECT_FALSE(madeWith);
    Sampler& s = d->sampler();
    EXPECT_EQ(madeWith, 2.0);
    // The same address shows that a second call returns the existing sampler instead of making
    // another.
    EXPECT_EQ(&d->sampler(), &s);
    EXPECT_EQ(s.interval(), 2.0);
}

TEST_F(StatusItemTest, PopoverSchemeTable) {
    using S = Appearance::Scheme;
    struct Case { int appearance; std::optional<S> system; S expected; };
    // Appearance 0 follows the system, 1 is light and 2 is dark. The last two rows pair a fixed
    // choice with the opposite system scheme, so a delegate that followed the system would fail
    // them. Without a system value the result is light.
    const Case cases[] = {
        {0, std::nullopt, S::light}, {0, S::dark, S::dark}, {1, S::dark, S::light}, {2, S::light, S::dark},
    };
    for (const Case& c : cases) {
        auto d = make([&] { return c.system.value_or(Appearance::schemeForPortalValue(std::nullopt)); });
        d->prefs.setAppearance(c.appearance);
        EXPECT_EQ(d->popoverScheme(), c.expected) << c.appearance;
    }
}

struct InkCount {
    int inside = 0;
    int outside = 0;
};

// Pixels within 24 of `ink` in every channel, inside and outside `where`.
InkCount inkIn(const QImage& image, const QColor& ink, const QRect& where) {
    InkCount n;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // With black ink, (24, 24, 24) counts and (25, 0, 0) does not. Strongly blended edge
            // pixels drop out, so the counts are lower than the visible shape.
            if (std::abs(c.red() - ink.red()) > 24 || std::abs(c.green() - ink.green()) > 24 ||
                std::abs(c.blue() - ink.blue()) > 24 || c.alpha() < 230)
                continue;
            ++(where.contains(x, y) ? n.inside : n.outside);
        }
    return n;
}

TEST_F(StatusItemTest, Pictures) {
    auto d = make();
    struct State { const char* name; bool compact; Snapshot snap; };
    Snapshot warning = sample(15, false);
    warning.cpuTotal = 96;
    // The three states cover the full bar while charging, compact with a low battery and high CPU,
    // and compact with nothing to warn about. The show preferences are on throughout, so it is the
    // compact setting and the snapshot that decide what appears.
    const State states[] = {{"full", false, sample(64, true)}, {"compact-warning", true, warning},
                            {"gauge", true, sample(80, false)}};
    d->prefs.setShowCPU(true);
    d->prefs.setShowRAM(true);
    d->prefs.setShowBattery(true);
    d->createStatusItem();
    for (const State& st : states) {
        d->prefs.setCompactMenuBar(st.compact);
        d->refreshStatusItem(st.snap);
        for (const auto& look : testsupport::allLooks) {
            QImage img = testsupport::render(*d->statusItem()->anchor(), look);
            EXPECT_FALSE(testsupport::savePicture(img, "shell", std::string("statusbar-") + st.name, look).empty());
            if (std::string(st.name) == "gauge") {
                // The gauge alone: drawn in the scheme's ink on the bar's background,
                // all of it where the glyph goes.
                const QRect glyph(StatusItem::barPadding - 1, 0, int(gaugeGlyphSize.width()) + 2, img.height());
                const InkCount ink = inkIn(img, Palette::color(Palette::ink, look.scheme), glyph);
                // At least 20 inside shows that the glyph was really drawn; none outside shows
                // that no title text was drawn beside it.
                EXPECT_GE(ink.inside, 20) << testsupport::schemeName(look.scheme);
                EXPECT_EQ(ink.outside, 0) << testsupport::schemeName(look.scheme);
            } else {
                EXPECT_TRUE(testsupport::textsFit(*d->statusItem()->anchor(), std::string("statusbar-") + st.name,
                                                  look.language));
            }
        }
    }
}

}  // namespace
