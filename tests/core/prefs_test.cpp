/*
 * Checks how Prefs reads, validates, stores and announces settings, and how it acts on the
 * autostart entry, the palette and the global language. Each fixture test points XDG_CONFIG_HOME
 * at its own temporary folder, opens a named Defaults store there and then builds a Prefs on it,
 * so the store must be prepared first and must outlive the Prefs. Opening a second store under the
 * same name shows what was really saved. L10n::language is shared by the whole process and is
 * written by Prefs both at creation and on a language change, so tests give it another value first
 * to prove the write.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include <limits>
#include <memory>

#include "core/l10n.h"
#include "core/panel_item.h"
#include "core/prefs.h"
#include "platform/desktop/appearance.h"
#include "platform/runtime/defaults.h"
#include "tests/support/qt_app.h"

// GoogleTest finds this by argument-dependent lookup, so it stands in the namespace of PanelItem
// and not in the unnamed one below. Failed comparisons then show the stored name of an item.
void PrintTo(PanelItem item, std::ostream* os) { *os << PanelItems::rawValue(item).toStdString(); }

namespace {

using P = PanelItem;

class PrefsTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite: the palette checks need a QGuiApplication,
    // and a process can have only one at a time.
    static void SetUpTestSuite() {
        testsupport::qtApp<QGuiApplication>("test_prefs");
    }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Comes before any test body creates its Defaults, so the user's own settings are not
        // touched.
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        exe = dir.path().toStdString() + "/pelorin";
        QFile f(QString::fromStdString(exe));
        // Creates an empty file, so that the program path given to the login item exists.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Every call names the same entry file, so two Prefs made in one test see the same autostart
    // state.
    LoginItem loginItem() const { return LoginItem(dir.path().toStdString() + "/autostart/p.desktop", exe); }
    // The store is passed by reference. Callers declare it before the returned pointer, so it is
    // destroyed after the Prefs.
    std::unique_ptr<Prefs> make(Defaults& d) { return std::make_unique<Prefs>(d, loginItem()); }

    QTemporaryDir dir;
    std::string exe;
};

TEST_F(PrefsTest, FreshStoreGivesTheDefaults) {
    Defaults d("fresh");
    // A value set beforehand, so that the check below shows creation replacing it with the system
    // language.
    L10n::language = 4;
    auto p = make(d);
    EXPECT_EQ(p->interval(), 1.0);
    EXPECT_EQ(p->appearance(), 2);
    EXPECT_EQ(p->language(), L10n::systemLanguage());
    EXPECT_EQ(L10n::language.load(), L10n::systemLanguage());
    const std::map<std::string, bool> flags = {
        {"showCPU", false},        {"showGPU", false},        {"showTemp", false},      {"showRAM", false},
        {"showDisk", true},        {"showBattery", false},    {"rememberFan", true},    {"alertsOn", true},
        {"autoFanOnRender", true}, {"showNet", false},        {"autoOpenBackup", true}, {"hotkeyOn", true},
        {"exportDoneAlert", true}, {"compactMenuBar", false}, {"autoAwake", true},
    };
    // Read by property name, which also proves that each flag is registered with Qt under exactly
    // that name.
    for (const auto& [name, value] : flags) EXPECT_EQ(p->property(name.c_str()).toBool(), value) << name;
    EXPECT_EQ(p->panelOrder(), (QList<P>{P::cpu, P::gpu, P::temp, P::mem, P::disk, P::net, P::fan, P::battery}));
    EXPECT_TRUE(p->panelHidden().isEmpty());
    EXPECT_TRUE(p->expandedDisks().isEmpty());
    EXPECT_FALSE(p->launchAtLogin());
    EXPECT_TRUE(p->loginNote().isEmpty());
    // The system language is not written back, nor anything else at creation.
    EXPECT_FALSE(d.contains("language"));
    EXPECT_FALSE(d.contains("interval"));
}

TEST_F(PrefsTest, WritesAreVisibleToASecondPrefs) {
    {
        // The block destroys the first Prefs and its store before the second pair opens the same
        // name, so the values must come from what was saved.
        Defaults d("shared");
        auto p = make(d);
        p->setInterval(2.5);
        p->setShowCPU(true);
        p->setShowDisk(false);
        p->setLanguage(3);
        p->setAppearance(1);
        p->setPanelOrder({P::fan, P::cpu});
        p->setPanelHidden({"gpu", "net"});
        p->setExpandedDisks({"/media/card"});
        EXPECT_EQ(L10n::language.load(), 3);
    }
    // Without this reset the language would still be 3 from the first part, and the check for 3
    // below would prove nothing.
    L10n::language = 0;
    Defaults d("shared");
    auto p = make(d);
    EXPECT_EQ(p->interval(), 2.5);
    EXPECT_TRUE(p->showCPU());
    EXPECT_FALSE(p->showDisk());
    EXPECT_EQ(p->language(), 3);
    EXPECT_EQ(L10n::language.load(), 3);
    EXPECT_EQ(p->appearance(), 1);
    // Only fan and cpu were stored. They keep their places in front, and the six missing items
    // follow in the default order.
    EXPECT_EQ(p->panelOrder(), (QList<P>{P::fan, P::cpu, P::gpu, P::temp, P::mem, P::disk, P::net, P::battery}));
    EXPECT_EQ(p->panelHidden(), (QSet<QString>{"gpu", "net"}));
    EXPECT_EQ(p->expandedDisks(), QSet<QString>{"/media/card"});
    // A QSet has no order of its own, so comparing with an exact list shows that the names are
    // stored in a settled one.
    EXPECT_EQ(d.stringList("panelHidden"), (QStringList{"gpu", "net"}));
}

// The order is part of the contract: observers are called while the store still lacks the new
// value, so they must read it from Prefs and not from Defaults.
TEST_F(PrefsTest, SettingNotifiesThenStores) {
    Defaults d("signals");
    auto p = make(d);
    QSignalSpy flag(p.get(), &Prefs::showNetChanged);
    QSignalSpy any(p.get(), &Prefs::changed);
    // Starts as true, so the test also fails if the observer is never called.
    bool storedWhenNotified = true;
    QObject::connect(p.get(), &Prefs::showNetChanged, [&] { storedWhenNotified = d.contains("showNet"); });
    p->setShowNet(true);
    // One change gives one signal of its own and one general signal.
    EXPECT_EQ(flag.count(), 1);
    EXPECT_EQ(any.count(), 1);
    EXPECT_FALSE(storedWhenNotified);
    EXPECT_TRUE(d.boolean("showNet"));
    // Writing through the Qt property system is the same path.
    EXPECT_TRUE(p->setProperty("compactMenuBar", true));
    EXPECT_TRUE(d.boolean("compactMenuBar"));
    // A language change is seen by its observers in the new language.
    p->setLanguage(0);
    // A value no language has, so an observer that did not run cannot look like a success.
    int lookedUp = -1;
    // Connected after the switch to 0, so the observer first hears the change to 1. It must find
    // the global already updated, or it would redraw in the old language.
    QObject::connect(p.get(), &Prefs::changed, [&] { lookedUp = L10n::language.load(); });
    p->setLanguage(1);
    EXPECT_EQ(lookedUp, 1);
}

// Types are not converted: the text "2" is not a language and the decimal 1.0 is not an
// appearance, although both could be read as valid numbers. One bad value does not affect the
// others.
TEST_F(PrefsTest, WrongTypedAndInvalidStoredValuesFallBack) {
    Defaults d("wrong");
    d.setString("showDisk", "yes");
    d.setString("interval", "fast");
    d.setString("language", "2");
    d.setDouble("appearance", 1.0);
    d.setString("panelOrder", "net");
    d.setInteger("panelHidden", 4);
    auto p = make(d);
    EXPECT_TRUE(p->showDisk());
    EXPECT_EQ(p->interval(), 1.0);
    EXPECT_EQ(p->language(), L10n::systemLanguage());
    EXPECT_EQ(p->appearance(), 2);
    EXPECT_EQ(p->panelOrder().first(), P::cpu);
    EXPECT_TRUE(p->panelHidden().isEmpty());
}

TEST_F(PrefsTest, IntervalMustBeFinitePositive) {
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // The same store name is reused on purpose; each round overwrites the value of the round
        // before.
        Defaults d("interval");
        d.setDouble("interval", bad);
        EXPECT_EQ(make(d)->interval(), 1.0) << bad;
    }
    Defaults d("interval");
    // A whole number is accepted where a decimal is expected, so 3 reads as 3.0. The reverse does
    // not hold: a decimal language or appearance is refused.
    d.setInteger("interval", 3);
    auto p = make(d);
    EXPECT_EQ(p->interval(), 3.0);
    // A rejected value changes neither the object nor the store, and does not reset the interval
    // to its default.
    p->setInterval(0);
    EXPECT_EQ(p->interval(), 3.0);
    EXPECT_EQ(d.doubleValue("interval"), 3.0);
}

// The settings file as a user or another version may leave it: each value of
// the wrong kind or out of range reads as if it were missing.
TEST_F(PrefsTest, StoredValuesOutOfRangeOrOfAnotherKindCountAsMissing) {
    // A system language other than the first column shows the fallback apart.
    setenv("LANGUAGE", "es_ES", 1);
    // The expected values below depend on this: the fallback is 4, which cannot be confused with
    // column 0.
    ASSERT_EQ(L10n::systemLanguage(), 4);
    struct Case {
        const char* line;  // as it stands in the file
        const char* property;
        QVariant expected;
    };
    // The rows stand on both sides of each limit: language 0 to 5, appearance 0 to 2, interval 0.5
    // to 60 with both ends allowed. 99999999999 does not fit in 32 bits and must not be cut down
    // to something valid. Lists are filtered entry by entry: "CPU" and "nothing" are dropped while
    // "fan" stays.
    std::vector<Case> cases = {
        {"language=99", "language", 4},
        {"language=6", "language", 4},
        {"language=-1", "language", 4},
        {"language=2.0", "language", 4},
        {"language=\"3\"", "language", 4},
        {"language=5", "language", 5},
        {"language=0", "language", 0},
        {"appearance=3", "appearance", 2},
        {"appearance=-1", "appearance", 2},
        {"appearance=99999999999", "appearance", 2},
        {"appearance=0", "appearance", 0},
        {"interval=0.01", "interval", 1.0},
        {"interval=0.49", "interval", 1.0},
        {"interval=1e300", "interval", 1.0},
        {"interval=61", "interval", 1.0},
        {"interval=-inf", "interval", 1.0},
        {"interval=0.5", "interval", 0.5},
        {"interval=60", "interval", 60.0},
        {"panelHidden=[\"fan\",\"CPU\",\"\",\"nothing\"]", "panelHidden", QVariant::fromValue(QSet<QString>{"fan"})},
        {"panelHidden=\"fan\"", "panelHidden", QVariant::fromValue(QSet<QString>{})},
        {"expandedDisks=[\"\",\"/media/card\"]", "expandedDisks", QVariant::fromValue(QSet<QString>{"/media/card"})},
        {"expandedDisks=5", "expandedDisks", QVariant::fromValue(QSet<QString>{})},
    };
    // Every flag: a number or a text is not a boolean.
    const std::map<std::string, bool> flags = {
        {"showCPU", false},        {"showGPU", false},        {"showTemp", false},      {"showRAM", false},
        {"showDisk", true},        {"showBattery", false},    {"rememberFan", true},    {"alertsOn", true},
        {"autoFanOnRender", true}, {"showNet", false},        {"autoOpenBackup", true}, {"hotkeyOn", true},
        {"exportDoneAlert", true}, {"compactMenuBar", false}, {"autoAwake", true},
    };
    std::vector<std::string> lines;
    for (const auto& [key, fallback] : flags) {
        // Writes the opposite of the default, so a lenient reader would show: showCPU defaults to
        // false and is stored as 1 and as "true", and both must still read false.
        lines.push_back(key + "=" + (fallback ? "0" : "1"));
        lines.push_back(key + "=\"" + (fallback ? "false" : "true") + "\"");
    }
    // A separate loop, because the cases keep pointers into these strings. Adding to the vector
    // while taking them could move the strings and leave the pointers dangling.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string key = lines[i].substr(0, lines[i].find('='));
        // The name is taken from the key inside the map, which outlives the cases; the local key
        // is gone at the end of each round.
        cases.push_back({lines[i].c_str(), flags.find(key)->first.c_str(), flags.at(key)});
    }
    for (const Case& c : cases) {
        std::string path;
        {
            // Used only to clear the old settings and learn the file's path. It is destroyed
            // before the file is written by hand, and a new store then reads it.
            Defaults probe("hand-edited");
            probe.removePersistentDomain();
            path = probe.filePath();
        }
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(c.line) + "\n");
        file.close();
        // None of the language rows expects 1, so the global check below can only pass if creating
        // the Prefs sets it.
        L10n::language = 1;
        Defaults d("hand-edited");
        auto p = make(d);
        const QVariant got = p->property(c.property);
        // The type of the expected value picks the comparison, since the property arrives as a
        // QVariant. The sets have no built-in type id and take the default branch.
        switch (c.expected.typeId()) {
        case QMetaType::Double: EXPECT_EQ(got.toDouble(), c.expected.toDouble()) << c.line; break;
        case QMetaType::Bool: EXPECT_EQ(got.toBool(), c.expected.toBool()) << c.line; break;
        case QMetaType::Int: EXPECT_EQ(got.toInt(), c.expected.toInt()) << c.line; break;
        default: EXPECT_EQ(got.value<QSet<QString>>(), c.expected.value<QSet<QString>>()) << c.line;
        }
        // Compares the text; comparing the two pointers would not.
        if (std::string_view(c.property) == "language") {
            EXPECT_EQ(L10n::language.load(), c.expected.toInt()) << c.line;
        }
    }
    unsetenv("LANGUAGE");
    L10n::language = 0;
}

// The setters apply the same limits as reading does: 6 is just past the last language, 3 just past
// the last appearance and 61 above the longest interval. Afterwards the object, the global
// language and the store must all still hold the last good values.
TEST_F(PrefsTest, SettersIgnoreValuesOutOfRange) {
    Defaults d("setters");
    auto p = make(d);
    p->setLanguage(3);
    p->setAppearance(1);
    p->setInterval(2);
    for (int bad : {-1, 6, 99}) p->setLanguage(bad);
    for (int bad : {-1, 3}) p->setAppearance(bad);
    for (double bad : {0.0, 0.1, 61.0, 1e300}) p->setInterval(bad);
    EXPECT_EQ(p->language(), 3);
    EXPECT_EQ(L10n::language.load(), 3);
    EXPECT_EQ(p->appearance(), 1);
    EXPECT_EQ(p->interval(), 2.0);
    EXPECT_EQ(d.integer("language"), 3);
    EXPECT_EQ(d.integer("appearance"), 1);
    EXPECT_EQ(d.doubleValue("interval"), 2.0);
    L10n::language = 0;
}

// Known names keep their stored order, unknown ones are dropped, a repeated one counts once, and
// missing items are appended in the default order. From net, nothing, cpu come net and cpu,
// followed by the other six. Each result therefore holds all eight items exactly once.
TEST(PanelItemOrder, NormalisationTable) {
    struct Case {
        QStringList stored;
        QList<P> expected;
    } cases[] = {
        {{}, {P::cpu, P::gpu, P::temp, P::mem, P::disk, P::net, P::fan, P::battery}},
        {{"net", "nothing", "cpu"}, {P::net, P::cpu, P::gpu, P::temp, P::mem, P::disk, P::fan, P::battery}},
        {{"battery", "fan", "net", "disk", "mem", "temp", "gpu", "cpu"},
         {P::battery, P::fan, P::net, P::disk, P::mem, P::temp, P::gpu, P::cpu}},
        {{"fan", "fan", "CPU", ""}, {P::fan, P::cpu, P::gpu, P::temp, P::mem, P::disk, P::net, P::battery}},
        {{"disk"}, {P::disk, P::cpu, P::gpu, P::temp, P::mem, P::net, P::fan, P::battery}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelItems::normalizedOrder(c.stored), c.expected) << c.stored.join(',').toStdString();
}

TEST(PanelItemOrder, RawValuesAreExact) {
    // Every item must survive the trip to its stored name and back, or a saved order would lose
    // it.
    for (P item : PanelItems::allCases()) EXPECT_EQ(PanelItems::fromRawValue(PanelItems::rawValue(item)), item);
    // Matching is exact, with no change of case and no trimming. "CPU" is the title of the item
    // and not its stored name.
    EXPECT_EQ(PanelItems::fromRawValue(u"CPU"), std::nullopt);
    EXPECT_EQ(PanelItems::fromRawValue(u"cpu "), std::nullopt);
    EXPECT_EQ(PanelItems::title(P::cpu), "CPU");
    EXPECT_EQ(PanelItems::title(P::gpu), "GPU");
}

// Hiding leaves the item at its place in the order, while showing moves it to the end. So fan is
// still at index 6 while hidden, and comes last once it is shown again.
TEST_F(PrefsTest, HideAndShow) {
    Defaults d("visibility");
    auto p = make(d);
    p->setVisible(P::fan, false);
    EXPECT_EQ(p->panelHidden(), QSet<QString>{"fan"});
    EXPECT_EQ(p->panelOrder()[6], P::fan);
    EXPECT_FALSE(p->isVisible(P::fan));
    p->setVisible(P::fan, true);
    EXPECT_TRUE(p->panelHidden().isEmpty());
    EXPECT_EQ(p->panelOrder().last(), P::fan);
    // Showing an item that was not hidden still moves it to the end.
    p->setVisible(P::cpu, true);
    EXPECT_EQ(p->panelOrder(), (QList<P>{P::gpu, P::temp, P::mem, P::disk, P::net, P::battery, P::fan, P::cpu}));
    EXPECT_EQ(d.stringList("panelOrder"), (QStringList{"gpu", "temp", "mem", "disk", "net", "battery", "fan", "cpu"}));
    EXPECT_TRUE(d.stringList("panelHidden").isEmpty());
    // The empty set is stored as an empty list and the key is kept, so "nothing hidden" differs
    // from "never set".
    EXPECT_TRUE(d.contains("panelHidden"));
}

TEST_F(PrefsTest, LaunchAtLoginFollowsTheAutostartEntry) {
    Defaults d("login");
    auto p = make(d);
    QSignalSpy spy(p.get(), &Prefs::launchAtLoginChanged);
    // The autostart folder does not exist yet, so switching on has to create it along with the
    // entry.
    p->setLaunchAtLogin(true);
    EXPECT_TRUE(p->launchAtLogin());
    EXPECT_TRUE(QFile::exists(dir.path() + "/autostart/p.desktop"));
    // A second Prefs sees the entry made through the first.
    EXPECT_EQ(make(d)->launchAtLogin(), true);
    p->setLaunchAtLogin(false);
    EXPECT_FALSE(p->launchAtLogin());
    EXPECT_FALSE(QFile::exists(dir.path() + "/autostart/p.desktop"));
    // One signal for switching on and one for switching off.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(PrefsTest, FailedRegistrationBecomesTheNoteAndStays) {
    Defaults d("login-fail");
    // The autostart folder's place is taken by a file, so the entry cannot be written.
    QFile blocker(dir.path() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Built on the stack, after the blocking file is in place, so registration meets the obstacle
    // on its first try.
    Prefs p(d, LoginItem(dir.path().toStdString() + "/autostart/p.desktop", exe));
    p.setLaunchAtLogin(true);
    // The state follows what really happened and not what was asked for: the switch stays off, and
    // the note tells the user why.
    EXPECT_FALSE(p.launchAtLogin());
    EXPECT_FALSE(p.loginNote().isEmpty());
    // A copy taken before the refresh, so the comparison is with the earlier text.
    const QString note = p.loginNote();
    p.refreshLoginStatus();  // not registered: the note stays
    EXPECT_EQ(p.loginNote(), note);
}

TEST_F(PrefsTest, AppearanceIsAppliedToThePalette) {
    Defaults d("appearance");
    auto p = make(d);
    p->setAppearance(2);
    EXPECT_EQ(Appearance::current(), Appearance::Scheme::dark);
    // Lightness runs from 0 to 255. The wide gap between the two limits leaves the exact colours
    // free to change.
    EXPECT_LT(QGuiApplication::palette().color(QPalette::Window).lightness(), 100);
    p->setAppearance(1);
    EXPECT_EQ(Appearance::current(), Appearance::Scheme::light);
    EXPECT_GT(QGuiApplication::palette().color(QPalette::Window).lightness(), 200);
    // Back to dark first, so that the light scheme at the end must come from the call with 0 and
    // is not left over from the step before.
    p->setAppearance(2);
    // Following the system with no portal to ask gives light.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    p->setAppearance(0);
    EXPECT_EQ(Appearance::current(), Appearance::Scheme::light);
    EXPECT_EQ(Appearance::resolve(7, Appearance::Scheme::dark), Appearance::Scheme::dark);
}

}  // namespace
