// The fan switch against the real kestrel on sysfs fixture trees, for each kind
// of fan a laptop may have: after Max and after Auto, the tool's status, its
// output and the fixture's files agree, and the fan tile shows the mode the
// files say.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "core/fan_control.h"
#include "core/l10n.h"
#include "panel/net_fan_models.h"
#include "panel/net_fan_views.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/spawn.h"
#include "tests/core/tool_test_support.h"
#include "tests/smc/hw_fixture.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/view_pictures.h"

namespace {

namespace fs = std::filesystem;
using Mode = FanControl::Mode;
using hwtest::TreeCopy;
using testsupport::waitUntil;

const std::string kHwmon = "/sys/devices/platform/thinkpad_hwmon/hwmon/hwmon0/";
const std::string kEnable = kHwmon + "pwm1_enable";
const std::string kDuty = kHwmon + "pwm1";

// The real tool, root-owned and setuid in a temporary folder, over a private
// copy of the laptop tree; settings and logs in folders of their own.
class FanOutcomes : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        L10n::language = 1;
        if (!toolsupport::isRoot()) GTEST_SKIP() << "the hw backend writes only as root";
        setenv("XDG_CONFIG_HOME", (box.root + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (box.root + "/state").c_str(), 1);
        unsetenv("PELORIN_SMC");
        box.installFake(testsupport::readFile(std::string(PELORIN_BINARY_DIR) + "/tool/kestrel"));
    }
    void TearDown() override {
        unsetenv("PELORIN_SYSROOT");
        L10n::language = 0;
    }

    void useTree(TreeCopy& tree) {
        setenv("PELORIN_SYSROOT", tree.root.c_str(), 1);
        ASSERT_TRUE(toolReady()) << toolProblem().toStdString();
    }

