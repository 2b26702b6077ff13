// The network, fan and battery blocks and the footer inside a real panel over
// a delegate's model objects: what the controls store and start, the desktop's
// power settings started from a temporary PATH, and the pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QEnterEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <filesystem>
#include <fstream>

#include "services/updates/update_state.h"
#include "core/l10n.h"
#include "kit/bars.h"
#include "kit/buttons.h"
#include "kit/slider.h"
#include "panel/battery_settings.h"
#include "panel/battery_view.h"
#include "panel/flyout.h"
#include "panel/net_fan_views.h"
#include "panel/panel_footer.h"
#include "platform/desktop/power_inhibitor.h"
#include "platform/desktop/power_settings.h"
#include "tests/support/files.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/view_pictures.h"

namespace fs = std::filesystem;

namespace {

using testsupport::PanelRig;

void settle() {
    // One pass is not enough: handling an event can post others, such as a layout request after a
    // model change. Five rounds let such chains run out. Nothing here waits for time to pass, so
    // results that need a timer or another process use waitUntil instead.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Stands in for the desktop's sleep inhibitor. With `grant` it hands out a new number for each
// request, starting at 1; without it each request yields nullopt, the way a refusal looks to the
// caller. Releasing needs no bookkeeping.
class GrantingInhibitor final : public PowerInhibitor {
public:
    explicit GrantingInhibitor(bool grant) : grant(grant) {}
    std::optional<Assertion> create(const QString&) override {
        if (!grant) return std::nullopt;
        return next++;
    }
    void release(Assertion) override {}
    bool grant;
    Assertion next = 1;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
    // string literals. The old value is copied into a string because the pointer from getenv may
    // no longer hold after setenv.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that was not set before is removed again rather than left empty, since programs
    // can tell the two apart.
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The language and the pending update belong to the whole process, not to a PanelRig. They are
// reset after each test, so that one which switches to English or announces an update does not
// change the texts and chips the next one sees.
class PanelBlocksView : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        L10n::language = 0;
    }
    void TearDown() override {
        L10n::language = 0;
        UpdateState::shared().setPending(std::nullopt);
    }
};

// The panel over `snapshot`, shown and settled.
std::unique_ptr<PanelView> shownPanel(PanelRig& rig, const Snapshot& snapshot) {
    // The snapshot goes into the sampler before the panel is made, and the events are handled
    // before it is returned. Callers can therefore check models, visibility and sizes straight
    // away.
    testsupport::feed(rig.app->sampler(), rig.clock, snapshot, 1);
    auto panel = rig.makePanel();
    panel->show();
    settle();
    return panel;
}

// Gives null when the panel has no battery block or the block is of another type, which is why
// callers assert on the result before using it.
BatteryBlock* batteryBlock(PanelView& panel) { return dynamic_cast<BatteryBlock*>(panel.block(PanelItem::battery)); }

TEST_F(PanelBlocksView, TileWithoutFansTakesNoClick) {
    PanelRig rig("panelblocks-nofans");
    Snapshot s = testsupport::desktopSnapshot();
    s.fans.clear();
    auto panel = shownPanel(rig, s);
    auto* tile = dynamic_cast<FanTile*>(panel->block(PanelItem::fan));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->model().speed, "—");
    EXPECT_FALSE(tile->isEnabled());
    EXPECT_EQ(tile->toolTip(), L10n::text("點一下切換"));
    // A click on the disabled tile has to leave no trace: no switch under way, no message, the
    // desired mode still automatic.
    tile->click();
    settle();
    EXPECT_FALSE(rig.app->fan.busy());
    EXPECT_TRUE(rig.app->fan.message().isEmpty());
    EXPECT_EQ(rig.app->fan.desired(), FanControl::Mode::automatic);
    // A new Defaults over the rig's suite reads what was really stored, apart from the state the
    // model holds in memory. Here even the key must be absent, not merely set to the automatic
    // mode.
    EXPECT_FALSE(Defaults(rig.suiteName).contains("fanMode"));

    auto* net = dynamic_cast<NetworkTile*>(panel->block(PanelItem::net));
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->titleLine()->trailing(), "Ethernet");
}

