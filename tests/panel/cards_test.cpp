// The load-history, battery-health and keep-awake cards: their models as
// tables, the chart geometry, the cards over the real history, log, settings
// and keep-awake objects, and their pictures. The time zone is fixed (UTC+8)
// by the test's environment.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeZone>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "services/awake/auto_awake.h"
#include "services/history/battery_log.h"
#include "services/history/load_history.h"
#include "core/l10n.h"
#include "core/prefs.h"
#include "kit/buttons.h"
#include "panel/awake_card.h"
#include "panel/battery_card.h"
#include "panel/fly_host.h"
#include "panel/flyout.h"
#include "panel/load_card.h"
#include "platform/desktop/login_item.h"
#include "platform/desktop/power_inhibitor.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/view_pictures.h"
#include "tests/support/text_fit.h"

namespace {

using Bucket = LoadHistory::Bucket;
using Range = LoadHistory::Range;
using testsupport::allLooks;
using testsupport::Look;

// 2026-12-17 10:00 local time.
const Clock::WallTime kNow = Clock::WallTime(std::chrono::seconds(QDateTime(QDate(2026, 12, 17), QTime(10, 0)).toSecsSinceEpoch()));

// Reads the fields as local time, so the instant depends on the process's time zone. With the
// fixed UTC+8, at(17, 9, 0) is one hour before kNow.
Clock::WallTime at(int day, int hour, int minute) {
    return Clock::WallTime(std::chrono::seconds(QDateTime(QDate(2026, 12, day), QTime(hour, minute)).toSecsSinceEpoch()));
}

// The average and the maximum are separate arguments because a card's peak comes from cpuMax.
// Leaving out the app gives a bucket whose peak text has no name in brackets.
Bucket bucket(Clock::WallTime t, double cpu, double cpuMax, std::optional<QString> app = std::nullopt, double gpu = 10) {
    Bucket b;
    b.t = t;
    b.cpu = cpu;
    b.gpu = gpu;
    b.cpuMax = cpuMax;
    b.app = std::move(app);
    return b;
}

class CardsTest : public ::testing::Test {
protected:
    // Runs before each test body, so the config directory is in place before a test builds its
    // Defaults. The directory belongs to the fixture object, and gtest makes a new one per test,
    // so stored settings do not leak from one test to the next.
    void SetUp() override {
        testsupport::guiApp();
        L10n::language = 0;
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit().constData(), 1);
    }
    // The language is a static shared by the whole process. Resetting it here also covers a test
    // that leaves early through a failed ASSERT.
    void TearDown() override { L10n::language = 0; }
    QTemporaryDir dir;
};

TEST_F(CardsTest, TheTimeZoneIsFixed) {
    // POSIX zone strings count hours west of Greenwich as positive, so CST-8 means eight hours
    // ahead of UTC, 28800 s. The wall-clock texts expected below hold in that zone.
    ASSERT_EQ(QDateTime::fromSecsSinceEpoch(0).offsetFromUtc(), 8 * 3600) << "run with TZ=CST-8";
}

TEST_F(CardsTest, BelowTwoBucketsOnlyTheNote) {
    // One bucket makes no line, so it is treated like none. The note is the same text for every
    // range, and the peak, its index and the start of the axis stay empty.
    for (Range range : LoadHistory::allRanges) {
        for (size_t n : {0u, 1u}) {
            std::vector<Bucket> buckets(n, bucket(at(17, 9, 30), 20, 40));
            const LoadCardModel m = loadCardModel(buckets, range, kNow);
            ASSERT_TRUE(m.note);
            EXPECT_EQ(*m.note, L10n::text("24 小時剛開始記錄"));
            EXPECT_TRUE(m.peak.isEmpty());
            EXPECT_TRUE(m.axisStart.isEmpty());
            EXPECT_FALSE(m.peakIndex);
        }
    }
}

