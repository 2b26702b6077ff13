#pragma once
// The application's spine: builds every long-lived component in a fixed order,
// owns them for the life of the process and wires them together at start-up.
// Main thread only; callbacks it hands out hold it weakly.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantAnimation>

#include <cmath>
#include <functional>
#include <memory>

#include "services/alerts/alert_center.h"
#include "services/alerts/alert_monitor.h"
#include "services/watchers/card_watcher.h"
#include "services/hot_key.h"
#include "services/watchers/net_watcher.h"
#include "services/panel_state.h"
#include "services/load/render_watcher.h"
#include "services/awake/sleep_guard.h"
#include "app/status_bar.h"
#include "app/status_title.h"
#include "services/updates/updater.h"
#include "core/charge_limiter.h"
#include "core/energy_monitor.h"
#include "core/fan_control.h"
#include "core/prefs.h"
#include "core/sampler.h"
#include "kit/page_scroller.h"
#include "platform/desktop/appearance.h"
#include "platform/desktop/login_item.h"
#include "platform/storage/mount_watcher.h"
#include "space/volume_scan.h"

class AutoAwake;
class BatteryLog;
class Clock;
class Defaults;
class LoadHistory;
class ScanStore;
class OnboardingState;
class OnboardingWindowController;
class PanelContainer;
class SpaceWindowController;
class PointerPressMonitor;
class PopoverWindow;
class SerialQueue;
class PowerInhibitor;
class StatusItem;

// What the delegate is built from; the defaults are the real ones, tests
// replace the clock, the settings store, the sampler's readers and the tools.
struct AppComponents {
    Defaults* defaults = nullptr;  // the standard user defaults when none
    Clock* clock = nullptr;        // the system clock when none
    std::function<std::unique_ptr<Sampler>(double interval)> makeSampler;
    std::function<ChargeTool()> chargeTool;
    std::function<std::unique_ptr<RenderWatcher>()> makeRenderWatcher;
    PowerInhibitor* inhibitor = nullptr;
    std::optional<LoginItem> loginItem;
    std::function<Appearance::Scheme()> systemScheme;  // the portal's when none
    // The system's network path when none; tests feed their own.
    std::function<std::unique_ptr<NetWatcher>()> makeNetWatcher;
    // The build's feed when none.
    std::function<std::unique_ptr<Updater>()> makeUpdater;
    // The settings window's five views (tab strip: part none; pages 0-3); the
    // real SettingsView when none.
    std::function<QWidget*(std::optional<int> page, bool helperInstalled)> makeSettingsView;
    // The command line the start-up reads; the process's when none.
    std::optional<QStringList> arguments;
    // Runs the demo recorder with its folder; recordDemo when none.
    std::function<void(const QString& folder)> recordDemo;
    // Whether the tool is ready; the tool client's answer when none.
    std::function<bool()> toolReady;
    // The process-wide histories, keep-awake rule and scan store when none.
    LoadHistory* loadHistory = nullptr;
    BatteryLog* batteryLog = nullptr;
    AutoAwake* autoAwake = nullptr;
    ScanStore* scanStore = nullptr;
};

// The hottest temperature a sample knows: the larger of the CPU's (its maximum
// when known, else its average) and the GPU's; none when neither is known.
std::optional<double> hottestTemperature(const Snapshot& s);