TEST_F(PanelBlocksView, SliderStepsStoreTheLimit) {
    PanelRig rig("panelblocks-slider");
    rig.app->charge.setEnabledValue(true);
    rig.app->charge.setLimit(50);
    auto panel = shownPanel(rig, testsupport::laptopSnapshot());
    BatteryBlock* block = batteryBlock(*panel);
    ASSERT_NE(block, nullptr);
    Slider* slider = block->slider();
    ASSERT_TRUE(slider->isVisibleTo(block));
    // The slider counts in steps of 5%, so the limit of 50 shows as 10. The loop compares against
    // `expected / 5` for the same reason.
    EXPECT_EQ(slider->value(), 10);
    // Eleven presses of the right arrow, each one step up: 55, 60 and so on to 100, then one more.
    // For that last press `limit` is 105 and `expected` stays 100, so the slider must hold at 20
    // and the stored limit must not pass 100.
    for (int limit = 55; limit <= 105; limit += 5) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(slider, &press);
        settle();
        const int expected = std::min(limit, 100);  // the slider ends at 100
        EXPECT_EQ(Defaults(rig.suiteName).integer("chargeLimit"), expected);
        EXPECT_EQ(rig.app->charge.limit(), expected);
        EXPECT_EQ(slider->value(), expected / 5);
        EXPECT_EQ(block->model().limitValue->text, QString::number(expected) + "%");
    }

    // Switching off hides the slider row and the explanation.
    rig.app->charge.setEnabledValue(false);
    settle();
    EXPECT_FALSE(block->sliderRow()->isVisibleTo(block));
    EXPECT_FALSE(block->statusLine()->isVisibleTo(block));
    EXPECT_FALSE(block->limitSwitch()->isChecked());
}

TEST_F(PanelBlocksView, TopUpButtonAndMark) {
    PanelRig rig("panelblocks-topup");
    rig.app->charge.setEnabledValue(true);
    Snapshot s = testsupport::laptopSnapshot();
    auto panel = shownPanel(rig, s);
    BatteryBlock* block = batteryBlock(*panel);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->topUpButton()->isEnabled());
    // The mark is a fraction, not a percentage. The test sets no limit of its own, so 0.8 is what
    // a rig with an empty store starts from.
    EXPECT_EQ(block->model().limitMark, 0.8);

    block->topUpButton()->click();
    settle();
    EXPECT_TRUE(rig.app->charge.topUp());
    EXPECT_EQ(rig.app->charge.message(), QStringLiteral("充飽一次：充到 100% 或拔掉電源後回到上限"));
    EXPECT_FALSE(block->topUpButton()->isEnabled());
    // During a top-up the limit does not apply, so the mark goes away along with the button's
    // enabled state, and the status line repeats the charge model's message.
    EXPECT_FALSE(block->model().limitMark);
    EXPECT_EQ(block->statusLine()->text(), rig.app->charge.message());

    // The top-up is ended first. It disables the button by itself, so if it were still on, the
    // last check would pass without showing that being unplugged has any effect.
    rig.app->charge.setTopUp(false);
    s.battery->plugged = s.battery->charging = false;
    testsupport::feed(rig.app->sampler(), rig.clock, s, 1);
    settle();
    EXPECT_FALSE(block->topUpButton()->isEnabled());  // on battery
}

TEST_F(PanelBlocksView, NoChargeControlShowsTheSettingsButton) {
    PanelRig rig("panelblocks-unsupported");
    Snapshot s = testsupport::laptopSnapshot();
    // A charge method of 0 stands for a battery whose limit this app cannot set. The switch and
    // the controls then give way to a button that leads to the system's own settings.
    s.battery->chargeMethod = 0;
    auto panel = shownPanel(rig, s);
    BatteryBlock* block = batteryBlock(*panel);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->limitSwitch()->isVisibleTo(block));
    EXPECT_FALSE(block->controls()->isVisibleTo(block));
    EXPECT_TRUE(block->settingsButton()->isVisibleTo(block));
    EXPECT_EQ(block->settingsButton()->text(), "系統設定");
}