TEST_F(CardsTest, LoadCardPeakAndAxis) {
    struct Case {
        const char* name;
        Range range;
        std::vector<Bucket> buckets;
        QString axisStart;
        QString peak;
    };
    // The axis starts at kNow minus the range: 10:00 less one hour is 09:00, less six is 04:00,
    // less a day is 10:00 again, and less seven days is shown as the date 12/10. The peak is the
    // bucket with the highest cpuMax: in the first row 60 is shown, not that bucket's average of
    // 30.
    const Case cases[] = {
        {"two buckets", Range::day1, {bucket(at(17, 9, 0), 20, 40), bucket(at(17, 9, 5), 30, 60, "Blender")},
         "10:00", "最高 CPU 60%・09:05（Blender）"},
        {"equal peaks: the earlier", Range::day1,
         {bucket(at(17, 8, 0), 20, 80, "Resolve"), bucket(at(17, 9, 0), 20, 80, "Blender"), bucket(at(17, 9, 5), 20, 10)},
         "10:00", "最高 CPU 80%・08:00（Resolve）"},
        {"49.5 reads 50", Range::hour1, {bucket(at(17, 9, 10), 20, 49.5), bucket(at(17, 9, 11), 20, 12)}, "09:00",
         "最高 CPU 50%・09:10"},
        {"49.49 reads 49", Range::hour6, {bucket(at(17, 9, 10), 20, 49.49), bucket(at(17, 9, 11), 20, 12)}, "04:00",
         "最高 CPU 49%・09:10"},
        {"a peak of yesterday has its date", Range::day1,
         {bucket(at(16, 23, 30), 20, 95, "ffmpeg"), bucket(at(17, 9, 0), 20, 40)}, "10:00", "最高 CPU 95%・12/16 23:30（ffmpeg）"},
        {"seven days: a date on the axis", Range::day7, {bucket(at(12, 9, 0), 20, 40), bucket(at(15, 9, 0), 20, 70)},
         "12/10", "最高 CPU 70%・12/15 09:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadCardModel m = loadCardModel(c.buckets, c.range, kNow);
        // Two buckets are already enough for a chart, so none of these rows may bring the note
        // back.
        EXPECT_FALSE(m.note);
        EXPECT_EQ(m.axisStart, c.axisStart);
        EXPECT_EQ(m.axisEnd, "現在");
        EXPECT_EQ(m.legendCpu, "CPU");
        EXPECT_EQ(m.legendGpu, "GPU");
        EXPECT_EQ(m.peak, c.peak);
        EXPECT_EQ(m.span, LoadHistory::window(c.range));
    }
}

TEST_F(CardsTest, TheHintIsTheCardsOwn) {
    // The language is read while the model is being built. A model made earlier keeps its texts,
    // which is why a new one is built after the switch back to language 0.
    L10n::language = 1;
    const LoadCardModel m = loadCardModel({}, Range::day1, kNow);
    EXPECT_EQ(m.hint, "Click to switch · right-click for menu");
    EXPECT_EQ(m.title, "Last 24 hours");
    EXPECT_EQ(L10n::text("點一下切換"), "Click to switch Auto / Max");  // the fan tile's
    L10n::language = 0;
    EXPECT_EQ(loadCardModel({}, Range::day1, kNow).hint, "點一下切換・右鍵選單");
}

TEST_F(CardsTest, DayChartPoints) {
    // One hour maps to 200 units across and 0 to 100 % to 58 units down from the top. 09:30 is
    // 1800 of 3600 s, so x is 100; a load of 50 gives y = 29. A GPU of -3 is clamped to 0 and
    // lands on the bottom edge.
    const double span = 3600;
    const Clock::WallTime start = at(17, 9, 0);
    const std::vector<Bucket> buckets{bucket(at(17, 8, 59), 130, 130, std::nullopt, 0),  // began before the start
                                      bucket(at(17, 9, 30), 50, 50, std::nullopt, -3),
                                      bucket(at(17, 10, 0), 0, 0, std::nullopt, 100)};
    const DayChartPoints p = dayChartPoints(buckets, span, start, 200, 58);
    ASSERT_EQ(p.cpu.size(), 3u);
    EXPECT_EQ(p.cpu[0], QPointF(0, 0));      // x clamped to 0, load above 100 on the top edge
    EXPECT_EQ(p.cpu[1], QPointF(100, 29));
    EXPECT_EQ(p.cpu[2], QPointF(200, 58));   // 0 on the bottom edge
    EXPECT_EQ(p.gpu[0], QPointF(0, 58));     // a GPU of 0 on the bottom edge
    EXPECT_EQ(p.gpu[1], QPointF(100, 58));
    EXPECT_EQ(p.gpu[2], QPointF(200, 0));
}

std::vector<Bucket> weekOfBuckets();

// Checks that thinning the points to the device's pixel columns cannot be seen. The full set is
// compared with the reduced one column by column, at one and at two device pixels per unit.
TEST_F(CardsTest, TheColumnReductionKeepsEveryColumnsExtremes) {
    const std::vector<Bucket> buckets = weekOfBuckets();
    const Clock::WallTime start = kNow - std::chrono::seconds(604800);
    for (qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        // Points lie about 0.1 units apart (214 / 2016), far wider than a column at this ratio, so
        // nothing is dropped and the result serves as the reference.
        const DayChartPoints all = dayChartPoints(buckets, 604800, start, 214, 58, 1e9);  // no two share a column
        const DayChartPoints kept = dayChartPoints(buckets, 604800, start, 214, 58, dpr);
        ASSERT_EQ(all.cpu.size(), 2016u);
        // A column needs four points at most: first, last, lowest and highest. At a ratio of 1
        // that allows 860 with one spare column, and at 2 it allows 1716, both below the 2016
        // buckets that go in.
        EXPECT_LE(kept.cpu.size(), size_t(4 * 214 * dpr + 4));
        // Per column: the same lowest and highest value, first and last point, nothing new.
        std::map<long, std::vector<QPointF>> allCols, keptCols;
        for (const QPointF& pt : all.cpu) allCols[long(std::floor(pt.x() * dpr))].push_back(pt);
        for (const QPointF& pt : kept.cpu) keptCols[long(std::floor(pt.x() * dpr))].push_back(pt);
        ASSERT_EQ(allCols.size(), keptCols.size());
        for (const auto& [col, pts] : allCols) {
            const auto& k = keptCols[col];
            ASSERT_LE(k.size(), 4u);
            // y grows downwards, so the smaller value of the pair is the higher load.
            auto ys = [](const std::vector<QPointF>& v) {
                auto [lo, hi] = std::minmax_element(v.begin(), v.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
                return std::pair{lo->y(), hi->y()};
            };
            // The comparison is exact, which holds because the reduction picks existing points.
            // Averaging or rounding within a column would fail here.
            EXPECT_EQ(ys(k), ys(pts)) << "column " << col;
            // The first and last points carry the line across to the neighbouring columns. Losing
            // them would change the slope between columns even with the extremes intact.
            EXPECT_EQ(k.front(), pts.front());
            EXPECT_EQ(k.back(), pts.back());
        }
    }
}

// Seven days of five-minute buckets with a wobbling load: more than nine per column.
std::vector<Bucket> weekOfBuckets() {
    std::vector<Bucket> buckets;
    for (int i = 0; i < 2016; ++i) {
        // The sum stays within 5 and 95, so clamping plays no part. The fast sine repeats about
        // every nine buckets, roughly one column at a ratio of 1, so columns have real highs and
        // lows to lose; the slow cosine varies how large the swings are.
        const double cpu = 50 + 45 * std::sin(i * 0.7) * std::cos(i * 0.013);
        // The first bucket falls exactly on the start of the week and the last, with i = 2015,
        // five minutes before kNow. The GPU is half the CPU, which keeps the two lines apart.
        buckets.push_back(bucket(kNow - std::chrono::seconds(604800 - 300 * i), cpu, cpu, std::nullopt, cpu / 2));
    }
    return buckets;
}

TEST_F(CardsTest, ColumnwiseDrawingCoversWhatStrokingCovers) {
    const std::vector<Bucket> buckets = weekOfBuckets();
    const Clock::WallTime start = kNow - std::chrono::seconds(604800);
    for (qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        const DayChartPoints pts = dayChartPoints(buckets, 604800, start, 214, 58, dpr);
        // Both pictures come from the same reduced points, so a difference can only come from the
        // way of painting. The image has dpr times as many pixels, while the painter keeps working
        // in units of 214 by 58.
        auto draw = [&](bool columnwise) {
            QImage img(QSize(214, 58) * dpr, QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            // A new QImage holds undefined pixels, and the measurements below read alpha, so the
            // ground has to be fully transparent.
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            paintDayChartSeries(p, QSizeF(214, 58), dpr, pts, QColor(0x808080), QColor(0xD9614F), columnwise);
            return img;
        };
        const QImage stroked = draw(false), columns = draw(true);
        // Per column, the first and last row the lines cover (more than half opaque).
        auto extent = [](const QImage& img, int x) {
            // A result of -1 for both ends means that nothing in the column is more than half
            // opaque. Two such columns compare as equal.
            int top = -1, bottom = -1;
            for (int y = 0; y < img.height(); ++y)
                if (qAlpha(img.pixel(x, y)) > 128) {
                    if (top < 0) top = y;
                    bottom = y;
                }
            return std::pair{top, bottom};
        };
        // There are two limits. No column may be off by more than 2 * dpr + 1 pixels, 3 at a ratio
        // of 1 and 5 at 2, while nine in ten must be within dpr pixels. At a ratio of 1 that is
        // 192 of 214 columns.
        int close = 0;
        for (int x = 0; x < stroked.width(); ++x) {
            const auto [t1, b1] = extent(stroked, x);
            const auto [t2, b2] = extent(columns, x);
            EXPECT_LE(std::abs(t1 - t2), 2 * dpr + 1) << "column " << x;
            EXPECT_LE(std::abs(b1 - b2), 2 * dpr + 1) << "column " << x;
            if (std::abs(t1 - t2) <= dpr && std::abs(b1 - b2) <= dpr) ++close;
        }
        EXPECT_GE(close, stroked.width() * 9 / 10);
        // And the area under the curve: the same share of the chart, within 2 %.
        auto areaShare = [](const QImage& img) {
            // Counts a pixel with any alpha at all, so a faint fill under the curve is included,
            // unlike in the half-opaque test above.
            double sum = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) sum += qAlpha(img.pixel(x, y)) > 0 ? 1 : 0;
            return sum / (img.width() * img.height());
        };
        EXPECT_NEAR(areaShare(columns), areaShare(stroked), 0.02);
    }
}

TEST_F(CardsTest, HealthChartGeometry) {
    // Here the scale runs from 2 below the lowest value to 1 above the highest, 88 to 92. The
    // value 91 is then 1 of 4 steps from the top, a quarter of the height of 40, which gives y =
    // 10. The points are spread evenly over the width.
    const HealthChartGeometry three = healthChartGeometry({91, 90, 90}, 200, 40);
    EXPECT_EQ(three.lo, 88);
    EXPECT_EQ(three.hi, 92);
    ASSERT_EQ(three.points.size(), 3u);
    EXPECT_EQ(three.points[0], QPointF(0, 10));    // 0.25 H
    EXPECT_EQ(three.points[1], QPointF(100, 20));  // 0.5 H
    EXPECT_EQ(three.points[2], QPointF(200, 20));

    // Without values there is no lowest or highest to start from, so a fixed scale of 78 to 100 is
    // used.
    const HealthChartGeometry none = healthChartGeometry({}, 200, 40);
    EXPECT_EQ(none.lo, 78);
    EXPECT_EQ(none.hi, 100);
    EXPECT_TRUE(none.points.empty());

    const HealthChartGeometry one = healthChartGeometry({99.5}, 200, 40);
    EXPECT_EQ(one.hi, 100);  // 100.5 is not below 100
    ASSERT_EQ(one.points.size(), 1u);
    // With a single value there are no gaps to divide the width by. The point must still get a
    // finite place, at the left edge.
    EXPECT_EQ(one.points[0].x(), 0);
}

// The three flags stand next to each other and are easily swapped in a call: plugged, charging,
// full. An input of nullopt stands for a reading that is not available.
BatteryInfo battery(std::optional<double> health, std::optional<int> cycles, bool plugged, bool charging, bool full,
                    std::optional<int> adapter, std::optional<double> input = std::nullopt) {
    BatteryInfo b;
    b.health = health;
    b.cycles = cycles;
    b.plugged = plugged;
    b.charging = charging;
    b.full = full;
    b.adapterWatts = adapter;
    b.inputWatts = input;
    return b;
}

// The chart keeps its drawing, and draws again for new values, size or scheme.
TEST_F(CardsTest, HealthChartFollowsItsValuesSizeAndScheme) {
    HealthChart chart;
    chart.resize(214, chart.sizeHint().height());
    chart.setValues({90, 95, 93});
    const Look light{Palette::Scheme::light, testsupport::en}, dark{Palette::Scheme::dark, testsupport::en};
    const QImage first = testsupport::render(chart, light);
    EXPECT_EQ(testsupport::render(chart, light), first);
    // The same three numbers in another order have the same lowest and highest value, so the scale
    // is unchanged. The kept drawing must therefore be compared by the whole list, not by its
    // range.
    chart.setValues({95, 90, 93});
    const QImage other = testsupport::render(chart, light);
    EXPECT_NE(other, first);
    EXPECT_NE(testsupport::render(chart, dark), other);
    chart.resize(180, chart.height());
    // A new chart of the same width and values has no kept drawing, so it shows what the resized
    // one should look like.
    HealthChart narrow;
    narrow.resize(180, chart.height());
    narrow.setValues({95, 90, 93});
    EXPECT_EQ(testsupport::render(chart, light), testsupport::render(narrow, light));
    chart.setValues({90, 95, 93});
    chart.resize(214, chart.height());
    // Back at the first values, width and scheme the picture is identical again, so nothing of the
    // states in between stays behind.
    EXPECT_EQ(testsupport::render(chart, light), first);
}

TEST_F(CardsTest, BatteryLines) {
    const std::vector<BatteryLog::Entry> one{{"2026-12-17", 91, 212}};
    const std::vector<BatteryLog::Entry> two{{"2026-12-16", 91, 211}, {"2026-12-17", 90.5, 212}};
    struct Case {
        const char* name;
        BatteryInfo battery;
        // A reference, so the two lists above must outlive the table.
        const std::vector<BatteryLog::Entry>& entries;
        QString capacity, charger;
        QStringList note;
    };
    const QString started = L10n::text("曲線剛開始記錄"), since = L10n::text("曲線記錄說明"),
                  watts = L10n::text("瓦數說明"), power = L10n::text("電源瓦數說明");
    // The capacity comes from the battery reading rather than the log: the first row shows 100%
    // although its log entry says 91. Being unplugged wins over known adapter watts, which is why
    // 65 W there still reads as not connected. A missing health becomes a dash, and missing cycles
    // drop their part of the line.
    const Case cases[] = {
        {"above 100 % reads 100 %", battery(101.3, std::nullopt, false, false, false, 65), one, "100%", "沒接",
         {started, watts}},
        {"cycles", battery(91.4, 212, true, true, false, 65), two, "91%・循環 212 次", "65 W・充電中", {since, watts}},
        {"no health", battery(std::nullopt, std::nullopt, true, false, true, 96), two, "—", "96 W・已充飽",
         {since, watts}},
        {"plugged without adapter watts", battery(88, std::nullopt, true, false, false, std::nullopt), one, "88%",
         "—・接電源", {started, watts}},
        {"input watts add the power note", battery(88, std::nullopt, true, true, false, 65, 41.2), one, "88%",
         "65 W・充電中", {started, watts, power}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatteryCardModel m = batteryCardModel(c.battery, c.entries);
        EXPECT_EQ(m.capacity, c.capacity);
        EXPECT_EQ(m.charger, c.charger);
        // Splitting the note checks the order of its lines as well as their text. The first line
        // depends on the number of log entries, and the power line appears only in the row with
        // input watts.
        EXPECT_EQ(m.note.split('\n'), c.note);
        // The chart needs two days of entries, the same limit that changes the first line of the
        // note.
        EXPECT_EQ(m.chart.has_value(), c.entries.size() >= 2);
    }
}

}  // namespace

// Lets gtest print a readable status when a comparison fails. It is found through the namespace of
// its argument, so it stands outside the unnamed namespace, which is closed before it and opened
// again after it.
void PrintTo(const AwakeStatus& s, std::ostream* os) { *os << s.text.toStdString() << " in " << Palette::name(s.role); }

namespace {

// Grants every assertion: the system's keep-awake service, on this side of the bus.
class GrantingInhibitor final : public PowerInhibitor {
public:
    // Numbers count up from 1, so no two grants share one. A refusal, which would be nullopt, does
    // not occur in these tests.
    std::optional<Assertion> create(const QString&) override { return ++next; }
    void release(Assertion) override {}
    Assertion next = 0;
};

// The order of the members matters: clock and inhibitor are declared before awake, which is
// constructed from them. Defaults come before prefs, so on destruction the prefs go first, while
// the store they were given still exists.
struct AwakeRig {
    explicit AwakeRig(const QString& home) {
        defaults = std::make_unique<Defaults>(QStringLiteral("cards-awake"));
        // The autostart entry gets a path inside the test's temporary directory and a harmless
        // command, so the user's own login items are not touched.
        prefs = std::make_unique<Prefs>(*defaults, LoginItem(home.toStdString() + "/autostart/p.desktop", "/bin/true"));
        prefs->setLanguage(0);  // whatever the machine's locale
    }
    // Ten seconds of an export: the rule takes hold.
    void export_(const QString& app) {
        // One update is not enough. The first marks the start of the load, the clock then moves on
        // by busySeconds, and the second update for the same app finds that the load has lasted.
        awake.update(true, app, 0, 0);
        clock.advance(AutoAwake::busySeconds);
        awake.update(true, app, 0, 0);
    }
    ManualClock clock;
    GrantingInhibitor inhibitor;
    AutoAwake awake{clock, inhibitor};
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<Prefs> prefs;
};

TEST_F(CardsTest, AwakeStatusLine) {
    AwakeRig rig(dir.path());
    rig.prefs->setAutoAwake(false);
    AwakeFlyout card(*rig.prefs, rig.awake);
    EXPECT_FALSE(card.status());

    rig.prefs->setAutoAwake(true);
    // The card was built while the rule was off. That the line appears now, with no call to the
    // card, shows that it follows the prefs.
    EXPECT_EQ(card.status(), (AwakeStatus{"現在沒有需要保持不睡的工作", Palette::ink3}));

    rig.export_("Resolve");
    ASSERT_TRUE(rig.awake.active());
    EXPECT_EQ(card.status(), (AwakeStatus{"現在：Resolve 高負載中，保持不睡", Palette::ink}));
    // Without a reason the sentence keeps its frame and leaves the place of the app empty.
    EXPECT_EQ(awakeStatus(true, true, std::nullopt), (AwakeStatus{"現在：，保持不睡", Palette::ink}));

    // A click on the switch turns the rule off, stores it and hides the line at once.
    card.resize(card.sizeHint());
    DSSwitch* toggle = card.toggle();
    ASSERT_TRUE(toggle->isChecked());
    // The click goes to the middle of the switch, so the card needs its real size first.
    const QPointF mid(toggle->width() / 2.0, toggle->height() / 2.0);
    QMouseEvent down(QEvent::MouseButtonPress, mid, toggle->mapToGlobal(mid), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // On release the button that caused the event no longer counts as held, hence NoButton here
    // and LeftButton for the press. sendEvent delivers at once, so the checks below need no event
    // loop.
    QMouseEvent up(QEvent::MouseButtonRelease, mid, toggle->mapToGlobal(mid), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(toggle, &down);
    QApplication::sendEvent(toggle, &up);
    EXPECT_FALSE(card.status());
    // A second Defaults object of the same name reads the value back, which shows that it was
    // stored and not just held in the card's prefs.
    EXPECT_FALSE(Defaults(QStringLiteral("cards-awake")).boolean("autoAwake"));
    // And the setting changed elsewhere moves the switch.
    rig.prefs->setAutoAwake(true);
    EXPECT_TRUE(toggle->isChecked());
}

// The history as the application fills it: one sample a minute for `hours`,
// on a clock that ends at kNow; one export peak with its app.
std::unique_ptr<LoadHistory> filledHistory(ManualClock& clock, Defaults& defaults, double hours, Range range) {
    const int minutes = int(hours * 60);
    // The clock is set back first because samples take their time from it. One minute is added
    // after each sample, so the loop ends exactly at kNow. The clock must outlive the returned
    // history.
    clock.setWall(kNow - std::chrono::minutes(minutes));
    auto hist = std::make_unique<LoadHistory>(clock, std::nullopt, defaults);
    hist->setRange(range);
    for (int i = 0; i < minutes; ++i) {
        const double t = i / 60.0;
        // The terms add up to 63 at most, so the single 93.6 stays the highest sample of any range
        // that contains it. The lower limit matters too: the sines alone could reach -1.
        const double cpu = std::clamp(22 + 14 * std::sin(t / 1.7) + 9 * std::sin(t * 3.1) + (i % 17 == 0 ? 18 : 0), 2.0, 100.0);
        const double gpu = std::clamp(8 + 10 * std::cos(t / 2.3), 0.0, 100.0);
        // 150 minutes before the end is 07:30. The peak is thus within the last day but outside
        // the last hour, and a history shorter than 150 minutes has none.
        const bool peak = i == minutes - 150;
        hist->add(peak ? 93.6 : cpu, gpu, peak ? std::optional<QString>("Blender") : std::nullopt);
        clock.advance(60);
    }
    return hist;
}

TEST_F(CardsTest, LoadCardFollowsTheHistory) {
    Defaults defaults(QStringLiteral("cards-load"));
    ManualClock clock;
    auto hist = filledHistory(clock, defaults, 7, Range::hour1);
    LoadFlyout card(*hist, clock);
    EXPECT_EQ(card.model().title, "最近 1 小時");
    EXPECT_FALSE(card.model().note);
    // isVisibleTo asks whether the chart would show if the card did, so the card need not be on
    // screen.
    EXPECT_TRUE(card.chart()->isVisibleTo(&card));
    // A range step from the host shows at once.
    hist->setRange(Range::day7);
    // The title changes within the call to setRange; no events are processed in between.
    EXPECT_EQ(card.model().title, "最近 7 天");
    EXPECT_EQ(card.axisText(), "12/10|現在");
    EXPECT_EQ(card.headerText(), "最近 7 天|點一下切換・右鍵選單");

    ManualClock fresh;
    fresh.setWall(kNow);
    LoadHistory empty(fresh, std::nullopt, defaults);
    LoadFlyout emptyCard(empty, fresh);
    EXPECT_TRUE(emptyCard.model().note);
    // With no samples the note takes the chart's place.
    EXPECT_FALSE(emptyCard.chart()->isVisibleTo(&emptyCard));
}

// The panel's battery block and cup show these cards through the shared host.
TEST_F(CardsTest, TheRegionsShowTheirCards) {
    // Set before the rig is built, so that data files go to the temporary directory from the
    // start.
    setenv("XDG_DATA_HOME", (dir.path() + "/data").toLocal8Bit().constData(), 1);
    testsupport::PanelRig rig("cards-regions");
    testsupport::feed(rig.app->sampler(), rig.clock, testsupport::laptopSnapshot());
    QWidget window;
    // The unique_ptr gives the panel up, and setParent on the next line hands it to the window.
    // The window is a local, so both are gone at the end of the test.
    PanelView* panel = rig.makePanel().release();  // the window owns it
    panel->setParent(&window);
    QCoreApplication::processEvents();
    window.resize(300, int(panel->contentHeight()));
    window.show();
    // The flyout is one object for the whole process. Its hostView captures the panel pointer and
    // has to be cleared before the test ends, or later tests would call into a deleted panel.
    Flyout& flyout = Flyout::shared();
    flyout.hostView = [panel]() -> QWidget* { return panel; };

    // Sends the enter event straight to the row, so the test does not depend on where the real
    // pointer is. The card is expected as soon as the event has been delivered.
    auto hover = [](QWidget* row) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(row, &enter);
    };
    QWidget* block = panel->block(PanelItem::battery);
    ASSERT_NE(block, nullptr);
    hover(block);
    auto* battery = qobject_cast<BatteryFlyout*>(flyout.host()->card());
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(flyout.shownKey(), "battery");
    EXPECT_EQ(battery->model().capacity, "91%・循環 212 次");
    EXPECT_EQ(battery->model().charger, "65 W・充電中");

    hover(panel->footer()->cupChip());
    // The host now carries a different card. The cast yields null for any other type, so it checks
    // which card is shown; the battery pointer from before is not used again.
    ASSERT_NE(qobject_cast<AwakeFlyout*>(flyout.host()->card()), nullptr);
    EXPECT_EQ(flyout.shownKey(), "awake");
    // Compared with the setting itself, so the test holds whatever the default is.
    EXPECT_EQ(qobject_cast<AwakeFlyout*>(flyout.host()->card())->toggle()->isChecked(), rig.app->prefs.autoAwake());

    hover(panel->block(PanelItem::cpu));
    EXPECT_NE(qobject_cast<LoadFlyout*>(flyout.host()->card()), nullptr);
    flyout.hide();
    flyout.hostView = nullptr;
}

TEST_F(CardsTest, Pictures) {
    Defaults defaults(QStringLiteral("cards-pictures"));
    // One clock per history. filledHistory sets its clock back and runs it forward again, which
    // would shift the time under a card that shared it.
    ManualClock dayClock, weekClock, emptyClock, logClock;
    auto day = filledHistory(dayClock, defaults, 24, Range::day1);
    auto week = filledHistory(weekClock, defaults, 24 * 7, Range::day7);
    emptyClock.setWall(kNow);
    LoadHistory empty(emptyClock, std::nullopt, defaults);
    empty.setRange(Range::day1);

    // A year of daily health readings, slowly falling with small bumps.
    logClock.setWall(kNow - std::chrono::hours(24 * 365));
    BatteryLog log(logClock, std::nullopt);
    for (int d = 0; d < 365; ++d) {
        // Health falls by 0.028 a day to about 89.8 on the last day, with a dip of 0.6 every 23rd
        // day and a slow wave. Integer division adds one cycle every two days: 212 + 364 / 2 =
        // 394, the count given to the battery below.
        log.record(100 - d * 0.028 - (d % 23 == 0 ? 0.6 : 0) + 0.3 * std::sin(d / 9.0), 212 + d / 2);
        logClock.advance(86400);
    }
    BatteryInfo onAdapter = battery(89.8, 394, true, true, false, 65, 38.4);

    AwakeRig awake(dir.path());
    awake.prefs->setAutoAwake(true);
    awake.export_("Resolve");

    std::vector<Look> looks(allLooks.begin(), allLooks.end());
    looks.insert(looks.end(), testsupport::longLooks.begin(), testsupport::longLooks.end());
    for (const Look look : looks) {
        // The language is set before the cards are made, since they are built afresh for every
        // look and take their texts in that language.
        awake.prefs->setLanguage(look.language);
        awake.awake.update(true, QStringLiteral("Resolve"), 0, 0);  // the next sample's reason, in this language
        L10n::language = look.language;
        struct Picture {
            const char* name;
            std::unique_ptr<QWidget> card;
        };
        Picture pictures[] = {
            {"load", std::make_unique<LoadFlyout>(*day, dayClock)},
            {"load-week", std::make_unique<LoadFlyout>(*week, weekClock)},
            {"load-empty", std::make_unique<LoadFlyout>(empty, emptyClock)},
            {"battery", std::make_unique<BatteryFlyout>(onAdapter, log)},
            {"awake", std::make_unique<AwakeFlyout>(*awake.prefs, awake.awake)},
        };
        for (Picture& p : pictures) {
            SCOPED_TRACE(p.name);
            const QImage img = testsupport::render(*p.card, look);
            // The width is the same for every card and language, so long texts have to fit by
            // wrapping or shortening, not by widening the card.
            EXPECT_EQ(img.width(), 264);
            // Probes one spot of plain ground, which catches a card painted in the colours of the
            // other scheme.
            EXPECT_TRUE(testsupport::probe(img, {16, 34}, Palette::bg, look.scheme));
            EXPECT_FALSE(testsupport::savePicture(img, "cards", p.name, look).empty());
            EXPECT_TRUE(testsupport::textsFit(*p.card, p.name, look.language));
        }
    }
}

}  // namespace
