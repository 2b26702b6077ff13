// The self-test report over fixed readings: the whole text of a laptop, then
// each line that changes with what the machine lacks.
#include "diagnostics/selftest_report.h"

#include <QVariantMap>

#include <QStringList>

#include <gtest/gtest.h>

#include "core/battery_health.h"
#include "core/sampler_battery.h"
#include "tests/core/qstring_print.h"

namespace {

VolumeInfo volume(const char* id, const char* name, uint64_t total, uint64_t free, bool ejectable) {
    VolumeInfo v;
    v.id = QString::fromUtf8(id);
    v.name = QString::fromUtf8(name);
    v.total = total;
    v.free = free;
    // Available starts out equal to free, so both figures print the same unless a test changes one
    // of them.
    v.finderAvailable = free;
    v.ejectable = ejectable;
    return v;
}

// The readings of a complete machine. The other tests take a copy and change just what they are
// about, so a new value here also changes the lines they expect.
SelfTestInputs laptop() {
    SelfTestInputs in;
    in.now = std::chrono::system_clock::time_point(std::chrono::seconds(1772357400));  // 2026-03-01 09:30:00 UTC
    in.smcSummary = QStringLiteral("SMC=OK CPU溫度key=TC0P GPU溫度key=");
    Snapshot& s = in.snapshot;
    // These show the rounding to one decimal: 12.34 gives 12.3 and 8.26 gives 8.3, while 4.05
    // gives 4.0 because its binary value lies just below 4.05.
    s.cpuTotal = 12.34;
    s.cpuUser = 8.26;
    s.cpuSystem = 4.05;
    // Only the number of entries reaches the report, as 核心數 8.
    s.cores = {1, 2, 3, 4, 5, 6, 7, 8};
    s.gpu = 37.6;
    // An exact tie, which goes to the even digit: 51.25 prints as 51.2.
    s.cpuTemp = 51.25;
    s.cpuTempMax = 68;
    s.ssdTemp = 40.04;
    s.batteryTemp = 31.5;
    // The last field picks the closing word, 自動 for false and 強制 for true. The speed is rounded to
    // whole turns, 2412.4 to 2412.
    s.fans = {{0, 2412.4, 1200, 6000, false}, {1, 3500, 1300, 5800, true}};
    // Memory is counted in powers of two, so 6 << 30 prints as 6.0 GB, whereas volumes use powers
    // of ten. The cast comes before the shift because 6 << 30 does not fit an int.
    s.memUsed = uint64_t(6) << 30;
    s.memTotal = uint64_t(16) << 30;
    s.swapUsed = uint64_t(1) << 29;
    s.pressure = 2;
    s.volumes = {volume("/", "root", 500'000'000'000, 120'000'000'000, false),
                 volume("/media/u/CARD", "CARD", 64'000'000'000, 60'000'000'000, true)};
    // Purgeable space is added to the free space for the shown figure: 120 GB plus 3 GB gives
    // 123.0 GB.
    s.volumes[0].purgeable = 3'000'000'000;
    s.diskRead = 2'500'000;
    s.diskWrite = 40'000;
    BatteryInfo b;
    // Printed without decimals; the exact tie 76.5 goes to the even 76.
    b.percent = 76.5;
    b.plugged = true;
    // Minutes are split into hours and minutes: 135 gives 2 小時 15 分.
    b.minutesLeft = 135;
    b.health = 91.2;
    b.cycles = 312;
    b.watts = 7.25;
    b.adapterWatts = 65;
    b.healthDetail = QStringLiteral("最大容量 91%");
    s.battery = b;
    s.netName = QStringLiteral("Wi-Fi");
    s.netDown = 1'200'000;
    s.netUp = 3'000;
    // The direct reading, rounded to 90%, differs from the 91% of the battery's own detail, so the
    // two halves of the capacity line cannot be confused.
    in.batteryHealth = {89.6, QStringLiteral("Normal")};
    in.runningApps = 5;
    in.readableProcesses = 240;
    in.gpuProcesses = 3;
    in.hostTicksReadable = true;
    in.energyProcesses = 238;
    in.energyRanking = {{QStringLiteral("Firefox"), 2.46}, {QStringLiteral("Terminal"), 0.31}};
    in.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)");
    in.chargeMethod = 2;
    in.chargeInhibited = 0;
    // The first six are steps of every second and add up to 2.1 ms, the next three run every two
    // seconds and add up to 6, the last runs every five seconds and takes 5. Per second that is
    // 2.1 + 6/2 + 5/5 = 6.10 ms, or 0.61% of the 1000 ms one core has.
    in.stepMeans = {{QStringLiteral("CPU"), 0.1},      {QStringLiteral("GPU"), 0.2},    {QStringLiteral("記憶體"), 0.3},
                    {QStringLiteral("硬碟容量"), 0.4}, {QStringLiteral("硬碟讀寫"), 0.5}, {QStringLiteral("網路"), 0.6},
                    {QStringLiteral("SMC溫度"), 1.0},  {QStringLiteral("風扇"), 2.0},   {QStringLiteral("電池"), 3.0},
                    {QStringLiteral("HID溫度"), 5.0}};
    // Before, after and after deleting, then the seconds. The first two differ by 299.6 MB, which
    // prints as 300 MB, and 79.999 GB prints as 80.0.
    in.freshness = {80'000'000'000, 79'700'400'000, 79'999'000'000, 1.234};
    return in;
}

QStringList lines(const QString& report) {
    EXPECT_TRUE(report.endsWith(QLatin1Char('\n')));
    QStringList out = report.split(QLatin1Char('\n'));
    // Splitting at every line break leaves an empty entry after the final one. It is dropped so
    // that the size is the number of lines.
    out.removeLast();
    return out;
}

// The one line that starts with `prefix`.
QString lineStarting(const QString& report, const QString& prefix) {
    // Collects every match and does not stop at the first, so a line printed twice fails as well
    // as a missing one.
    QStringList found;
    for (const QString& l : lines(report))
        if (l.startsWith(prefix)) found << l;
    EXPECT_EQ(found.size(), 1) << prefix.toStdString();
    // With no match value(0) gives an empty string and does not read past the end, so the caller's
    // comparison fails in the normal way.
    return found.value(0);
}

TEST(SelfTestReport, LaptopReportLineByLine) {
    const QStringList expected = {
        "== Pelorin 自我檢測 2026-03-01 09:30:00 +0000",
        "SMC=OK CPU溫度key=TC0P GPU溫度key=",
        "CPU 12.3%（使用者 8.3／系統 4.0）核心數 8",
        "GPU 38%",
        "溫度 CPU平均 51.2°C CPU最高 68.0°C GPU 讀不到 SSD 40.0°C 電池 31.5°C",
        "風扇0 2412 rpm（1200–6000）自動",
        "風扇1 3500 rpm（1300–5800）強制",
        "記憶體 6.0 GB / 16.0 GB 交換 0.5 GB 壓力 2",
        "硬碟 root [/] 剩 120.0 GB / 500.0 GB 使用者可用 120.0 GB 可清除 3.0 GB 顯示 123.0 GB",
        "硬碟 CARD [/media/u/CARD] 剩 60.0 GB / 64.0 GB 使用者可用 60.0 GB 可清除 0 KB 顯示 60.0 GB",
        "讀寫 讀 2.5 MB/s 寫 40 KB/s",
        "電池 76% 接電源 剩餘 2 小時 15 分 健康度 91% 循環 312 功率 7.2W 充電器 65W",
        "電池容量 sysfs 直接查詢：最大容量 90%、狀態 Normal｜最大容量 91%",
        "高負載偵測 開著的 App 5 個｜可讀 CPU 的程式 240 個｜GPU 紀錄 3 個程式｜整機 CPU ticks 可讀",
        "網路 Wi-Fi ↓1.2 MB/s ↑3 KB/s｜外接碟 CARD",
        "耗電排行（3 秒取樣，讀到 238 個程式）：Firefox 2.5W、Terminal 0.3W",
        "系統 Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)｜充電控制 CHTE（新韌體）｜目前暫停充電 0",
        "效能 各項耗時：CPU 0.10ms、GPU 0.20ms、記憶體 0.30ms、硬碟容量 0.40ms、硬碟讀寫 0.50ms、SMC溫度 1.00ms、"
        "風扇 2.00ms、電池 3.00ms、HID溫度 5.00ms",
        "效能 每秒平均 6.10 ms → 約佔單一核心 0.61%（每秒項目 2.10ms＋每2秒 6.00ms＋每5秒 5.00ms）",
        "即時性 寫入前 80.0 GB → 寫入300MB後 79.7 GB（差 300 MB，1.23 秒內）→ 刪除後 80.0 GB",
    };
    const QStringList got = lines(selfTestReport(laptop()));
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(got.size(), expected.size()) << selfTestReport(laptop()).toStdString();
    for (qsizetype i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
}

TEST(SelfTestReport, DesktopWithoutBatteryHasNoCapacityLine) {
    SelfTestInputs in = laptop();
    in.snapshot.battery.reset();
    const QString report = selfTestReport(in);
    // The prefix needs no trailing blank here: without a battery there is no 電池容量 line that would
    // match it too.
    EXPECT_EQ(lineStarting(report, QStringLiteral("電池")), QStringLiteral("電池 無（桌上型電腦）"));
    EXPECT_FALSE(report.contains(QStringLiteral("電池容量")));
    // Checks the neighbours as well: the battery line stays in its place and the next line follows
    // directly.
    EXPECT_TRUE(report.contains(QStringLiteral("讀寫 讀 2.5 MB/s 寫 40 KB/s\n電池 無（桌上型電腦）\n高負載偵測 ")));
}

TEST(SelfTestReport, BatteryStatesAndMissingFigures) {
    struct Case {
        bool charging, plugged;
        const char* expected;
    };
    // Charging wins over plugged, so the first two cases read the same. Only without charging does
    // the plug decide between 接電源 and 用電池.
    const Case cases[] = {
        {true, true, "電池 76% 充電中 剩餘 — 健康度 — 循環 — 功率 — 充電器 —"},
        {true, false, "電池 76% 充電中 剩餘 — 健康度 — 循環 — 功率 — 充電器 —"},
        {false, true, "電池 76% 接電源 剩餘 — 健康度 — 循環 — 功率 — 充電器 —"},
        {false, false, "電池 76% 用電池 剩餘 — 健康度 — 循環 — 功率 — 充電器 —"},
    };
    for (const Case& c : cases) {
        SelfTestInputs in = laptop();
        // A fresh BatteryInfo has none of the optional figures, so each must come out as a dash
        // and not as zero.
        BatteryInfo b;
        b.percent = 76.4;
        b.charging = c.charging;
        b.plugged = c.plugged;
        in.snapshot.battery = b;
        in.batteryHealth = {};
        const QString report = selfTestReport(in);
        // The blank at the end of the prefix matters, since the capacity line also starts with 電池.
        EXPECT_EQ(lineStarting(report, QStringLiteral("電池 ")), QString::fromUtf8(c.expected));
        EXPECT_EQ(lineStarting(report, QStringLiteral("電池容量")),
                  QStringLiteral("電池容量 sysfs 直接查詢：最大容量 無、狀態 無｜"));
    }
}

// The capacity line as the self-test prints it for a battery read from
// power_supply before the sampler's health query has answered: every source
// it names is one this system reads.
TEST(SelfTestReport, CapacityLineNamesOnlyLinuxSources) {
    SelfTestInputs in = laptop();
    const QVariantMap props{{"CurrentCapacity", 3000}, {"MaxCapacity", 4000}, {"DesignCapacity", 5000},
                            {"IsCharging", false}, {"ExternalConnected", true}};
    // No health answer is passed in, so the timed part of the line must say 尚未取得 while the direct
    // part already has its 80% and Good. Of the capacities handed in, only the design figure has a
    // place in the line; the others named there read 無.
    in.snapshot.battery = batteryInfoFrom(props, std::nullopt);
    ASSERT_TRUE(in.snapshot.battery);
    in.batteryHealth = BatteryHealth{80, QStringLiteral("Good")};
    const QString line = lineStarting(selfTestReport(in), QStringLiteral("電池容量"));
    EXPECT_EQ(line, QStringLiteral("電池容量 sysfs 直接查詢：最大容量 80%、狀態 Good｜sysfs 定時查詢 最大容量 尚未取得、狀態 —"
                                   "｜BatteryData[]｜系統百分比 無｜標稱 無 mAh｜原始 無 mAh｜設計 5000 mAh"));
    for (const char* foreign : {"system_profiler", "Mac", "ioreg"})
        EXPECT_FALSE(line.contains(QString::fromUtf8(foreign))) << foreign;
}

TEST(SelfTestReport, MissingReadings) {
    SelfTestInputs in = laptop();
    Snapshot& s = in.snapshot;
    s.gpu.reset();
    s.cpuTemp.reset();
    s.cpuTempMax.reset();
    s.ssdTemp.reset();
    s.batteryTemp.reset();
    // An empty list still gives one line, 風扇 讀不到, in place of the laptop's two. The fixed indexes
    // below count on that.
    s.fans.clear();
    s.volumes.clear();
    s.netName.clear();
    in.hostTicksReadable = false;
    in.energyRanking.clear();
    const QStringList got = lines(selfTestReport(in));
    // Guards the indexes that follow, which would otherwise read past the end of a short report.
    ASSERT_GE(got.size(), 10);
    EXPECT_EQ(got[3], QStringLiteral("GPU 讀不到"));
    EXPECT_EQ(got[4], QStringLiteral("溫度 CPU平均 讀不到 CPU最高 讀不到 GPU 讀不到 SSD 讀不到 電池 讀不到"));
    EXPECT_EQ(got[5], QStringLiteral("風扇 讀不到"));
    EXPECT_EQ(got[6], QStringLiteral("記憶體 6.0 GB / 16.0 GB 交換 0.5 GB 壓力 2"));
    EXPECT_EQ(got[7], QStringLiteral("讀寫 讀 2.5 MB/s 寫 40 KB/s")) << "no volume, no volume line";
    const QString report = selfTestReport(in);
    EXPECT_TRUE(lineStarting(report, QStringLiteral("高負載偵測")).endsWith(QStringLiteral("整機 CPU ticks 讀不到")));
    // The rates are printed even with no network name, and the label for external drives stays
    // with nothing after it.
    EXPECT_EQ(lineStarting(report, QStringLiteral("網路")), QStringLiteral("網路 未連線 ↓1.2 MB/s ↑3 KB/s｜外接碟 "));
    EXPECT_EQ(lineStarting(report, QStringLiteral("耗電排行")), QStringLiteral("耗電排行（3 秒取樣，讀到 238 個程式）：—"));
}

TEST(SelfTestReport, VolumeShownFreeNeverExceedsTotal) {
    struct Case {
        uint64_t total, free, purgeable;
        std::optional<uint64_t> available;
        const char* tail;
    };
    // The shown figure is free plus purgeable, held at the total: 40 + 10 gives 50 GB, but 95 + 10
    // gives 100 GB and not 105. An unknown available figure prints as a dash, a known zero as 0
    // KB.
    const Case cases[] = {
        {100'000'000'000, 40'000'000'000, 10'000'000'000, 40'000'000'000,
         "剩 40.0 GB / 100.0 GB 使用者可用 40.0 GB 可清除 10.0 GB 顯示 50.0 GB"},
        {100'000'000'000, 95'000'000'000, 10'000'000'000, std::nullopt,
         "剩 95.0 GB / 100.0 GB 使用者可用 — 可清除 10.0 GB 顯示 100.0 GB"},
        // A file system that reports more free than total, and sums that would wrap around.
        {100'000'000'000, 120'000'000'000, 0, 0, "剩 120.0 GB / 100.0 GB 使用者可用 0 KB 可清除 0 KB 顯示 100.0 GB"},
        {100'000'000'000, UINT64_MAX, UINT64_MAX, 0, nullptr},
    };
    for (const Case& c : cases) {
        SelfTestInputs in = laptop();
        VolumeInfo v = volume("/data", "data", c.total, c.free, false);
        v.purgeable = c.purgeable;
        v.finderAvailable = c.available;
        in.snapshot.volumes = {v};
        const QString line = lineStarting(selfTestReport(in), QStringLiteral("硬碟 "));
        // The case with the largest possible values has no full text to compare; only the capped
        // figure at the end of its line is checked.
        if (c.tail)
            EXPECT_EQ(line, QStringLiteral("硬碟 data [/data] ") + QString::fromUtf8(c.tail));
        else
            EXPECT_TRUE(line.endsWith(QStringLiteral(" 顯示 100.0 GB"))) << line.toStdString();
    }
}

TEST(SelfTestReport, EjectableVolumesAreJoined) {
    SelfTestInputs in = laptop();
    in.snapshot.volumes = {volume("/media/a", "A", 1, 1, true), volume("/", "root", 1, 1, false),
                           volume("/media/b", "B", 1, 1, true)};
    // Ejectable volumes keep the order of the list and are joined with 、. The root volume between
    // them leaves no gap.
    EXPECT_TRUE(lineStarting(selfTestReport(in), QStringLiteral("網路")).endsWith(QStringLiteral("｜外接碟 A、B")));
    in.snapshot.volumes = {volume("/", "root", 1, 1, false)};
    EXPECT_TRUE(lineStarting(selfTestReport(in), QStringLiteral("網路")).endsWith(QStringLiteral("｜外接碟 ")));
}

TEST(SelfTestReport, OutsideTextCannotForgeLines) {
    SelfTestInputs in = laptop();
    // If this name were printed as it is, its second half would start a line that reads just like
    // the one for a machine without a battery.
    in.snapshot.volumes = {volume("/media/x\ny", "USB\n電池 無（桌上型電腦）", 1, 1, true)};
    in.snapshot.netName = QStringLiteral("Wi\rFi");
    in.energyRanking = {{QStringLiteral("evil\n系統 fake"), 1.0}};
    in.systemVersion = QStringLiteral("Linux\x1b[31m");
    in.snapshot.battery->healthDetail = QStringLiteral("ok\n");
    in.batteryHealth.condition = QStringLiteral("Good\tnow");
    const QString report = selfTestReport(in);
    EXPECT_EQ(lines(report).size(), lines(selfTestReport(laptop())).size() - 1) << "one volume fewer, nothing more";
    // Each control character becomes a backslash, x and two lower-case hex digits: a line feed
    // \x0a, a carriage return \x0d, an escape \x1b, a tab \x09. The same holds for the mount path
    // in brackets.
    EXPECT_TRUE(report.contains(QStringLiteral("硬碟 USB\\x0a電池 無（桌上型電腦） [/media/x\\x0ay]")));
    EXPECT_TRUE(report.contains(QStringLiteral("網路 Wi\\x0dFi ↓")));
    EXPECT_TRUE(report.contains(QStringLiteral("｜外接碟 USB\\x0a電池 無（桌上型電腦）\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("：evil\\x0a系統 fake 1.0W\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("系統 Linux\\x1b[31m｜")));
    // The detail's own line feed is escaped, and the real one after it still ends the line.
    EXPECT_TRUE(report.contains(QStringLiteral("狀態 Good\\x09now｜ok\\x0a\n")));
}

TEST(SelfTestReport, ChargeControlMethodIsClamped) {
    struct Case {
        int method, inhibited;
        const char* expected;
    };
    // Zero and below count as unsupported, 1 is CH0C, and 2 or more is CHTE, so 7 reads like 2.
    // The inhibited value is not clamped and prints as it is, -1 included.
    const Case cases[] = {
        {-1, -1, "｜充電控制 不支援｜目前暫停充電 -1"},
        {0, -1, "｜充電控制 不支援｜目前暫停充電 -1"},
        {1, 1, "｜充電控制 CH0C（舊韌體）｜目前暫停充電 1"},
        {2, 0, "｜充電控制 CHTE（新韌體）｜目前暫停充電 0"},
        {7, 1, "｜充電控制 CHTE（新韌體）｜目前暫停充電 1"},
    };
    for (const Case& c : cases) {
        SelfTestInputs in = laptop();
        in.chargeMethod = c.method;
        in.chargeInhibited = c.inhibited;
        EXPECT_TRUE(lineStarting(selfTestReport(in), QStringLiteral("系統 ")).endsWith(QString::fromUtf8(c.expected)))
            << c.method;
    }
}

TEST(SelfTestReport, StepLineKeepsNineNamesInOrder) {
    SelfTestInputs in = laptop();
    // Fewer names than shown, and one the line does not show.
    in.stepMeans = {{QStringLiteral("風扇"), 1.005}, {QStringLiteral("CPU"), 0.5}, {QStringLiteral("網路"), 9.0}};
    // The nine names are fixed in number and order. Those without a mean print 0.00, and 網路 is
    // left out despite its 9 ms. 1.005 prints as 1.00 because its binary value lies just below.
    EXPECT_EQ(lineStarting(selfTestReport(in), QStringLiteral("效能 各項")),
              QStringLiteral("效能 各項耗時：CPU 0.50ms、GPU 0.00ms、記憶體 0.00ms、硬碟容量 0.00ms、硬碟讀寫 0.00ms、"
                             "SMC溫度 0.00ms、風扇 1.00ms、電池 0.00ms、HID溫度 0.00ms"));
}

TEST(SelfTestReport, StepTimingsAverageOverTheRuns) {
    StepMeans means;
    const std::vector<StepTiming> run = {{QStringLiteral("CPU"), 2.0}, {QStringLiteral("風扇"), 1.0},
                                         {QStringLiteral("CPU"), 3.0}};
    // Each call adds a tenth of the run's timings, as 10 is the number of runs. CPU gains (2 + 3)
    // / 10 per call and reaches 5 after ten calls, 風扇 gains 0.1 and reaches 1. Repeated tenths are
    // not exact in binary, hence the comparison with a tolerance.
    for (int i = 0; i < 10; ++i) addStepTimings(means, run, 10);
    EXPECT_DOUBLE_EQ(means[QStringLiteral("CPU")], 5.0) << "a step timed twice in a run counts twice";
    EXPECT_DOUBLE_EQ(means[QStringLiteral("風扇")], 1.0);
    EXPECT_EQ(means.size(), 2u);
}

TEST(SelfTestReport, SamplingCostTable) {
    struct Case {
        StepMeans means;
        SamplingCost cost;
        const char* line;
    };
    // The cost holds the sums for every second, every two and every five seconds, then the average
    // per second: 0.75 + 4/2 + 10/5 = 4.75 in the last case. A name that belongs to none of the
    // groups, such as "other", adds nothing, however large its mean.
    const Case cases[] = {
        {{}, {0, 0, 0, 0}, "效能 每秒平均 0.00 ms → 約佔單一核心 0.00%（每秒項目 0.00ms＋每2秒 0.00ms＋每5秒 0.00ms）"},
        // The network step counts among those of every second.
        {{{"CPU", 1}, {"GPU", 1}, {"記憶體", 1}, {"硬碟容量", 1}, {"硬碟讀寫", 1}, {"網路", 1}},
         {6, 0, 0, 6},
         "效能 每秒平均 6.00 ms → 約佔單一核心 0.60%（每秒項目 6.00ms＋每2秒 0.00ms＋每5秒 0.00ms）"},
        {{{"SMC溫度", 2}, {"風扇", 3}, {"電池", 5}}, {0, 10, 0, 5},
         "效能 每秒平均 5.00 ms → 約佔單一核心 0.50%（每秒項目 0.00ms＋每2秒 10.00ms＋每5秒 0.00ms）"},
        {{{"HID溫度", 12.5}, {"other", 100}}, {0, 0, 12.5, 2.5},
         "效能 每秒平均 2.50 ms → 約佔單一核心 0.25%（每秒項目 0.00ms＋每2秒 0.00ms＋每5秒 12.50ms）"},
        {{{"CPU", 0.25}, {"網路", 0.5}, {"風扇", 4}, {"HID溫度", 10}}, {0.75, 4, 10, 4.75},
         "效能 每秒平均 4.75 ms → 約佔單一核心 0.47%（每秒項目 0.75ms＋每2秒 4.00ms＋每5秒 10.00ms）"},
    };
    for (const Case& c : cases) {
        // The expected figures are all exact in binary, so they can be compared without a
        // tolerance.
        EXPECT_EQ(samplingCost(c.means), c.cost) << c.line;
        SelfTestInputs in = laptop();
        in.stepMeans = c.means;
        EXPECT_EQ(lineStarting(selfTestReport(in), QStringLiteral("效能 每秒")), QString::fromUtf8(c.line));
    }
}

TEST(SelfTestReport, FreshnessLine) {
    struct Case {
        FreshnessResult f;
        const char* line;
    };
    // The difference is before minus after: 2,000 MB less 1,699 MB gives 301 MB. It has to be
    // taken as a signed number, or 5 MB less 7 MB would wrap to a huge figure. The words 寫入300MB後
    // are fixed text and do not follow the amount measured.
    const Case cases[] = {
        {{0, 0, 0, 0}, "即時性 寫入前 0 KB → 寫入300MB後 0 KB（差 0 MB，0.00 秒內）→ 刪除後 0 KB"},
        {{2'000'000'000, 1'699'000'000, 2'000'000'000, 0.004},
         "即時性 寫入前 2.0 GB → 寫入300MB後 1.7 GB（差 301 MB，0.00 秒內）→ 刪除後 2.0 GB"},
        // Another program freed space meanwhile: the difference is negative.
        {{5'000'000, 7'000'000, 6'000'000, 12.5},
         "即時性 寫入前 5 MB → 寫入300MB後 7 MB（差 -2 MB，12.50 秒內）→ 刪除後 6 MB"},
    };
    for (const Case& c : cases) {
        SelfTestInputs in = laptop();
        in.freshness = c.f;
        // This line closes the report, so it is found by its position and not by a prefix.
        EXPECT_EQ(lines(selfTestReport(in)).last(), QString::fromUtf8(c.line));
    }
}

}  // namespace