TEST_F(PanelBlocksView, BatteryAndCupAreHoverRegions) {
    PanelRig rig("panelblocks-regions");
    auto panel = shownPanel(rig, testsupport::laptopSnapshot());
    Flyout& flyout = Flyout::shared();
    const auto hoveredKeys = [&] {
        QStringList keys;
        for (const Flyout::Region& r : flyout.hovered()) keys << r.key;
        return keys;
    };
    struct Case {
        QWidget* row;
        const char* key;
    };
    // Enter and leave events are sent straight to each widget, so the test does not depend on
    // where the real pointer is. The region's key must appear in the flyout's hovered list after
    // the enter and be gone after the leave.
    for (const Case& c : {Case{panel->block(PanelItem::battery), "battery"}, Case{panel->footer()->cupChip(), "awake"}}) {
        SCOPED_TRACE(c.key);
        ASSERT_NE(c.row, nullptr);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), c.row->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(c.row, &enter);
        EXPECT_TRUE(hoveredKeys().contains(c.key));  // the pointer may rest on another tile too
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.row, &leave);
        EXPECT_FALSE(hoveredKeys().contains(c.key));
    }
    // The flyout is shared by the whole process, so it is hidden here rather than left open for
    // later tests.
    flyout.hide();
}

// A fake settings program that writes its name and arguments to a marker
// (shell built-ins and absolute paths only: PATH holds nothing else).
void fakeProgram(const fs::path& dir, const std::string& name) {
    const fs::path path = dir / name;
    const std::string marker = (dir / (name + ".ran")).string();
    std::ofstream(path) << "#!/bin/sh\necho \"${0##*/} $*\" > \"" << marker << ".tmp\" && /bin/mv \"" << marker
                        << ".tmp\" \"" << marker << "\"\n";
    // The file needs its execute bit, or it could not be started as a program.
    fs::permissions(path, fs::perms::owner_all);
}

// Desktops named in the string come first, in the order they are named, and the rest follow in
// table order. "MATE:XFCE" moves mate and xfce4 to the front, then gnome and systemsettings
// follow. Names match whatever their case, as "kde" shows, and unknown ones such as "Unity" change
// nothing.
TEST(PowerSettingsOrder, TheNamedDesktopsFirst) {
    const auto programs = [](std::string_view desktops) {
        std::vector<std::string> out;
        for (const auto& o : PowerSettings::openers(desktops)) out.push_back(o.program);
        return out;
    };
    const std::vector<std::string> table{"gnome-control-center", "systemsettings", "xfce4-power-manager-settings",
                                         "mate-power-preferences"};
    EXPECT_EQ(programs(""), table);
    EXPECT_EQ(programs("Unity:Hyprland"), table);
    EXPECT_EQ(programs("ubuntu:GNOME"), table);
    EXPECT_EQ(programs("kde"), (std::vector<std::string>{"systemsettings", "gnome-control-center",
                                                         "xfce4-power-manager-settings", "mate-power-preferences"}));
    EXPECT_EQ(programs("MATE:XFCE"), (std::vector<std::string>{"mate-power-preferences", "xfce4-power-manager-settings",
                                                               "gnome-control-center", "systemsettings"}));
    EXPECT_EQ(PowerSettings::openers("KDE").front().args, std::vector<std::string>{"kcm_powerdevilprofilesconfig"});
}

TEST_F(PanelBlocksView, BatterySettingsFromPathOrAToast) {
    QTemporaryDir tmp;
    const fs::path bin = tmp.path().toStdString();
    AlertCenter alerts;
    int toasts = 0;
    QObject::connect(&alerts, &AlertCenter::toastShown, [&] { ++toasts; });
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "XFCE");
    // The whole PATH is replaced, not extended. Settings programs installed on the machine running
    // the test can then neither be found nor opened, and the two fakes below are the only
    // candidates.
    ScopedEnv path("PATH", bin.string());

    // Xfce's own program is missing: the next one in order starts.
    fakeProgram(bin, "gnome-control-center");
    fakeProgram(bin, "mate-power-preferences");
    openBatterySettings(&alerts);
    // The program runs as a process of its own, so its marker appears some time after the call
    // returns. The order for XFCE is xfce4, gnome, systemsettings, mate; with the first missing,
    // gnome starts and mate must be left alone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(bin / "gnome-control-center.ran"); }));
    EXPECT_EQ(testsupport::readFile(bin / "gnome-control-center.ran"), "gnome-control-center power\n");
    EXPECT_FALSE(fs::exists(bin / "mate-power-preferences.ran"));
    EXPECT_EQ(toasts, 0);

    // None at all: one toast that says so.
    fs::remove(bin / "gnome-control-center");
    fs::remove(bin / "mate-power-preferences");
    L10n::language = 1;
    openBatterySettings(&alerts);
    // The count is checked with no wait, so the toast has to be raised within the call itself.
    EXPECT_EQ(toasts, 1);
    ASSERT_TRUE(alerts.shown());
    EXPECT_EQ(alerts.shown()->title, "No power settings found for this desktop");
    alerts.hide();
}

