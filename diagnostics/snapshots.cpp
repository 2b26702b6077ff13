// The snapshot mode: every view of the documentation drawn into a PNG file,
// from the machine's live readings and from built-in sample data.
#include "diagnostics/snapshots.h"

#include <QApplication>
#include <QColor>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "services/alerts/alert_toast.h"
#include "services/awake/auto_awake.h"
#include "services/history/battery_log.h"
#include "services/history/load_history.h"
#include "services/panel_state.h"
#include "services/load/render_watcher.h"
#include "services/awake/sleep_guard.h"
#include "services/updates/update_state.h"
#include "core/charge_limiter.h"
#include "core/energy_monitor.h"
#include "core/fan_control.h"
#include "core/formatters.h"
#include "core/l10n.h"
#include "core/prefs.h"
#include "core/process_helpers.h"
#include "core/sampler.h"
#include "core/tool_client.h"
#include "diagnostics/fake_menu_bar.h"
#include "diagnostics/modes.h"
#include "diagnostics/snapshot_png.h"
#include "diagnostics/snapshot_samples.h"
#include "kit/app_icon.h"
#include "panel/awake_card.h"
#include "panel/battery_card.h"
#include "panel/disk_flyout.h"
#include "panel/eject_flyout.h"
#include "panel/load_card.h"
#include "panel/media_text.h"
#include "panel/panel_view.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/paths.h"
#include "settings/onboarding_state.h"
#include "settings/onboarding_view.h"
#include "settings/onboarding_window_controller.h"
#include "settings/settings_view.h"
#include "space/scan_store.h"
#include "spacewindow/space_model.h"
#include "spacewindow/space_view.h"

