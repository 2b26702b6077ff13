// The status item's title over snapshots and switches, and the battery icon key.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include "app/status_title.h"
#include "core/prefs.h"
#include "platform/desktop/login_item.h"
#include "platform/runtime/defaults.h"
#include "tests/support/qt_app.h"

// GoogleTest finds this through the namespace of StatusRun, so it must stay outside the unnamed
// namespace below. With it a failed comparison prints runs such as value("15%", warning) in place
// of raw bytes.
void PrintTo(const StatusRun& r, std::ostream* os) {
    *os << (r.kind == StatusRun::label ? "label" : "value") << "(\"" << r.text.toStdString() << "\"" << (r.warning ? ", warning" : "") << ")";
}

namespace {

// U+2007, the figure space, which is as wide as a digit. Padding with it keeps a figure's width
// steady: "5%" gets two in front and "90%" one.
const QString fs(QChar(0x2007));

StatusRun L(const char* t) { return {QString::fromUtf8(t), StatusRun::label, false}; }
StatusRun V(const QString& t, bool warn = false) { return {t, StatusRun::value, warn}; }
StatusRun V(const char* t, bool warn = false) { return V(QString::fromUtf8(t), warn); }
// The gap between two figures is a run of its own, made of three ordinary blanks, and it counts as
// a value without a warning.
const StatusRun sep = {QStringLiteral("   "), StatusRun::value, false};

// All switches start off, so a case names just the ones it turns on. Designated initializers must
// follow the order of declaration here.
struct Switches {
    bool cpu = false, gpu = false, temp = false, ram = false, disk = false, net = false, battery = false;
};

// The application object is made once for the suite, while each test gets its own folder, settings
// store and preferences. Tests call title(), which writes the switches into the preferences and
// then asks menuBarTitle() for the runs.
class Title : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::qtApp<QGuiApplication>("test_title"); }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Set before Defaults is created, so that the settings go to the test's folder and not to
        // the user's.
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        defaults = std::make_unique<Defaults>("title");
        // The login entry's path is in the same temporary folder, so the user's real autostart
        // entries are left alone.
        prefs = std::make_unique<Prefs>(*defaults, LoginItem(dir.path().toStdString() + "/a/p.desktop", "/bin/true"));
    }
    // All seven switches are written each time, the ones that are off too, because the table runs
    // its cases on one Prefs and an earlier case would otherwise show through.
    StatusTitle title(const Snapshot& s, Switches on, bool compact = false) {
        prefs->setShowCPU(on.cpu);
        prefs->setShowGPU(on.gpu);
        prefs->setShowTemp(on.temp);
        prefs->setShowRAM(on.ram);
        prefs->setShowDisk(on.disk);
        prefs->setShowNet(on.net);
        prefs->setShowBattery(on.battery);
        return menuBarTitle(s, *prefs, compact);
    }
    // The order of the three members matters. They are destroyed from the last to the first: the
    // preferences before the store they refer to, and the folder after both.
    QTemporaryDir dir;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<Prefs> prefs;
};

// Sizes are in decimal gigabytes and are cut to whole bytes, so 0.055 stands for 55 MB.
VolumeInfo vol(const char* id, double totalGB, double freeGB, double purgeableGB = 0) {
    VolumeInfo v;
    v.id = id;
    v.total = uint64_t(totalGB * 1e9);
    v.free = uint64_t(freeGB * 1e9);
    v.purgeable = uint64_t(purgeableGB * 1e9);
    return v;
}

// Readings at which nothing warns: CPU 12 %, memory half used, 50 degrees, the disk half free. GPU
// and battery are left out, so the cases for a missing one can use it as it is.
Snapshot calm() {
    Snapshot s;
    s.cpuTotal = 12;
    s.memTotal = 16ULL << 30;
    s.memUsed = 8ULL << 30;
    s.cpuTemp = 50;
    s.volumes = {vol("/", 1000, 500)};
    return s;
}

