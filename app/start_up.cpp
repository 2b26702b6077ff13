// The start-up sequence that wires the components to each other, and the
// handler of any settings change.
#include <QCoreApplication>
#include <QPointer>

#include "services/app_notifications.h"
#include "app/app_delegate.h"
#include "platform/desktop/appearance.h"
#include "platform/desktop/popover_window.h"
#include "platform/desktop/status_item.h"
#include "platform/runtime/dispatch.h"

namespace {

// The argument after the first occurrence of `flag`, when there is one.
std::optional<QString> argumentAfter(const QStringList& args, const QString& flag) {
    const qsizetype at = args.indexOf(flag);
    if (at < 0 || at + 1 >= args.size()) return std::nullopt;
    return args[at + 1];
}

}  // namespace

void AppDelegate::applicationDidFinishLaunching() {
    QPointer<AppDelegate> self(this);

    // 1. One copy per user: `main` has made sure of it before any setting was read.
    // 2.
    prefs.applyAppearance();
    // Open at login starts this very copy, whichever copy turned it on.
    prefs.followLoginItem();
    // 3.
    updater->showReminder = [self](const QString& title, const QString& detail, std::function<void()> action) {
        if (self) self->showUpdateReminder(title, detail, std::move(action));
    };
    updater->start();
    // 4.
    const QStringList args = components_.arguments ? *components_.arguments : QCoreApplication::arguments();
    if (const auto folder = argumentAfter(args, QStringLiteral("-recordDemo"))) {
        after(2.0, mainQueue(), [self, folder = *folder] {
            if (!self) return;
            if (self->components_.recordDemo) self->components_.recordDemo(folder);
            else self->recordDemo(folder);
        }, clock);
    }
    // 5.
    createStatusItem();
    connect(this, &AppDelegate::statusItemClicked, this, &AppDelegate::togglePanel);
    // 6.
    connect(&AppNotifications::shared(), &AppNotifications::posted, this, [self](const QString& name) {
        if (self && name == QLatin1String("openOnboarding")) self->showOnboarding();
    });
    if (!defaults.boolean("onboardingDone1")) {
        after(0.8, mainQueue(), [self] {
            if (self) self->showOnboarding();
        }, clock);
    }
    // 7. The panel in its container, the popover's content.
    PopoverWindow& p = popover();
    // 8.
    attachFlyout();
    // 9.
    p.setBehaviour(PopoverWindow::Behaviour::transient);
    p.setAnimates(false);
    // 10.
    sampler().onUpdate = [self](const Snapshot& s) {
        if (self) self->handleSnapshot(s);
    };
    // 11. Qt's change signals carry no first value and come after the new value is stored.
    connect(&prefs, &Prefs::intervalChanged, this, &AppDelegate::applyInterval);
    connect(&prefs, &Prefs::appearanceChanged, this, [self] {
        mainQueue().async([self] {
            if (self) self->applyPopoverAppearance();
        });
    });
    // The desktop's own theme change, while the appearance follows it.
    connect(&Appearance::changes(), &Appearance::Changes::schemeChanged, this, [self] {
        mainQueue().async([self] {
            if (self) self->applyPopoverAppearance();
        });
    });
    connect(&prefs, &Prefs::changed, this, [self] {
        mainQueue().async([self] {
            if (self) self->prefsChanged();
        });
    });
    // 12.
    sampler().start();
    // 13.
    if (prefs.rememberFan() && fan.desired() == FanControl::Mode::max) fanStartupWaiting = true;
    else fan.applyStartup(prefs.rememberFan());
    // 14.
    // Toasts hang from the bar while it is shown, else from the free area's top right.
    auto anchorToasts = [self] {
        if (self) self->alerts.anchor = self->statusItem()->barShown() ? self->statusItem()->anchor() : nullptr;
    };
    anchorToasts();
    connect(statusItem(), &StatusItem::formChanged, this, anchorToasts);
    render->onChange = [self](bool active) {
        if (self) self->renderChanged(active);
    };
    render->setPacedBySamples(samplesPaceTheRenderWatcher(prefs.interval()));
    render->setEnabled(prefs.autoFanOnRender() || prefs.exportDoneAlert());
    cards.onCard = [self](const CardWatcher::CardInfo& card) {
        if (self) self->cardInserted(card);
    };
    net->onChange = [self](bool online) {
        if (self) self->networkChanged(online);
    };
    // 15.
    if (prefs.hotkeyOn()) hotkeyToggled(true);
    // 16.
    connect(&prefs, &Prefs::hotkeyOnChanged, this, &AppDelegate::hotkeyToggled);
    auto renderPair = [self] {
        if (self) self->updateRenderWatch(self->prefs.autoFanOnRender(), self->prefs.exportDoneAlert());
    };
    connect(&prefs, &Prefs::autoFanOnRenderChanged, this, renderPair);
    connect(&prefs, &Prefs::exportDoneAlertChanged, this, renderPair);
}

void AppDelegate::prefsChanged() {
    refreshStatusItem(sampler().latest());
    if (statusItem()) statusItem()->menuTextsChanged();
    if (settingsWindow() && settingsWindow()->isVisible()) {
        mainQueue().async([self = QPointer<AppDelegate>(this)] {
            if (self) self->resizeSettingsWindow(true);
        });
    }
}