class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(AppComponents components = {});
    ~AppDelegate() override;

    // Built on first use with the current interval; not started.
    Sampler& sampler();
    bool hasSampler() const { return sampler_ != nullptr; }

    // The start-up sequence: from here on the main loop drives the application.
    void applicationDidFinishLaunching();
    // Any setting changed: the status item is redrawn, an open settings window resized.
    void prefsChanged();
    // The demo video of the panel: starts a recording into `folder`.
    void recordDemo(const QString& folder);
    // The bar and tray icon with the placeholder title.
    void createStatusItem();

    void applyInterval(double seconds);
    // Whether the samples, at this interval, come at the render watcher's own pace.
    static bool samplesPaceTheRenderWatcher(double interval) {
        return std::abs(interval - RenderWatcher::tickSeconds) < 1e-9;
    }
    // The scheme the popover takes: the chosen appearance, the system's for 0.
    Appearance::Scheme popoverScheme() const;
    void applyPopoverAppearance();
    // The desktop's scheme, which the status item's icons and bar follow.
    Appearance::Scheme desktopScheme() const;
    void tintStatusItem(Appearance::Scheme scheme);
    void fanStartupDone();
    void refreshStatusItem(const Snapshot& snapshot);

    // Every sample, on the main thread: hands it to each consumer in turn.
    void handleSnapshot(const Snapshot& s);
    // The quit steps; run once, from the application's aboutToQuit, however
    // often quit is asked.
    void applicationWillTerminate();
    // Asks the application to end; the quit steps run before it does.
    static void quit();

    // Reactions to the watchers; every toast goes out on the next main-queue turn.
    void showUpdateReminder(const QString& title, const QString& detail, std::function<void()> action);
    void renderChanged(bool active);
    void authorizeFromToast();
    void cardInserted(const CardWatcher::CardInfo& card);
    void networkChanged(bool online);
    void keepAwakeRefused();
    void hotkeyToggled(bool on);
    void hotKeyPressed();
    void updateRenderWatch(bool autoFanOnRender, bool exportDoneAlert);
    // Waits until the tool checks and installs under way have run; their
    // answers reach the delegate on the main queue's next turn.
    void waitForToolChecks();

    // The popover and its panel container, built on first use.
    PopoverWindow& popover();
    PanelContainer& panelContainer();
    // Shows or closes the popover under the status item.
    void togglePanel();
    void popoverWillShow();
    void popoverDidShow();
    void popoverDidClose();
    // The panel's measured height; applied on the next main-queue turn.
    void panelHeightChanged(double height);
    QWidget* flyoutHostView();
    // Hands the flyout host its three callbacks (the panel's view, the pointer in a card, open a volume).
    void attachFlyout();
    void flyoutInside(bool inside);
    void openSpaceWindow(const QString& volumeID);
    // The settings window: built on first use, kept when closed.
    void openSettings();
    void resizeSettingsWindow(bool animated);
    void selectSettingsTab(int index);
    void checkForUpdates();
    void windowWillClose(QWidget* window);
    void spaceWindowClosed();
    QWidget* settingsWindow() const { return settingsWindow_; }
    int settingsTab = 0;
    QWidget* settingsTabsHost = nullptr;
    QList<QWidget*> settingsPages;

    // Built on first use.
    OnboardingWindowController& onboarding();
    void showOnboarding();
    SpaceWindowController& spaceWindow();
    bool hasSpaceWindow() const { return spaceWindow_ != nullptr; }

    LoadHistory& loadHistory() const;
    BatteryLog& batteryLog() const;
    AutoAwake& autoAwake() const;
    ScanStore& scanStore() const;

    // Whether the pointer press monitor is installed (none without XInput2).
    bool hasOutsideClickMonitor() const { return outsideClick_ != nullptr; }

    StatusItem* statusItem() const { return statusItem_.get(); }

    // Fields, in construction order.
    Clock& clock;
    Defaults& defaults;
    Prefs prefs;
    FanControl fan;
    ChargeLimiter charge;
    std::unique_ptr<RenderWatcher> render;
    AlertCenter alerts;
    AlertMonitor alertMonitor;
    bool renderBoosted = false;
    // The "max" of the present boost worked: only then may the end toast name
    // the fans' return.
    bool renderBoostWorked = false;
    SleepGuard sleepGuard;
    MountWatcher mounts;
    CardWatcher cards;
    std::unique_ptr<NetWatcher> net;
    HotKey hotKey;
    EnergyMonitor energy;
    std::unique_ptr<Updater> updater;

    // What the status item shows now.
    std::optional<StatusTitle> lastTitle;  // none before the first refresh
    QString lastIconKey;
    StatusImage lastImage;
    Appearance::Scheme statusScheme = Appearance::Scheme::light;
    PanelState panelState;
    // Monotonic seconds of the popover's last close.
    double lastClose = -1e300;
    // The one-time check for fans an earlier run left forced has run.
    bool fanStartupChecked = false;
    // Whether any sample so far had fans; none before the first sample.
    std::optional<bool> fansFound;
    // A remembered "max" waits for the first sample: a machine without fans gets no command.
    bool fanStartupWaiting = false;

signals:
    // A click on the bar or the tray icon (the popover's toggle).
    void statusItemClicked();

private:
    // Whether the tool may be used and, when not, why.
    struct ToolCheck {
        bool ready = false;
        QString problem;
    };

    void showStatusContent();
    void applyPanelHeight(double value);
    // Asks the tool off the main thread (each answer runs it, and a hung tool
    // takes its whole timeout); `then` gets the answer on the main queue while
    // the delegate lives.
    void checkTool(std::function<void(const ToolCheck&)> then);
    void forcedFansChecked(const ToolCheck& tool);
    void heavyLoadChecked(const ToolCheck& tool, const QString& title, const QString& permission,
                          const QString& started);
    void toastAuthorized(const std::optional<QString>& error);
    // The sampler has found no fans at all: no fan command is worth sending.
    bool noFans() const { return fansFound == false; }
    // Shows a toast from the main queue's next turn, while the delegate lives.
    void toast(const QString& symbol, const QString& title, const QString& detail, bool warn, double duration,
               std::function<void()> onTap = {});
    struct CardToast;
    void showCardToastWhenReady(CardToast& card);

    AppComponents components_;
    std::unique_ptr<Sampler> sampler_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<PopoverWindow> popover_;
    PanelContainer* panelContainer_ = nullptr;
    std::unique_ptr<PointerPressMonitor> outsideClick_;
    double reportedHeight_ = 0;
    QPointer<QWidget> settingsWindow_;
    QPointer<QVariantAnimation> settingsResize_;  // the settings window's height change under way
    QPointer<PageScroller> settingsScroller_;      // scrolls a page taller than the work area
    int settingsChrome_ = 0;                       // the title bar's height the window was last fitted with
    std::unique_ptr<OnboardingState> onboardingState_;
    std::unique_ptr<OnboardingWindowController> onboarding_;
    std::unique_ptr<SpaceWindowController> spaceWindow_;
    bool terminated_ = false;
    // Readiness tests and installs, one at a time; ended (after its last
    // item) before anything else of the delegate.
    std::unique_ptr<SerialQueue> toolQueue_;
};