// One row: the snapshot and switches that go in, and the exact runs expected back, with text, kind
// and warning.
struct Case {
    const char* name;
    Snapshot snap;
    Switches on;
    bool compact;
    QList<StatusRun> runs;
};

TEST_F(Title, Table) {
    // Gives a changed copy of calm(), so each row states only what differs and no row can affect
    // another.
    auto with = [](auto f) { Snapshot s = calm(); f(s); return s; };
    // Shared by two rows. Each copies it into its snapshot, so plugging in the battery in one
    // leaves the other on battery.
    BatteryInfo low;
    low.percent = 15;
    // Warnings go by the exact reading, not the rounded figure: CPU 89.6 is shown as 90% without
    // one. For disks purgeable space counts as free: 25 of 1000 GB is 2.5 % and warns, but with
    // 100 GB purgeable it is 12.5 % and does not, though the figure stays 25 GB. The share counts
    // on small disks: 0.8 of 16 GB is 5 % and warns, while 0.053 of 0.055 GB is about 96 % and
    // does not, even if shown as 0 GB.
    const std::vector<Case> cases = {
        {"cpu 5.4 padded by two figure spaces", with([](Snapshot& s) { s.cpuTotal = 5.4; }), {.cpu = true}, false,
         {L("CPU "), V(fs + fs + "5%")}},
        {"cpu 90 warns", with([](Snapshot& s) { s.cpuTotal = 90; }), {.cpu = true}, false, {L("CPU "), V(fs + "90%", true)}},
        {"cpu 89.6 shows 90 without warning", with([](Snapshot& s) { s.cpuTotal = 89.6; }), {.cpu = true}, false,
         {L("CPU "), V(fs + "90%")}},
        {"compact: only the warning figure", with([](Snapshot& s) { s.cpuTotal = 95; }),
         {.cpu = true, .gpu = true, .temp = true, .ram = true, .disk = true, .net = true}, true, {L("CPU "), V(fs + "95%", true)}},
        {"compact with nothing warning is empty", calm(), {.cpu = true, .ram = true, .disk = true}, true, {}},
        {"all switches off", calm(), {}, false, {V("Pelorin")}},
        {"all switches off, compact: empty", calm(), {}, true, {}},
        {"no gpu: dash after three figure spaces", calm(), {.gpu = true}, false, {L("GPU "), V(fs + fs + fs + "—")}},
        {"no gpu in compact: nothing", calm(), {.gpu = true}, true, {}},
        {"no temperature", with([](Snapshot& s) { s.cpuTemp.reset(); }), {.temp = true}, false, {V(fs + fs + "—")}},
        {"temperature 90 warns", with([](Snapshot& s) { s.cpuTemp = 90; }), {.temp = true}, false, {V("90°", true)}},
        {"cpu and temperature joined by three blanks", calm(), {.cpu = true, .temp = true}, false,
         {L("CPU "), V(fs + "12%"), sep, V("50°")}},
        {"ram pressure 4 warns", with([](Snapshot& s) { s.pressure = 4; }), {.ram = true}, false, {L("RAM "), V(fs + "50%", true)}},
        {"ram total 0 is left out", with([](Snapshot& s) { s.memTotal = 0; }), {.ram = true}, false, {V("Pelorin")}},
        {"25 GB free of 1 TB with 100 GB purgeable: no warning",
         with([](Snapshot& s) { s.volumes = {vol("/", 1000, 25, 100)}; }), {.disk = true}, false, {L("SSD "), V(fs + "25 GB")}},
        {"25 GB free without purgeable warns", with([](Snapshot& s) { s.volumes = {vol("/", 1000, 25)}; }), {.disk = true},
         false, {L("SSD "), V(fs + "25 GB", true)}},
        {"an empty 55 MB root: no warning", with([](Snapshot& s) { s.volumes = {vol("/", 0.055, 0.053)}; }), {.disk = true},
         false, {L("SSD "), V(fs + fs + "0 GB")}},
        {"a 16 GB root at 50 %: no warning", with([](Snapshot& s) { s.volumes = {vol("/", 16, 8)}; }), {.disk = true}, false,
         {L("SSD "), V(fs + fs + "8 GB")}},
        {"a 16 GB root at 5 % warns", with([](Snapshot& s) { s.volumes = {vol("/", 16, 0.8)}; }), {.disk = true}, false,
         {L("SSD "), V(fs + fs + "1 GB", true)}},
        {"a 16 GB root in compact mode at 50 %: nothing", with([](Snapshot& s) { s.volumes = {vol("/", 16, 8)}; }),
         {.disk = true}, true, {}},
        {"1.5 TB free", with([](Snapshot& s) { s.volumes = {vol("/", 4000, 1500)}; }), {.disk = true}, false,
         {L("SSD "), V("1.50 TB")}},
        {"no / volume: the first is used", with([](Snapshot& s) { s.volumes = {vol("/data", 1000, 300), vol("/x", 1000, 9)}; }),
         {.disk = true}, false, {L("SSD "), V("300 GB")}},
        {"no volume at all", with([](Snapshot& s) { s.volumes.clear(); }), {.disk = true}, false, {V("Pelorin")}},
        {"network never in compact", calm(), {.net = true}, true, {}},
        {"battery 15 % on battery warns", with([&](Snapshot& s) { s.battery = low; }), {.battery = true}, false, {V("15%", true)}},
        {"battery 15 % plugged in", with([&](Snapshot& s) { s.battery = low; s.battery->plugged = true; }), {.battery = true},
         false, {V("15%")}},
        {"no battery is left out", calm(), {.battery = true}, false, {V("Pelorin")}},
    };
    for (const Case& c : cases) {
        const StatusTitle t = title(c.snap, c.on, c.compact);
        // Compares whole runs, so a wrong kind or warning fails even where the text is right. The
        // message shows the plain text that came back.
        EXPECT_EQ(t.runs, c.runs) << c.name << ": got \"" << t.plainText().toStdString() << "\"";
    }
}