TEST_F(PanelBlocksView, FooterMenusStoreTheSettings) {
    PanelRig rig("panelblocks-footer");
    // A shorter panel: the menus open below the footer on the test's 800-pt screen.
    rig.app->prefs.setVisible(PanelItem::temp, false);
    rig.app->prefs.setVisible(PanelItem::mem, false);
    auto panel = shownPanel(rig, testsupport::desktopSnapshot());
    PanelFooter* footer = panel->footer();
    const auto checkable = [](QMenu* menu) {
        QList<QAction*> out;
        for (QAction* a : menu->actions())
            if (a->isCheckable()) out << a;
        return out;
    };

    // A press opens the chip's menu at once, under the chip; the chip does not stay down.
    for (ChipButton* chip : {footer->intervalChip(), footer->menuBarChip()}) {
        const QPointF mid = QRectF(chip->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, mid, chip->mapToGlobal(mid), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // Only the press is sent, never a release, so a menu that waited for a full click would
        // not show up in the search below.
        QApplication::sendEvent(chip, &press);
        QMenu* shown = nullptr;
        for (QMenu* m : footer->findChildren<QMenu*>())
            if (m->isVisible()) shown = m;
        ASSERT_NE(shown, nullptr);
        // A menu is a window of its own, so its geometry is in screen coordinates. The chip's
        // lower edge has to be mapped to the screen before the two can be compared.
        EXPECT_GE(shown->geometry().top(), chip->mapToGlobal(QPoint(0, chip->height())).y());
        EXPECT_FALSE(chip->isDown());
        const int width = chip->width();
        shown->hide();
        // The release went to the menu: the chip still grows back to its full
        // size and keeps the width of its label.
        EXPECT_TRUE(testsupport::waitUntil([&] { return chip->scale() == 1; })) << chip->scale();
        settle();
        EXPECT_EQ(chip->width(), width);
        EXPECT_EQ(chip->width(), chip->sizeHint().width());
    }

    QList<QAction*> choices = checkable(footer->intervalMenu());
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[2]->text(), "每 2 秒");
    EXPECT_TRUE(choices[1]->isChecked());
    choices[2]->trigger();
    settle();
    EXPECT_EQ(rig.app->prefs.interval(), 2);
    EXPECT_EQ(Defaults(rig.suiteName).doubleValue("interval"), 2);
    EXPECT_EQ(footer->intervalChip()->text(), "每 2 秒");
    // The menu is asked for again because each opening makes new actions. The pointers in
    // `choices` belong to the earlier opening and must not be used after this call.
    choices = checkable(footer->intervalMenu());
    EXPECT_TRUE(choices[2]->isChecked());
    EXPECT_FALSE(choices[1]->isChecked());
    // Every opening makes the choices again, in one exclusive group that is not made again.
    for (int i = 0; i < 3; ++i) footer->intervalMenu();
    const QList<QActionGroup*> groups = footer->intervalMenu()->findChildren<QActionGroup*>();
    ASSERT_EQ(groups.size(), 1);
    // The group has to hold just the actions now in the menu, with none left over from the earlier
    // openings.
    EXPECT_EQ(groups[0]->actions(), checkable(footer->intervalMenu()));

    QMenu* menuBar = footer->menuBarMenu();
    const QList<QAction*> toggles = checkable(menuBar);
    ASSERT_EQ(toggles.size(), 8);
    EXPECT_EQ(toggles[0]->text(), "CPU");
    EXPECT_EQ(toggles[7]->text(), L10n::text("選單列精簡模式"));
    const QList<QAction*> all = menuBar->actions();
    // The compact mode is the last toggle and sits right after a separator, apart from the toggles
    // for single items.
    EXPECT_TRUE(all[all.indexOf(toggles[7]) - 1]->isSeparator());
    // The value is read first and compared with its opposite, so the check holds whichever way the
    // setting starts.
    const bool before = rig.app->prefs.showDisk();
    toggles[4]->trigger();
    settle();
    EXPECT_EQ(rig.app->prefs.showDisk(), !before);
    EXPECT_EQ(Defaults(rig.suiteName).boolean("showDisk"), !before);

    // An update waits: its chip, the menu-bar chip shrinks to its symbol, tighter spacing.
    EXPECT_FALSE(footer->updateChip()->isVisibleTo(footer));
    EXPECT_EQ(footer->spacing(), 5);
    int opened = 0;
    // The shared state keeps this callback, which refers to the local `opened`. It is cleared at
    // the end of the test, before that variable goes out of scope.
    UpdateState::shared().open = [&] { ++opened; };
    UpdateState::shared().setPending(QStringLiteral("2.0"));
    settle();
    EXPECT_TRUE(footer->updateChip()->isVisibleTo(footer));
    EXPECT_EQ(footer->updateChip()->text(), "2.0");
    EXPECT_EQ(footer->updateChip()->toolTip(), "可更新 2.0・點一下查看更新內容並安裝");
    EXPECT_TRUE(footer->menuBarChip()->text().isEmpty());
    EXPECT_EQ(footer->menuBarChip()->symbol(), "menubar.rectangle");
    EXPECT_EQ(footer->spacing(), 3);
    footer->updateChip()->click();
    EXPECT_EQ(opened, 1);
    UpdateState::shared().open = nullptr;
}