namespace {

// Names for the bool that the picture methods take, so that calls read as a scheme.
constexpr bool dark = false;
constexpr bool light = true;

const QColor greyBackdrop = QColor::fromRgbF(0.14, 0.14, 0.14);

// The live sampler after twelve samples a quarter of a second apart, never started.
std::unique_ptr<Sampler> liveSampler() {
    // prepare() comes before the first sample. Twelve rounds with a pause after each take at least
    // three seconds, all on the calling thread, so the latest snapshot is ready on return.
    auto sampler = std::make_unique<Sampler>(1.0);
    sampler->prepare();
    for (int i = 0; i < 12; ++i) {
        sampler->record(sampler->sample(false));
        sampler->publish();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return sampler;
}

// A settings suite of this mode, emptied before use and removed after it.
class ScratchSuite {
public:
    // The store is emptied before Prefs is built on it, so values left by an interrupted run
    // cannot reach a picture. Suites with the same name must not be alive together, because each
    // empties the store that the other uses.
    ScratchSuite(const char* suite, int language) : defaults_(QString::fromLatin1(suite)) {
        defaults_.removePersistentDomain();
        prefs_ = std::make_unique<Prefs>(defaults_);
        // Every picture speaks the user's language, whatever the suite's default would be.
        prefs_->setLanguage(language);
    }
    ~ScratchSuite() {
        // Prefs goes first, so that it cannot write anything back after the store has been
        // removed.
        prefs_.reset();
        defaults_.removePersistentDomain();
    }
    Prefs& prefs() { return *prefs_; }
    Defaults& defaults() { return defaults_; }

private:
    // Declared before prefs_, which is built on it and must be destroyed earlier.
    Defaults defaults_;
    std::unique_ptr<Prefs> prefs_;
};

// Draws one kind of view per method, builds the objects that view needs, writes the picture and
// counts failures. The sampler and preferences are borrowed and must outlive this object.
class Pictures {
public:
    Pictures(QString folder, Sampler& live, Prefs& user)
        : folder_(std::move(folder)), live_(live), user_(user) {}

    void panel(const QString& file, Sampler& sampler, Prefs& prefs, bool isLight, bool backdrop = false) {
        // Fan and charge control read the standard settings even when prefs belongs to a scratch
        // suite. These locals are declared before the view because it keeps using them and has to
        // be destroyed first.
        FanControl fan(Defaults::standard(), Clock::system());
        ChargeLimiter charge(Defaults::standard(), Clock::system());
        PanelState state;
        RenderWatcher render;
        SleepGuard sleep;
        EnergyMonitor energy;
        // The update state is the one shared by the whole process, so a pending version set by the
        // caller is in effect for the panels drawn until it is cleared.
        PanelView view(PanelView::Fields{.sampler = sampler, .fan = fan, .charge = charge, .prefs = prefs,
                                         .state = state, .render = &render, .sleep = sleep, .energy = energy,
                                         .onSettings = [] {}, .onQuit = [] {}, .onHeight = {},
                                         .updates = &UpdateState::shared()});
        count(snapshotPNG(view, file, isLight, folder_,
                          backdrop ? std::optional<QColor>(greyBackdrop) : std::nullopt));
    }

    // The caller picks the page by its tab number; this mode draws tabs 0 and 1.
    void settings(const QString& file, Prefs& prefs, int tab, bool isLight) {
        FanControl fan(Defaults::standard(), Clock::system());
        SettingsView view(prefs, &fan, [] {}, {}, {}, std::nullopt, tab, toolReady());
        count(snapshotPNG(view, file, isLight, folder_));
    }

    void toast(const QString& file, const char* symbol, const QString& title, const QString& detail, bool warn) {
        AlertToast view(QString::fromLatin1(symbol), title, detail, warn, [] {});
        count(snapshotPNG(view, file, dark, folder_));
    }

    void onboarding(const QString& file, bool isLight) {
        OnboardingState state;
        // State, controller and view are built in this order because each one takes what the
        // previous one holds; they are destroyed in reverse.
        OnboardingWindowController controller(user_, state);
        OnboardingView view(controller.state(), controller.prefs(), [] {});
        count(snapshotPNG(view, file, isLight, folder_));
    }

    // Takes its readings from the live sampler whatever preferences are passed, so the menu bar
    // pictures differ only in settings and colours.
    void menuBar(const QString& file, Prefs& prefs, const QColor& background, bool isLight) {
        std::unique_ptr<QWidget> view = fakeMenuBar(prefs, background, live_);
        count(snapshotPNG(*view, file, isLight, folder_));
    }

    void view(QWidget& view, const QString& file, bool isLight) { count(snapshotPNG(view, file, isLight, folder_)); }

    // Uses the variant that runs the event loop, at a fixed size. The same view can be drawn
    // repeatedly with its model changed in between.
    void space(SpaceView& view, const QString& file, bool isLight) {
        count(snapshotPNGLive(view, file, isLight, folder_, 1080, 680));
    }

    // Pictures that could not be made or written.
    int failed() const { return failed_; }

private:
    void count(bool written) { failed_ += written ? 0 : 1; }

    QString folder_;
    Sampler& live_;
    Prefs& user_;
    int failed_ = 0;
};

}  // namespace

// Needs a running QApplication, since it creates widgets. A picture that fails is counted and the
// rest are still drawn; the count is the result.
int renderSnapshots(const std::string& folderPath) {
    namespace S = SnapshotSamples;
    const QString folder = QFile::decodeName(QByteArray::fromStdString(folderPath));
    std::unique_ptr<Sampler> live = liveSampler();
    Prefs user(Defaults::standard());
    // Read once and given to each scratch suite, which would otherwise start with its own default.
    const int language = user.language();
    Pictures pictures(folder, *live, user);
    // Nothing below records into the live sampler again, so the three sample samplers start from
    // the same reading.
    const Snapshot& now = live->latest();

    pictures.panel("panel.png", *live, user, dark, true);
    pictures.settings("settings.png", user, 0, dark);
    pictures.panel("panel-light.png", *live, user, light);
    pictures.settings("settings-light.png", user, 0, light);
    // The toasts speak the pictures' language, as the app's own would.
    pictures.toast("toast-short.png", "exclamationmark.triangle.fill", L10n::text("硬碟快滿"),
                   L10n::format(L10n::text("硬碟快滿說明"), QString::fromUtf8(S::startupName), formatBytes(88'600'000'000)),
                   true);
    const QString settled = L10n::format(L10n::text("高負載結束說明"), 12) + L10n::text("風扇回到自動");
    // Language 0 uses a fixed, longer sentence so that line wrapping gets exercised; the other
    // languages use the text joined above.
    pictures.toast("toast-long.png", "checkmark.seal.fill",
                   L10n::format(L10n::text("高負載結束"), QString::fromUtf8(S::editorShortName)),
                   language == 0 ? QStringLiteral("持續約 12 分鐘，風扇已回到自動。這是一段比較長的說明文字，用來測試換行。")
                                 : settled,
                   false);
    pictures.settings("settings-panel.png", user, 1, dark);
    {
        // Confined to a block so that this suite is removed before another with the same name is
        // opened further down.
        ScratchSuite custom("telvin.snapshot", language);
        custom.prefs().setPanelOrder({PanelItem::disk, PanelItem::temp, PanelItem::cpu, PanelItem::mem,
                                      PanelItem::gpu, PanelItem::fan, PanelItem::net, PanelItem::battery});
        // The network item stays in the order above and is hidden separately.
        custom.prefs().setPanelHidden({QStringLiteral("net")});
        pictures.panel("panel-custom.png", *live, custom.prefs(), dark);
        pictures.settings("settings-panel-custom.png", custom.prefs(), 1, light);
    }

    // Only the volumes are samples here; load, temperatures and battery are still this machine's.
    std::unique_ptr<Sampler> external = sampleSampler(now, {S::startup(), S::largeExternal(), S::editingDrive()});
    std::unique_ptr<Sampler> snapshots = sampleSampler(now, {S::startupWithSnapshots()});
    std::unique_ptr<Sampler> card = sampleSampler(now, {S::startup(), S::cameraCard()});
    pictures.panel("panel-external.png", *external, user, dark, true);
    // Set for a single picture. It has to be cleared right after, or the pending version would
    // carry over into the later panels.
    UpdateState::shared().setPending(QStringLiteral("1.2"));
    pictures.panel("panel-external-light.png", *external, user, light);
    UpdateState::shared().setPending(std::nullopt);
    pictures.panel("panel-snapshots.png", *snapshots, user, dark, true);
    pictures.panel("panel-snapshots-light.png", *snapshots, user, light);
    {
        StatusTitleLabel title(menuBarTitle(snapshots->latest(), user, false));
        pictures.view(title, "menubar-snapshots.png", dark);
    }

    // Kept for the whole run: the pictures below point at its nodes, and these are the very nodes
    // held by the stored scan.
    const SampleStartupTree tree = sampleStartupTree(Paths::home());
    // Both scans are stored before any disk view is created, because the views take their results
    // from this shared store.
    ScanStore::shared().setResult(sampleStartupScan(tree));
    const VolumeScanPtr cardScan = sampleCardScan();
    ScanStore::shared().setResult(cardScan);

    {
        // One model and one view serve all the disk window pictures, so whatever a picture changes
        // stays in effect until it is undone.
        SpaceModel model(*card);
        SpaceView view(model, ScanStore::shared(), model.dups());
        pictures.space(view, "space-map.png", dark);
        pictures.space(view, "space-map-light.png", light);
        // Restores the starting state: no opened folder, nothing under the pointer and nothing
        // selected.
        const auto undo = [&] {
            model.setPath({});
            model.hoverModel().setNode(nullptr);
            model.setSelectedID(nullptr);
        };
        // Opens a folder and imitates a pointer resting on one of its nodes, since no real pointer
        // is involved off screen.
        const auto pointAt = [&](SpaceNodePtr folder, SpaceNodePtr node, QPointF at) {
            model.setPath({std::move(folder)});
            model.hoverModel().setNode(node);
            model.hoverModel().move(at);
        };
        // front() needs at least one child. The children are sorted by size, so this points at the
        // largest cache folder.
        if (!tree.library->children.empty()) {
            pointAt(tree.library, tree.library->children.front(), QPointF(300, 200));
            pictures.space(view, "space-library.png", dark);
            undo();
        }
        // Takes the first child whose name starts with the maker's name, which "Corvid Video
        // Previews" does. Without a match the node stays null and the picture is drawn with
        // nothing under the pointer.
        SpaceNodePtr previews;
        for (const SpaceNodePtr& child : tree.movies->children)
            if (child->name().starts_with(S::editorMaker)) {
                previews = child;
                break;
            }
        pointAt(tree.movies, previews, QPointF(560, 420));
        pictures.space(view, "space-drill.png", dark);
        undo();
        // The tab is not set back, because the model ends with this block.
        model.setTab(SpaceModel::Tab::top);
        pictures.space(view, "space-top.png", dark);
        model.setTab(SpaceModel::Tab::dups);
        pictures.space(view, "space-dups.png", dark);
    }
    {
        // The ids of these two volumes, "/" and the card's mount path, are the ones the two stored
        // scans were made with.
        DiskFlyout disk(S::startup(), [] {}, &ScanStore::shared());
        pictures.view(disk, "fly-disk.png", dark);
        DiskFlyout cardFly(S::cameraCard(), [] {}, &ScanStore::shared());
        pictures.view(cardFly, "fly-card.png", dark);
    }
    {
        // The user's history and range, read through a scratch suite: the history
        // stores a default range when it finds none, and this mode writes no setting.
        ScratchSuite scratch("telvin.snapshot", language);
        // Copied only if the user has chosen a range; otherwise the history settles on its default
        // inside the scratch suite.
        if (Defaults::standard().contains("loadRange"))
            scratch.defaults().setInteger("loadRange", Defaults::standard().integer("loadRange"));
        LoadHistory history(Clock::system(), Paths::appData() + "/load-history.json", scratch.defaults());
        LoadFlyout load(history);
        pictures.view(load, "fly-load.png", dark);
    }
    // A machine without a battery gets no such picture, and this does not count as a failure.
    if (now.battery) {
        BatteryFlyout battery(*now.battery);
        pictures.view(battery, "fly-battery.png", dark);
    }
    {
        AwakeFlyout awake(user);
        pictures.view(awake, "fly-awake.png", dark);
    }
    {
        // A made-up entry, so the picture does not depend on what is running.
        EjectFlyout eject({DiskUsers::User{1, QString::fromUtf8(S::editorProduct), std::nullopt}},
                          QString::fromUtf8(S::editingDriveName));
        pictures.view(eject, "fly-eject.png", dark);
    }
    pictures.onboarding("onboarding.png", dark);
    pictures.onboarding("onboarding-light.png", light);
    // Drawn this late because its last line is built from the card scan. The 70.0 matches the
    // sample card: 89.6 of 128 GB are used.
    pictures.toast("toast-card.png", "sdcard.fill", L10n::text("偵測到記憶卡"),
                   L10n::format(L10n::text("已開啟Ferrowen"), QString::fromUtf8(S::cameraCardName)) + QLatin1Char('\n') +
                       L10n::format(L10n::text("卡片空間"), 70.0, formatBytes(38'400'000'000)) + QLatin1Char('\n') +
                       mediaSummaryText(cardScan->media),
                   false);
    pictures.menuBar("menubar.png", user, QColor::fromRgbF(0.1, 0.1, 0.1), dark);
    {
        // The first picture must come before the setters below, while the suite holds nothing but
        // the language.
        ScratchSuite bar("telvin.snapshot.bar", language);
        pictures.menuBar("menubar-default.png", bar.prefs(), QColor::fromRgbF(0.1, 0.1, 0.1), dark);
        bar.prefs().setShowGPU(true);
        bar.prefs().setShowTemp(true);
        bar.prefs().setShowRAM(true);
        bar.prefs().setShowBattery(true);
        pictures.menuBar("menubar-full-dark.png", bar.prefs(), QColor::fromRgbF(0.1, 0.1, 0.1), dark);
        pictures.menuBar("menubar-full-blue.png", bar.prefs(), QColor::fromRgbF(0.36, 0.58, 0.86), dark);
        pictures.menuBar("menubar-full-light.png", bar.prefs(), QColor::fromRgbF(0.93, 0.93, 0.93), light);
    }
    return pictures.failed();
}

// Does not return: each path ends in exit, with 0 only if all the attempted pictures were written.
void runSnapshots(const std::string& folder) {
    // Used only in messages; the file calls take the unescaped path.
    const QByteArray shown = escapeForLog(QFile::decodeName(QByteArray::fromStdString(folder))).toLocal8Bit();
    // A folder that cannot take the pictures ends the run before any is drawn.
    struct stat st;
    int error = 0;
    // errno is saved at once, before another call can change it. A path that exists but is no
    // folder sets no errno, so ENOTDIR is assigned by hand. Creating files in a folder takes both
    // write and search permission.
    if (::stat(folder.c_str(), &st) != 0) error = errno;
    else if (!S_ISDIR(st.st_mode)) error = ENOTDIR;
    else if (::access(folder.c_str(), W_OK | X_OK) != 0) error = errno;
    if (error != 0) {
        std::fprintf(stderr, "pelorin: cannot write the pictures into %s: %s\n", shown.constData(), std::strerror(error));
        std::exit(1);
    }
    // Drawn off screen: the mode needs no display unless the caller names a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and the argv pointer for its whole life, hence static
    // storage, a writable name and the closing null.
    static int argc = 1;
    static char name[] = "pelorin";
    static char* argv[] = {name, nullptr};
    int failed = 0;
    {
        // The block destroys the application before the exit calls below, since std::exit does not
        // unwind local objects.
        QApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("Pelorin"));
        applyApplicationIdentity();
        failed = renderSnapshots(folder);
    }
    if (failed > 0) {
        // Pictures that succeeded stay in the folder; only the exit status and this message report
        // the failures.
        std::fprintf(stderr, "pelorin: %d of the pictures could not be written into %s\n", failed, shown.constData());
        std::exit(1);
    }
    std::exit(0);
}
