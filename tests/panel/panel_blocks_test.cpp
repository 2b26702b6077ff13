// The network, fan and battery blocks and the footer as models: texts, colours
// and which controls are there, for the cases where a wrong branch would show.
#include <gtest/gtest.h>

#include "core/formatters.h"
#include "core/l10n.h"
#include "panel/battery_model.h"
#include "panel/footer_model.h"
#include "panel/net_fan_models.h"
#include "tests/support/view_pictures.h"

namespace {

using Mode = FanControl::Mode;

class PanelBlocks : public ::testing::Test {
protected:
    // Language 0 is what the literal texts below are written in. Tests that switch to another one
    // rely on the reset in TearDown, which also runs after a failed ASSERT.
    void SetUp() override {
        testsupport::guiApp();  // the footer measures its chips
        L10n::language = 0;
    }
    void TearDown() override { L10n::language = 0; }
};

// The ids count up from 0 and the other fields are the same for each fan, so only the speeds
// differ between cases.
Snapshot withFans(std::vector<double> rpms) {
    Snapshot s;
    int id = 0;
    for (double rpm : rpms) s.fans.push_back(FanInfo{id++, rpm, 600, 2400, false});
    return s;
}

// The order of precedence is a heavy-load app, then another program holding the fans, then our own
// message, then a blank. The first row sets all three at once, and each later row drops the winner
// before it.
TEST_F(PanelBlocks, FanStatusFirstMatchWins) {
    struct Case {
        const char* name;
        Mode mode;  // read back from the fans
        bool heldByOther;
        QString message;
        std::optional<QString> app;
        QString status;
        Palette::Role role;
    };
    const QString heavy = L10n::format(L10n::text("高負載標記"), QStringLiteral("Blender"));
    // The failure text carries a code in full-width brackets and has to come through unchanged.
    const QString failed = L10n::text("切換失敗") + QString::fromUtf8("（3）");
    const Case cases[] = {
        {"heavy load over everything", Mode::max, true, "已全開", QString("Blender"), heavy, Palette::hot},
        {"forced by another app", Mode::max, true, "已全開", std::nullopt, "其他軟體控制中", Palette::hot},
        {"forced by this app", Mode::max, false, "已全開", std::nullopt, "已全開", Palette::ink3},
        {"our own message", Mode::automatic, false, "交還系統自動…", std::nullopt, "交還系統自動…", Palette::ink3},
        {"a failed max, fans handed back", Mode::automatic, false, failed, std::nullopt, failed, Palette::ink3},
        {"nothing to say", Mode::max, false, "", std::nullopt, " ", Palette::ink3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state's fields are the mode, held by another program, busy, and the message; busy
        // stays false throughout this table.
        const FanTileModel m = fanTileModel(withFans({1200}), {c.mode, c.heldByOther, false, c.message}, c.app);
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(m.statusRole, c.role);
        // With nothing to say the status is a single space, while its key is the trimmed text and
        // so empty.
        EXPECT_EQ(m.statusKey, c.status.trimmed());
        // The pill is the fans' mode, so a click always offers the other one.
        EXPECT_EQ(m.isMax, c.mode == Mode::max);
        EXPECT_EQ(m.pill, L10n::text(c.mode == Mode::max ? "全開" : "自動"));
    }
    // The table compares against a formatted string, so the finished wording is pinned once here.
    EXPECT_EQ(heavy, QStringLiteral("Blender 高負載"));
}

TEST_F(PanelBlocks, FanSpeedsAndWhenTheTileTakesClicks) {
    // Speeds are rounded to whole numbers, 1800.4 to 1800 and 2200.6 to 2201, and joined in fan
    // order.
    FanTileModel m = fanTileModel(withFans({1800.4, 2200.6}), {}, {});
    EXPECT_EQ(m.speed, "1800 / 2201");
    EXPECT_EQ(m.unit, "rpm");
    EXPECT_TRUE(m.enabled);
    // A switch in progress disables the tile even though there is a fan to control.
    EXPECT_FALSE(fanTileModel(withFans({1800.4}), {.busy = true, .message = {}}, {}).enabled);

    // Without fans the speed is a dash and clicks are off, but the unit and the automatic pill are
    // still filled in.
    m = fanTileModel(Snapshot{}, {}, {});
    EXPECT_EQ(m.speed, "—");
    EXPECT_EQ(m.unit, "rpm");
    EXPECT_EQ(m.pill, L10n::text("自動"));
    EXPECT_FALSE(m.enabled);
}

TEST_F(PanelBlocks, NetworkNameOrOffline) {
    Snapshot s;
    s.netDown = 1'250'000;
    s.netUp = 0;
    // No network name is set yet, which is what makes the tile read as offline; the rates are
    // shown all the same.
    NetworkTileModel m = networkTileModel(s);
    EXPECT_EQ(m.trailing.text, "未連線");
    ASSERT_EQ(m.lines.size(), 2);
    EXPECT_EQ(m.lines[0], (NetworkLine{"arrow.down", formatRate(1'250'000)}));
    // Zero still gets a figure with its unit, joined by a no-break space.
    EXPECT_EQ(m.lines[1], (NetworkLine{"arrow.up", "0\u00a0KB/s"}));
    s.netName = "Wi-Fi";
    EXPECT_EQ(networkTileModel(s).trailing.text, "Wi-Fi");
    // The text is looked up when the model is built, so the change affects the next call only.
    L10n::language = 1;
    EXPECT_EQ(networkTileModel(Snapshot{}).trailing.text, "Offline");
}

// A battery on which charge control is supported and charging is not paused. Fields not set here
// keep their defaults, and each test changes just what it needs.
BatteryInfo battery(double percent, bool plugged) {
    BatteryInfo b;
    b.percent = percent;
    b.plugged = plugged;
    b.chargeMethod = 1;
    b.chargeInhibited = 0;
    return b;
}

TEST_F(PanelBlocks, BatteryTrailingTable) {
    struct Case {
        const char* name;
        // Applied to a plugged battery at 76%, so a row lists only what differs from that.
        std::function<void(BatteryInfo&)> set;
        QString trailing;
    };
    // A known input wattage comes first and is rounded whole, 61.6 to 62 and 23.5 to 24. Charging
    // at 0.4 W would round to 0, so it falls through to paused or plugged. Without an input figure
    // the watts keep one decimal, 23.46 to 23.5, but 0.3 reads as 0W. Unplugged, the time left
    // replaces the plain battery text when it is known.
    const Case cases[] = {
        {"input, full", [](BatteryInfo& b) { b.inputWatts = 61.6, b.full = true, b.watts = 0.1; }, "輸入 62W · 已充飽"},
        {"input, charging", [](BatteryInfo& b) { b.inputWatts = 60, b.charging = true, b.watts = 23.5; },
         "輸入 60W · 充 24W"},
        {"input, paused", [](BatteryInfo& b) { b.inputWatts = 20, b.chargeInhibited = 1; }, "輸入 20W · 已暫停充電"},
        {"input, plugged", [](BatteryInfo& b) { b.inputWatts = 20; }, "輸入 20W · 接電源"},
        {"input, charging at 0.4 W falls through", [](BatteryInfo& b) { b.inputWatts = 20, b.charging = true, b.watts = 0.4; },
         "輸入 20W · 接電源"},
        {"input, charging at 0.4 W while paused",
         [](BatteryInfo& b) { b.inputWatts = 20, b.charging = true, b.watts = 0.4, b.chargeInhibited = 1; },
         "輸入 20W · 已暫停充電"},
        {"full", [](BatteryInfo& b) { b.full = true, b.watts = 0.0; }, "已充飽 0W"},
        {"charging", [](BatteryInfo& b) { b.charging = true, b.watts = 23.46; }, "充電中 23.5W"},
        {"charging without a figure", [](BatteryInfo& b) { b.charging = true; }, "充電中"},
        {"plugged, 0.3 W", [](BatteryInfo& b) { b.watts = 0.3; }, "接電源 0W"},
        {"plugged, paused", [](BatteryInfo& b) { b.chargeInhibited = 1, b.watts = 0.0; }, "已暫停充電 0W"},
        {"on battery", [](BatteryInfo& b) { b.plugged = false, b.watts = -9.0; }, "使用電池"},
        {"on battery with time left", [](BatteryInfo& b) { b.plugged = false, b.minutesLeft = 135; },
         L10n::text("剩餘") + " " + formatMinutes(135)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatteryInfo b = battery(76, true);
        c.set(b);
        EXPECT_EQ(batteryTrailing(b), c.trailing);
        // The block must use the same rule as the function on its own, so both are checked for
        // each row.
        EXPECT_EQ(batteryBlockModel(b, {}, {}).trailing.text, c.trailing);
    }
}

TEST_F(PanelBlocks, BatteryColoursHealthAndCycles) {
    struct Case {
        double percent;
        bool plugged;
        Palette::Role role;
    };
    // The low mark is 20 inclusive and counts only on battery: 20 unplugged is hot, while 20
    // plugged and 21 unplugged are not. The bar turns hot together with the figure.
    for (const Case& c : {Case{20, false, Palette::hot}, Case{20, true, Palette::ink}, Case{21, false, Palette::ink}}) {
        SCOPED_TRACE(testing::Message() << c.percent << (c.plugged ? " plugged" : " on battery"));
        const BatteryBlockModel m = batteryBlockModel(battery(c.percent, c.plugged), {}, {});
        EXPECT_EQ(m.percentRole, c.role);
        EXPECT_EQ(m.barRole, c.role == Palette::hot ? Palette::hot : Palette::graph);
        EXPECT_EQ(m.percent, c.percent == 20 ? "20" : "21");
    }

    BatteryInfo b = battery(50, true);
    // A health above 100 is shown as 100.
    b.health = 101;
    b.cycles = 212;
    BatteryBlockModel m = batteryBlockModel(b, {}, {});
    EXPECT_EQ(m.health, "健康度 100% · 循環 212");
    EXPECT_EQ(m.healthRole, Palette::ink2);
    // The text is rounded but the colour is chosen from the unrounded value, so a displayed 80 can
    // be hot.
    b.health = 79.6;  // shows 80, but it is below 80
    m = batteryBlockModel(b, {}, {});
    EXPECT_EQ(m.health, "健康度 80% · 循環 212");
    EXPECT_EQ(m.healthRole, Palette::hot);
    // Unknown values show a dash each, and an unknown health does not count as a poor one.
    b.health.reset();
    b.cycles.reset();
    m = batteryBlockModel(b, {}, {});
    EXPECT_EQ(m.health, "健康度 — · 循環 —");
    EXPECT_EQ(m.healthRole, Palette::ink2);
}

TEST_F(PanelBlocks, BatteryEnergyLineOnlyOnBattery) {
    // Watts are given with one decimal, so 4.26 becomes 4.3. The line also disappears when the
    // list is empty, even on battery.
    const std::vector<EnergyEntry> top{{"Firefox", 4.26}, {"Blender", 1.0}};
    EXPECT_EQ(batteryBlockModel(battery(60, false), {}, top).energy, "最耗電：Firefox 4.3W · Blender 1.0W");
    EXPECT_FALSE(batteryBlockModel(battery(60, true), {}, top).energy);
    EXPECT_FALSE(batteryBlockModel(battery(60, false), {}, {}).energy);
}

TEST_F(PanelBlocks, ChargeControls) {
    const BatteryInfo plugged = battery(76, true);
    // Off: no value, no mark, no explanation.
    BatteryBlockModel m = batteryBlockModel(plugged, {false, 80, false, {}}, {});
    // Support depends on the battery, not on the setting, so it stays true while the limit is off.
    EXPECT_TRUE(m.supported);
    EXPECT_FALSE(m.limitOn);
    EXPECT_FALSE(m.limitValue);
    EXPECT_FALSE(m.limitMark);
    EXPECT_FALSE(m.status);

    m = batteryBlockModel(plugged, {true, 80, false, {}}, {});
    EXPECT_EQ(m.limitValue, (TrailingText{"80%", Palette::ink}));
    // The mark is a fraction of the bar, 80% as 0.8, while the slider counts in steps and has its
    // own number for the same limit.
    EXPECT_EQ(m.limitMark, 0.8);
    EXPECT_EQ(m.sliderStep, 16);
    EXPECT_TRUE(m.topUpEnabled);
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(m.status);
    EXPECT_EQ(m.status->role, Palette::ink3);
    L10n::language = 1;
    // The explanation takes its numbers from the limit: it pauses at 80 and resumes below 80 - 3 =
    // 77.
    EXPECT_EQ(batteryBlockModel(plugged, {true, 80, false, {}}, {}).status->text,
              "Pauses at 80% and runs on adapter power; resumes below 77%.");
    L10n::language = 0;

    // Topping up: the value says so, no mark, the button is spent.
    m = batteryBlockModel(plugged, {true, 80, true, {}}, {});
    EXPECT_EQ(m.limitValue, (TrailingText{"充飽一次", Palette::hot}));
    EXPECT_FALSE(m.limitMark);
    EXPECT_FALSE(m.topUpEnabled);
    // On battery the button cannot top up.
    EXPECT_FALSE(batteryBlockModel(battery(76, false), {true, 80, false, {}}, {}).topUpEnabled);
    // A message wins over the explanation.
    EXPECT_EQ(batteryBlockModel(plugged, {true, 80, false, "授權失敗"}, {}).status, (TrailingText{"授權失敗", Palette::hot}));

    // With method 0 the control is unsupported, and that overrides the stored setting: the limit
    // reads as off although it is passed in as on. The hint and the button label for the system's
    // own settings are given in its place.
    BatteryInfo none = plugged;
    none.chargeMethod = 0;
    m = batteryBlockModel(none, {true, 80, false, {}}, {});
    EXPECT_FALSE(m.supported);
    EXPECT_FALSE(m.limitOn);
    EXPECT_EQ(m.unsupportedHint, "請用系統內建");
    EXPECT_EQ(m.settingsLabel, "系統設定");
}

TEST_F(PanelBlocks, FooterIntervalMenuAndUpdate) {
    struct Case {
        double interval;
        const char* label;
        // An index into the three menu entries.
        int checked;  // -1: none
    };
    // 1.5 is not one of the offered intervals: its label falls back to the one for 1 second, but
    // no entry is checked, since the menu marks exact matches only.
    for (const Case& c : {Case{0.5, "每 0.5 秒", 0}, Case{1, "每 1 秒", 1}, Case{2, "每 2 秒", 2}, Case{1.5, "每 1 秒", -1}}) {
        SCOPED_TRACE(c.interval);
        const FooterModel m = footerModel(c.interval, std::nullopt, false);
        EXPECT_EQ(m.intervalLabel, L10n::text(c.label));
        ASSERT_EQ(m.intervals.size(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m.intervals[i].checked, i == c.checked) << i;
        EXPECT_EQ(m.intervals[2].seconds, 2.0);
        EXPECT_EQ(m.spacing, 5);
        EXPECT_EQ(m.menuBarLabel, "選單列");
        EXPECT_TRUE(m.menuBarSymbol.isEmpty());
        EXPECT_FALSE(m.updateVersion);
    }

    L10n::language = 1;
    // The third argument fills the cup symbol. Here the pending version leaves no room for the
    // menu-bar text, so a symbol replaces it, the text moves to the help and the spacing drops
    // from 5 to 3.
    const FooterModel m = footerModel(1, QStringLiteral("2.0"), true);
    EXPECT_EQ(m.updateVersion, "2.0");
    EXPECT_EQ(m.updateHelp, "Update 2.0・Click to see what’s new and install");
    EXPECT_TRUE(m.menuBarLabel.isEmpty());
    EXPECT_EQ(m.menuBarSymbol, "menubar.rectangle");
    EXPECT_EQ(m.menuBarHelp, L10n::text("選單列"));
    EXPECT_EQ(m.spacing, 3);
    EXPECT_EQ(m.cupSymbol, "cup.and.saucer.fill");
    EXPECT_TRUE(m.cupFilled);
    EXPECT_EQ(footerModel(1, std::nullopt, false).cupSymbol, "cup.and.saucer");
}

// The row fits the panel in every language; where the menu-bar label would
// push it past its room, the menu takes its symbol form.
TEST_F(PanelBlocks, FooterFitsItsRowInEveryLanguage) {
    struct Case {
        int language;
        bool label;  // the menu-bar menu keeps its text
    };
    // Six languages, three intervals and three update states give 54 rows, and each has to fit.
    // How a row was shortened does not matter here.
    for (int language = 0; language < 6; ++language) {
        L10n::language = language;
        for (const double interval : {0.5, 1.0, 2.0})
            for (const char* pending : {"", "1.12.3", "10.12.30-beta"}) {
                // The empty string stands for no pending update.
                const auto version = *pending ? std::optional<QString>(pending) : std::nullopt;
                EXPECT_LE(footerWidth(footerModel(interval, version, false)), footerRoom)
                    << language << " " << interval << " " << pending;
            }
    }
    // These languages have a known outcome: 0 and 1 have room for the label while no update is
    // pending, and 4 and 5 do not have it even then.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{4, false}, Case{5, false}}) {
        SCOPED_TRACE(c.language);
        L10n::language = c.language;
        for (const double interval : {0.5, 1.0, 2.0})
            for (const std::optional<QString>& pending : {std::optional<QString>(), std::optional<QString>("1.12.3")}) {
                const FooterModel m = footerModel(interval, pending, false);
                EXPECT_LE(footerWidth(m), footerRoom) << interval << (pending ? " update" : "");
                // The version is kept whatever happens to its visible text, so a click still knows
                // what to install.
                EXPECT_EQ(m.updateVersion, pending);
                // The version text may be dropped but never shortened: if it is there, it is
                // complete.
                if (pending && !m.updateLabel.isEmpty()) {
                    EXPECT_EQ(m.updateLabel, *pending);
                }
                // A pending update takes the label's room in each of these languages.
                const bool label = c.label && !pending;
                EXPECT_EQ(m.menuBarLabel, label ? L10n::text("選單列") : QString());
                EXPECT_EQ(m.menuBarSymbol, label ? QString() : QStringLiteral("menubar.rectangle"));
                // The help names the menu in both forms, which is what identifies it when only the
                // symbol is left.
                EXPECT_EQ(m.menuBarHelp, L10n::text("選單列"));
                if (pending) {
                    EXPECT_EQ(m.spacing, 3);
                }
            }
    }
    // The loops above leave another language set, and the next checks rely on the short texts of
    // language 0.
    L10n::language = 0;
    // The fourth argument replaces the normal room. At 150 even the language that usually keeps
    // its label has to switch to the symbol.
    const FooterModel narrow = footerModel(1, std::nullopt, false, 150);
    EXPECT_TRUE(narrow.menuBarLabel.isEmpty());
    EXPECT_EQ(narrow.menuBarSymbol, "menubar.rectangle");
    // A short version keeps its text where it fits; a long one gives way first.
    EXPECT_EQ(footerModel(1, QStringLiteral("2.0"), false).updateLabel, "2.0");
    L10n::language = 1;
    // The longer texts of this language leave no space for the version, so its label is empty,
    // while the version itself and the help text stay complete.
    const FooterModel crowded = footerModel(0.5, QStringLiteral("1.12.3"), false);
    EXPECT_TRUE(crowded.updateLabel.isEmpty());
    EXPECT_EQ(crowded.updateVersion, "1.12.3");
    EXPECT_EQ(crowded.updateHelp, "Update 1.12.3・Click to see what’s new and install");
    L10n::language = 0;
}

}  // namespace