// The cup shows whether the sleep guard is really on, not whether it was clicked. With the
// refusing inhibitor the guard stays off after the click, and the cup must stay empty.
TEST_F(PanelBlocksView, CupIsFilledExactlyWhileAwake) {
    for (const bool grant : {true, false}) {
        SCOPED_TRACE(grant ? "granting" : "refusing");
        // Declared before the rig, which is given its address, so the inhibitor is destroyed after
        // the rig.
        GrantingInhibitor inhibitor(grant);
        PanelRig rig(grant ? "panelblocks-cup-grant" : "panelblocks-cup-refuse", &inhibitor);
        auto panel = shownPanel(rig, testsupport::desktopSnapshot());
        ChipButton* cup = panel->footer()->cupChip();
        EXPECT_FALSE(cup->filled());
        EXPECT_EQ(cup->symbol(), "cup.and.saucer");
        cup->click();
        settle();
        EXPECT_EQ(rig.app->sleepGuard.on(), grant);
        EXPECT_EQ(cup->filled(), grant);
        EXPECT_EQ(cup->symbol(), grant ? "cup.and.saucer.fill" : "cup.and.saucer");
        // Turned off elsewhere (the card): the chip follows.
        rig.app->sleepGuard.set(false);
        settle();
        EXPECT_FALSE(cup->filled());
    }
}

// How close the nearest pixel of `area` comes to `color` (sum of channel differences).
int nearest(const QImage& image, const QRect& area, const QColor& color) {
    // 765 is the largest possible difference, so an empty area returns it and counts as far from
    // any colour. As an example, (250, 100, 10) against (255, 96, 10) gives 5 + 4 + 0 = 9.
    int best = 3 * 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            best = std::min(best, std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                                      std::abs(c.blue() - color.blue()));
        }
    return best;
}

// The fan tile in the states the fans' read-back gives it: forced by this app,
// handed back after a failed Max, forced by another program.
TEST_F(PanelBlocksView, FanTilePictures) {
    struct State {
        const char* name;
        FanControl::Mode mode;
        bool heldByOther;
        const char* messageKey;  // with "（3）" after it for a failure
        bool failed;
    };
    const State states[] = {
        {"fan-max", FanControl::Mode::max, false, "已全開", false},
        {"fan-max-failed", FanControl::Mode::automatic, false, "切換失敗", true},
        {"fan-other", FanControl::Mode::max, true, "已交還系統自動", false},
    };
    const Snapshot s = testsupport::desktopSnapshot();
    std::vector<testsupport::Look> looks(testsupport::allLooks.begin(), testsupport::allLooks.end());
    looks.insert(looks.end(), testsupport::longLooks.begin(), testsupport::longLooks.end());
    for (const State& state : states) {
        for (const testsupport::Look look : looks) {
            SCOPED_TRACE(std::string(state.name) + "-" + testsupport::languageName(look.language));
            // The language has to be set before the message is looked up and the tile is built, as
            // both take their texts from it.
            L10n::language = look.language;
            const QString message = L10n::text(state.messageKey) + (state.failed ? QString::fromUtf8("（3）") : QString());
            FanTile tile;
            tile.setModel(fanTileModel(s, {state.mode, state.heldByOther, false, message}, std::nullopt));
            tile.resize(tile.sizeHint());
            const QImage image = testsupport::render(tile, look);
            EXPECT_FALSE(testsupport::savePicture(image, "panel", state.name, look).empty());
            // The pill, 4 in from its trailing end at mid height: the accent exactly at Max.
            const QColor accent = Palette::color(Palette::accent, look.scheme);
            // Two columns by three rows. A tile 200 wide is sampled at x 187 and 188, y 15 to 17,
            // inside the pill but clear of its rounded end.
            const QRect pill(tile.width() - 8 - 5, 8 + 7, 2, 3);
            if (state.mode == FanControl::Mode::max) EXPECT_LE(nearest(image, pill, accent), 6);
            else EXPECT_GT(nearest(image, pill, accent), 60);
            // The status line, the tile's lowest text: hot only for fans held elsewhere.
            const QRect status(8, tile.height() * 2 / 3, tile.width() - 16, tile.height() / 3 - 4);
            const QColor hot = Palette::color(Palette::hot, look.scheme);
            if (state.heldByOther) EXPECT_LE(nearest(image, status, hot), 60);
            else EXPECT_GT(nearest(image, status, hot), 90);
        }
    }
}