    // The attribute's text, or "absent".
    static std::string file(const TreeCopy& tree, const std::string& path) {
        return fs::exists(tree.root / path.substr(1)) ? tree.read(path) : "absent";
    }
    static size_t saves(const TreeCopy& tree) {
        const fs::path folder = tree.root / "run/pelorin";
        if (!fs::exists(folder)) return 0;
        return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    static SpawnResult kestrel(const std::string& word) {
        return spawnRun(PELORIN_BINARY_DIR "/tool/kestrel", {word}, SpawnOptions{});
    }

    toolsupport::ToolSandbox box;
    ManualClock clock;
};

Snapshot oneFan() {
    Snapshot s;
    s.fans.push_back(FanInfo{0, 2900, 0, 0, false});
    return s;
}

TEST_F(FanOutcomes, EachKindOfFanAfterMaxAndAuto) {
    struct Step {
        int status;
        const char* out;
        const char* enable;
        const char* duty;
    };
    struct Case {
        const char* name;
        std::function<void(const TreeCopy&)> make;
        Step max, back;
    };
    const auto at = [](const TreeCopy& t, const std::string& path) { return (t.root / path.substr(1)).string(); };
    const Case cases[] = {
        {"with a maximum speed",
         [&](const TreeCopy& t) { std::ofstream(at(t, kHwmon + "fan1_max")) << "5200\n"; },
         {0, "max ok=1/1\n", "1", "255"},
         {0, "auto ok=1/1\n", "2", "255"}},
        {"without a maximum speed (full duty is the most the driver offers)", [](const TreeCopy&) {},
         {0, "max ok=1/1\n", "1", "255"},
         {0, "auto ok=1/1\n", "2", "255"}},
        {"read-only",
         [&](const TreeCopy& t) {
             ::chmod(at(t, kEnable).c_str(), 0444);
             ::chmod(at(t, kDuty).c_str(), 0444);
         },
         {3, "max ok=0/1\nauto ok=1/1\n", "2", "128"},
         {0, "auto ok=1/1\n", "2", "128"}},
        {"without an enable file", [&](const TreeCopy& t) { fs::remove(at(t, kEnable)); },
         {3, "max ok=0/1\nauto ok=1/1\n", "absent", "128"},
         {0, "auto ok=1/1\n", "absent", "128"}},
        // Manual mode without a duty to set would leave the fan at whatever speed.
        {"with an enable file but no duty", [&](const TreeCopy& t) { fs::remove(at(t, kDuty)); },
         {3, "max ok=0/1\nauto ok=1/1\n", "2", "absent"},
         {0, "auto ok=1/1\n", "2", "absent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeCopy tree("hw-laptop");
        c.make(tree);
        useTree(tree);
        Defaults defaults(QStringLiteral("fan-outcomes"));
        FanControl fan(defaults, clock);
        for (const auto& [mode, step] : {std::pair{Mode::max, c.max}, std::pair{Mode::automatic, c.back}}) {
            const std::string word = FanControl::rawValue(mode).toStdString();
            SCOPED_TRACE(word);
            // Through the switch, as the tile's click does it.
            bool done = false;
            ASSERT_TRUE(fan.set(mode, true, [&] { done = true; }));
            ASSERT_TRUE(waitUntil([&] { return done; }));
            EXPECT_EQ(fan.lastStatus(), step.status);
            EXPECT_EQ(file(tree, kEnable), step.enable);
            EXPECT_EQ(file(tree, kDuty), step.duty);
            const bool forced = std::string(step.enable) == "1";
            EXPECT_EQ(saves(tree), forced ? 1u : 0u) << "an original is kept exactly while a fan is forced";

            // The same word again, straight: same status, its summary, nothing changed.
            const SpawnResult direct = kestrel(word);
            EXPECT_EQ(direct.exitStatus, step.status) << direct.err;
            EXPECT_EQ(direct.out, step.out);
            EXPECT_EQ(file(tree, kEnable), step.enable);
            const SpawnResult status = kestrel("status");
            const bool keyless = std::string(step.enable) == "absent" || std::string(step.duty) == "absent";
            EXPECT_NE(status.out.find(forced ? "mode=1\n" : keyless ? "mode=-1\n" : "mode=0\n"), std::string::npos)
                << status.out;

            // The tile: the files' mode, and a failure said where the user sees it.
            const FanTileModel m =
                fanTileModel(oneFan(), {fan.fansMode(), fan.heldByOther(), fan.busy(), fan.message()}, std::nullopt);
            EXPECT_EQ(m.isMax, forced);
            EXPECT_EQ(m.pill, forced ? "Max" : "Auto");
            EXPECT_EQ(m.status, step.status == 0 ? (forced ? "Fans at Max" : "Back to Auto")
                                                 : QString::fromUtf8("Switch failed（3）"));
            EXPECT_EQ(m.statusRole, Palette::ink3);
            EXPECT_EQ(fan.desired(), forced ? Mode::max : Mode::automatic) << "nothing left to force after a failure";
            EXPECT_EQ(defaults.string("fanMode"), forced ? "max" : "auto");
        }
    }
}

// Max then Auto from the tile itself on the laptop whose fan reports no maximum.
TEST_F(FanOutcomes, TileSaysMaxThenAutoAndTheFanIsBackToAutomatic) {
    TreeCopy tree("hw-laptop");
    useTree(tree);
    testsupport::PanelRig rig("fan-outcomes-tile");
    rig.app->prefs.setLanguage(1);
    testsupport::feed(rig.app->sampler(), rig.clock, oneFan(), 1);
    auto panel = rig.makePanel();
    panel->show();
    auto* tile = dynamic_cast<FanTile*>(panel->block(PanelItem::fan));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->model().pill, "Auto");

    struct Step {
        const char* pill;
        const char* enable;
        const char* status;
    };
    for (const Step& step : {Step{"Max", "1", "Fans at Max"}, Step{"Auto", "2", "Back to Auto"}}) {
        SCOPED_TRACE(step.pill);
        ASSERT_TRUE(tile->isEnabled());
        tile->click();
        ASSERT_TRUE(waitUntil([&] { return !rig.app->fan.busy() && tile->model().status == step.status; }))
            << tile->model().status.toStdString();
        EXPECT_EQ(tile->model().pill, step.pill);
        EXPECT_EQ(tree.read(kEnable), step.enable);
    }
    EXPECT_EQ(saves(tree), 0u);
}

// Fans that some other program forced: the tile says Max and who holds them,
// and its click hands them back.
TEST_F(FanOutcomes, FansForcedElsewhereAreOfferedBackToAuto) {
    TreeCopy tree("hw-laptop");
    useTree(tree);
    std::ofstream(tree.root / kEnable.substr(1)) << "1\n";
    Defaults defaults(QStringLiteral("fan-outcomes-other"));
    FanControl fan(defaults, clock);
    fan.fansRead({true}, 1);
    FanTileModel m = fanTileModel(oneFan(), {fan.fansMode(), fan.heldByOther(), fan.busy(), fan.message()}, std::nullopt);
    EXPECT_TRUE(m.isMax);
    EXPECT_EQ(m.status, "Controlled by another app");
    EXPECT_EQ(m.statusRole, Palette::hot);

    bool done = false;
    ASSERT_TRUE(fan.set(m.isMax ? Mode::automatic : Mode::max, true, [&] { done = true; }));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(tree.read(kEnable), "2");
    m = fanTileModel(oneFan(), {fan.fansMode(), fan.heldByOther(), fan.busy(), fan.message()}, std::nullopt);
    EXPECT_FALSE(m.isMax);
    EXPECT_EQ(m.status, "Back to Auto");
}

}  // namespace