TEST_F(Title, NetworkRatesArePadded) {
    Snapshot s = calm();
    const StatusTitle t = title(s, {.net = true});
    // Both directions share one run, down first and up after a blank. The ASSERT guards the access
    // to runs[0].
    ASSERT_EQ(t.runs.size(), 1);
    EXPECT_TRUE(t.runs[0].text.startsWith(QStringLiteral("↓")));
    EXPECT_TRUE(t.runs[0].text.contains(QStringLiteral(" ↑")));
}

TEST_F(Title, EqualityCoversAttributes) {
    // All three have the same text. b differs from a just in the warning and c just in the kind,
    // so a comparison by text alone would call them equal.
    StatusTitle a{{L("CPU "), V("95%", true)}}, b{{L("CPU "), V("95%", false)}}, c{{V("CPU "), V("95%", true)}};
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a, (StatusTitle{{L("CPU "), V("95%", true)}}));
}

TEST(BatteryIconKey, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    // The key is the whole percent, kept within 0 to 100, and the charging state. Fractions are
    // dropped, not rounded, so 80.9 gives 80. Values that are not finite give 0, and this has to
    // be decided before limiting the range, or plus infinity would end up as 100.
    const struct { double percent; bool charging; const char* key; } cases[] = {
        {80, false, "80-false"}, {80.9, true, "80-true"}, {std::nan(""), false, "0-false"},
        {inf, false, "0-false"},  {-inf, true, "0-true"},  {-5, false, "0-false"}, {120, false, "100-false"},
    };
    for (const auto& c : cases) {
        BatteryInfo b;
        b.percent = c.percent;
        b.charging = c.charging;
        EXPECT_EQ(batteryIconKey(b), c.key) << c.percent;
    }
}

}  // namespace