// The laptop on battery with the charge limit on and apps drawing power.
struct LaptopPictures {
    const char* view;
    // Runs after the rig exists and before the snapshot is fed to the sampler, so it can change
    // the readings as well as the app's own model objects.
    std::function<void(Snapshot&, PanelRig&)> setup;
};

TEST_F(PanelBlocksView, Pictures) {
    const LaptopPictures pictures[] = {
        {"panel-laptop",
         [](Snapshot& s, PanelRig& rig) {
             s.battery->plugged = s.battery->charging = false;
             s.battery->percent = 64;
             s.battery->watts = -11.2;
             s.battery->minutesLeft = 205;
             rig.app->charge.setEnabledValue(true);
         }},
        {"panel-laptop-unsupported", [](Snapshot& s, PanelRig&) { s.battery->chargeMethod = 0; }},
        {"panel-heavyload",
         [](Snapshot& s, PanelRig& rig) {
             s.fans = testsupport::desktopSnapshot().fans;
             for (FanInfo& f : s.fans) f.rpm += 900, f.forced = true;
             // One `true` for each fan just copied in, so that the controller's read-back agrees
             // with the `forced` flags set in the snapshot.
             rig.app->fan.fansRead(QList<bool>(qsizetype(s.fans.size()), true), 0);
             s.battery->inputWatts = 58.3;
             UpdateState::shared().setPending(QStringLiteral("2.0"));
         }},
    };
    for (const LaptopPictures& picture : pictures) {
        SCOPED_TRACE(picture.view);
        PanelRig rig(picture.view);
        Snapshot s = testsupport::laptopSnapshot();
        picture.setup(s, rig);
        testsupport::feed(rig.app->sampler(), rig.clock, s);

        // Two readings ten seconds apart give the ranking of the top energy users.
        ManualClock clock;
        // The readings are empty and the second function returns a fixed ranking, so the pictures
        // do not depend on what runs on the machine. The monitor is declared before the panel that
        // uses it and so outlives it.
        EnergyMonitor energy([] { return EnergyReading{}; },
                             [](const EnergyReading&, const EnergyReading&, double) {
                                 return std::vector<EnergyEntry>{{"Firefox", 4.26}, {"Blender", 2.1}, {"終端機", 0.4}};
                             },
                             clock);
        energy.setActive(true);
        clock.advance(0);
        clock.advance(10);
        // The ranking may not be there as soon as the clock has moved, so events are handled until
        // it arrives. Only then is the panel made, so every picture includes it.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            QCoreApplication::processEvents();
            return !energy.top().empty();
        }));
        auto panel = rig.makePanel({}, &energy);
        for (const testsupport::Look look : testsupport::allLooks) {
            rig.app->prefs.setLanguage(look.language);
            // The new language changes the texts and with them the sizes, so the layout has to
            // catch up before sizeHint is read.
            settle();
            panel->resize(panel->sizeHint());  // adjustSize would hold a window to 2/3 of the screen
            const QImage image = testsupport::render(*panel, look);
            EXPECT_EQ(image.height(), int(panel->contentHeight()));
            EXPECT_FALSE(testsupport::savePicture(image, "panel", picture.view, look).empty());
        }
        // The update set for one picture would otherwise still be pending for a picture that comes
        // after it.
        UpdateState::shared().setPending(std::nullopt);
    }
}

}  // namespace
