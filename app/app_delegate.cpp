/*
 * Turns samples into the status item's title and icon, and runs the windows reached from it: a
 * popover panel, the settings and the space view. The sampler and these windows are built on first
 * use, so accessors such as popover() may create what they return. refreshStatusItem keeps the
 * last title and picture, and showStatusContent paints from those. The popover's show and close
 * signals switch publishing, animation and the outside-press monitor on and off together. Settings
 * and space window share one activation policy, which falls back to accessory when neither is
 * open. Panel heights and tool answers are applied through the main queue.
 */
#include "app/app_delegate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QVariantAnimation>
#include <QScreen>
#include <QCoreApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <cmath>

#include "app/status_icon.h"
#include "app/panel_container.h"
#include "app/update_dialog.h"
#include "services/updates/update_state.h"
#include "kit/motion.h"
#include "kit/palette.h"
#include "core/tool_client.h"
#include "platform/desktop/activation_policy.h"
#include "panel/flyout.h"
#include "panel/panel_view.h"
#include "platform/desktop/pointer_press_monitor.h"
#include "settings/onboarding_state.h"
#include "settings/onboarding_window_controller.h"
#include "settings/settings_view.h"
#include "spacewindow/space_window_controller.h"
#include "platform/desktop/popover_window.h"
#include "platform/desktop/power_inhibitor.h"
#include "platform/desktop/status_item.h"
#include "platform/desktop/status_notifier_item.h"
#include "platform/desktop/window_placement.h"
#include "core/l10n.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/dispatch.h"

namespace {

// The delegate keeps references to these two, so an injected store or clock must outlive it.
Defaults& defaultsOf(const AppComponents& c) { return c.defaults ? *c.defaults : Defaults::standard(); }
Clock& clockOf(const AppComponents& c) { return c.clock ? *c.clock : Clock::system(); }

// Tray and item icons are squares: the bar's image, else the gauge, centred
// and tinted, drawn afresh at each size hosts use.
QIcon trayIcon(const StatusImage& image, const QColor& ink) {
    // The bar may go without a picture but an icon cannot. The swap comes before the size is
    // taken, because the scale below divides by that size.
    const StatusImage shown = image.kind == StatusImage::none ? StatusImage{StatusImage::gauge} : image;
    const QSizeF size = statusImageSize(shown);
    const qreal side = std::max(size.width(), size.height());
    QIcon icon;
    for (int px : StatusNotifierItem::iconSizes) {
        // The longer side fills the pixmap. For a 20 by 10 image and px 40, side is 20 and dpr 2,
        // so the painter works on a 20 by 20 square and the glyph is drawn at (0, 5), ten real
        // pixels down.
        const qreal dpr = px / side;
        const QImage glyph = tintedStatusImage(shown, ink, dpr);
        QPixmap square(px, px);
        square.setDevicePixelRatio(dpr);
        square.fill(Qt::transparent);
        QPainter p(&square);
        p.drawImage(QPointF((side - size.width()) / 2, (side - size.height()) / 2), glyph);
        p.end();
        // Back to 1 once the painter has ended, so that the icon takes the pixmap as px by px and
        // not as a smaller image at a scale factor.
        square.setDevicePixelRatio(1);
        icon.addPixmap(square);
    }
    return icon;
}

// The pixmaps in the desktop's ink (the tray icon, and the item's fallback)
// and the symbolic icon hosts recolour for their panel.
void setStatusIcon(StatusItem& item, const StatusImage& image, const QColor& ink) {
    item.setIcon(trayIcon(image, ink), symbolicStatusIconName(image), symbolicStatusIcon(image));
}

// As wide as the widest figures: every digit and figure space becomes an 8.
QString labelGuide(const QString& label) {
    // A figure space followed by "7%" gives "88%", and so does "42%": the guide stays the same
    // while only the figures change. Other characters are kept as they are.
    QString guide = label;
    for (QChar& c : guide)
        if (c.isDigit() || c == QChar(0x2007)) c = QLatin1Char('8');
    return guide;
}

}  // namespace

// Members are built in the order of the header, whatever the order here. clock and defaults come
// first because later members take them, and components_ comes after every member that reads the
// parameter. Declared any earlier, it would leave them reading a moved-from object.
AppDelegate::AppDelegate(AppComponents components)
    : clock(clockOf(components)),
      defaults(defaultsOf(components)),
      prefs(defaults, components.loginItem ? *components.loginItem : LoginItem::mainApp()),
      fan(defaults, clock),
      charge(defaults, clock, components.chargeTool ? components.chargeTool() : ChargeTool::installed()),
      render(components.makeRenderWatcher ? components.makeRenderWatcher() : std::make_unique<RenderWatcher>()),
      alerts(clock),
      alertMonitor(clock),
      sleepGuard(components.inhibitor ? *components.inhibitor : PowerInhibitor::system()),
      net(components.makeNetWatcher ? components.makeNetWatcher() : std::make_unique<NetWatcher>()),
      updater(components.makeUpdater ? components.makeUpdater()
                                     : std::make_unique<Updater>(Updater::configuredService(), std::make_unique<UpdateDialog>(), clock,
                                                                               defaults)),
      components_(std::move(components)),
      toolQueue_(std::make_unique<SerialQueue>("telvin.tool", QoS::userInitiated)) {
    // New mounts reach the card watcher from now on.
    cards.observe(mounts);
    // A keep-awake the system refused says why instead of doing nothing.
    connect(&sleepGuard, &SleepGuard::refused, this, &AppDelegate::keepAwakeRefused);
    // The quit steps run while every component still exists.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

// The body runs while all members still exist. The settings window has no parent and no owning
// pointer, so it is deleted by hand, and before prefs and fan, which its views were given. If it
// is already gone, the weak pointer is null and the delete does nothing.
AppDelegate::~AppDelegate() {
    toolQueue_.reset();
    if (panelContainer_ && panelContainer_->shrinkWork) panelContainer_->shrinkWork->cancel();
    delete settingsWindow_.data();
}

void AppDelegate::checkTool(std::function<void(const ToolCheck&)> then) {
    // The worker gets its own copy of the readiness function and does not touch the delegate. The
    // weak pointer just travels along and is tested on the main queue; if the delegate has gone by
    // then, the answer is dropped.
    toolQueue_->async([self = QPointer<AppDelegate>(this), ready = components_.toolReady, then = std::move(then)] {
        ToolCheck tool;
        tool.ready = ready ? ready() : toolReady();
        if (!tool.ready) tool.problem = toolProblem();
        mainQueue().async([self, tool, then] {
            if (self) then(tool);
        });
    });
}

void AppDelegate::waitForToolChecks() { toolQueue_->drain(); }

Sampler& AppDelegate::sampler() {
    if (!sampler_) {
        sampler_ = components_.makeSampler ? components_.makeSampler(prefs.interval())
                                           : std::make_unique<Sampler>(prefs.interval());
    }
    return *sampler_;
}

// The interval is set before the timer is scheduled again, so the new schedule can use it. The
// sampler itself is kept, so those who were handed it earlier go on with the same object.
void AppDelegate::applyInterval(double seconds) {
    sampler().setInterval(seconds);
    sampler().scheduleTimer();
    render->setPacedBySamples(samplesPaceTheRenderWatcher(seconds));
}

Appearance::Scheme AppDelegate::popoverScheme() const {
    const Appearance::Scheme system =
        components_.systemScheme ? components_.systemScheme() : Appearance::systemScheme();
    return Appearance::resolve(prefs.appearance(), system);
}

void AppDelegate::applyPopoverAppearance() {
    Palette::setScheme(&popover(), popoverScheme());
    Flyout::shared().followScheme();
}

Appearance::Scheme AppDelegate::desktopScheme() const {
    return components_.systemScheme ? components_.systemScheme() : Appearance::systemScheme();
}

void AppDelegate::tintStatusItem(Appearance::Scheme scheme) {
    statusScheme = scheme;
    if (!statusItem_) return;
    Palette::setScheme(statusItem_->anchor(), scheme);
    // The icon's pixmaps have the ink painted in and must be made again. The bar looks its colours
    // up while painting, so for it a new scheme and an update are enough.
    setStatusIcon(*statusItem_, lastImage, Palette::color(Palette::ink, scheme));
    statusItem_->anchor()->update();
}

void AppDelegate::fanStartupDone() { sampler().refreshNow(); }

// Title and picture are compared with the last ones shown, and the bar is laid out again only when
// one of them differs. Without a status item the values are still remembered.
void AppDelegate::refreshStatusItem(const Snapshot& s) {
    const bool compact = prefs.compactMenuBar();
    StatusTitle title = menuBarTitle(s, prefs, compact);
    bool changed = false;
    if (!lastTitle || title != *lastTitle) {
        lastTitle = std::move(title);
        changed = true;
    }

    std::optional<BatteryInfo> battery;
    if (prefs.showBattery() && !compact) battery = s.battery;
    QString key;
    StatusImage image;
    // Compact mode shows the gauge only when the title is empty and never the battery; otherwise
    // the battery appears if it is wanted and known. In the remaining cases the key is empty, as
    // lastIconKey is at the start, so a first sample without a picture leaves the icon
    // createStatusItem set.
    if (compact) {
        key = lastTitle->isEmpty() ? QStringLiteral("glyph") : QString();
        if (lastTitle->isEmpty()) image.kind = StatusImage::gauge;
    } else if (battery) {
        key = batteryIconKey(*battery);
        image = {StatusImage::battery, battery->charging ? Charging::yes : Charging::no, battery->percent};
    }
    // The key alone decides whether the picture is new, so two battery states that should look
    // different need different keys.
    if (key != lastIconKey) {
        lastIconKey = key;
        lastImage = image;
        changed = true;
        if (statusItem_) setStatusIcon(*statusItem_, image, Palette::color(Palette::ink, statusScheme));
    }
    if (changed) showStatusContent();
}

void AppDelegate::showStatusContent() {
    if (!statusItem_ || !lastTitle) return;
    const StatusTitle title = *lastTitle;
    const StatusImage image = lastImage;
    const bool imageLeft = prefs.compactMenuBar();
    // An empty title passes Qt's invalid default size. The painting below skips whichever part has
    // an empty rectangle in the layout.
    const StatusBarLayout layout = statusBarLayout(title.isEmpty() ? QSizeF() : statusTitleSize(title),
                                                   statusImageSize(image), imageLeft);
    QWidget* bar = statusItem_->anchor();
    // Title, picture and layout are captured by value because painting happens after this call has
    // returned, and lastTitle may have changed or been reset by then.
    statusItem_->setContent(layout.size, [title, image, layout, bar](QPainter& p, const QRectF& content) {
        // The painter's whole window is filled, not just the content rectangle, so the margins
        // around it get the background too.
        p.fillRect(p.window(), Palette::color(Palette::bg, bar));
        const QColor ink = Palette::color(Palette::ink, bar);
        if (!layout.title.isEmpty()) paintStatusTitle(p, title, content.topLeft() + layout.title.topLeft(), ink);
        if (!layout.image.isEmpty()) {
            // The scale is read from the device being painted, so the glyph is made for the screen
            // the bar is on at that moment.
            const QImage glyph = tintedStatusImage(image, ink, p.device()->devicePixelRatioF());
            p.drawImage(content.topLeft() + layout.image.topLeft(), glyph);
        }
    });
    statusItem_->setToolTip(title.plainText());
    statusItem_->setLabel(title.plainText(), labelGuide(title.plainText()));
}

void AppDelegate::createStatusItem() {
    statusItem_ = std::make_unique<StatusItem>();
    QPointer<AppDelegate> self(this);
    statusItem_->setAction([self] {
        if (self) emit self->statusItemClicked();
    });
    statusItem_->setMenu([self] {
        QList<StatusItem::MenuEntry> entries;
        if (!self) return entries;
        entries.append({L10n::text("打開面板"), [self] {
                            // togglePanel would close a popover that is already open, so this
                            // entry does nothing then.
                            if (self && !self->popover().isShown()) self->togglePanel();
                        }});
        entries.append({L10n::text("設定"), [self] {
                            if (self) self->openSettings();
                        }});
        entries.append({L10n::text("結束"), [] { AppDelegate::quit(); }});
        return entries;
    });
    // Icons and the bar follow the desktop's scheme, not the app's appearance.
    statusScheme = desktopScheme();
    Palette::setScheme(statusItem_->anchor(), statusScheme);
    // An injected scheme stays in charge: the desktop's own changes are not listened to, as they
    // would overwrite it.
    if (!components_.systemScheme)
        Appearance::onSystemSchemeChanged(this, [self](Appearance::Scheme s) {
            if (self) self->tintStatusItem(s);
        });
    // The placeholder until the first sample.
    lastTitle = StatusTitle{{{QStringLiteral("Pelorin"), StatusRun::value, false}}};
    showStatusContent();
    // The painter holds its own copy, so the placeholder stays visible. With no last title the
    // first refreshStatusItem finds a change, whatever its title is.
    lastTitle.reset();
    setStatusIcon(*statusItem_, {}, Palette::color(Palette::ink, statusScheme));
    statusItem_->show();
}

// The first call also builds the sampler, through the panel's arguments. Content goes in before
// the signals are connected, so a handler that calls panelContainer() finds it complete.
PopoverWindow& AppDelegate::popover() {
    if (!popover_) {
        popover_ = std::make_unique<PopoverWindow>();
        panelContainer_ = new PanelContainer;
        panelContainer_->setPopover(popover_.get());
        popover_->setContent(panelContainer_);
        QPointer<AppDelegate> self(this);
        panelContainer_->setHost(new PanelView({.sampler = sampler(), .fan = fan, .charge = charge, .prefs = prefs,
                                                .state = panelState, .render = render.get(), .sleep = sleepGuard,
                                                .energy = energy, .onSettings = [self] { if (self) self->openSettings(); },
                                                .onQuit = [] { AppDelegate::quit(); },
                                                .onHeight = [self](double h) {
                                                    if (self) self->panelHeightChanged(h);
                                                },
                                                .updates = &UpdateState::shared(),
                                                .alerts = &alerts}));
        connect(popover_.get(), &PopoverWindow::willShow, this, &AppDelegate::popoverWillShow);
        connect(popover_.get(), &PopoverWindow::didShow, this, &AppDelegate::popoverDidShow);
        connect(popover_.get(), &PopoverWindow::didClose, this, &AppDelegate::popoverDidClose);
    }
    return *popover_;
}

PanelContainer& AppDelegate::panelContainer() {
    // Called for its side effect: panelContainer_ is null until the popover has been built.
    popover();
    return *panelContainer_;
}

void AppDelegate::togglePanel() {
    if (!statusItem_) return;
    PopoverWindow& p = popover();
    if (p.isShown()) {
        p.performClose();
        return;
    }
    // A press on a tray icon drawn by the host lies outside the application's windows, so the
    // press monitor may close the popover before the click arrives here. Closed at 100.0 and
    // clicked at 100.1, it stays closed; a click at 100.5 opens it. lastClose starts at -1e300, so
    // the first click always passes.
    if (clock.uptime() - lastClose < 0.3) return;
    PanelContainer& c = panelContainer();
    // A shrink left waiting would resize the popover just after it opens, so the last reported
    // height is applied now instead. Until the panel has reported, that height is 0 and the
    // container keeps its own.
    if (c.shrinkWork) c.shrinkWork->cancel();
    if (c.host()) {
        const double h = std::ceil(reportedHeight_);
        if (h > 1) c.setHeight(h);
    }
    // Beside the icon that was clicked (tray, item), else the bar.
    if (const auto icon = statusItem_->iconPlace()) p.showAt(*icon);
    else if (statusItem_->barShown()) p.showRelativeTo(statusItem_->anchor());
    else p.showAt(statusItem_->place());
}

// The colours are set before the popover is on screen. Publishing is switched off on closing, so
// it is switched on again and followed by one publish at once, which spares the panel the wait for
// the next sample.
void AppDelegate::popoverWillShow() {
    applyPopoverAppearance();
    sampler().setPublishing(true);
    sampler().publish();
    panelState.raise();
}

void AppDelegate::popoverDidShow() {
    popover().setAnimates(true);
    // A monitor that is already running is kept. Where none can be started the pointer stays null,
    // outside presses go unnoticed, and the next showing tries again.
    if (outsideClick_) return;
    QPointer<AppDelegate> self(this);
    outsideClick_ = PointerPressMonitor::start([self](QPoint at) {
        if (!self || !self->popover().isShown()) return;
        // flyoutInside sets applicationDefined while the pointer is in a flyout card; presses made
        // then must not close the panel the card belongs to.
        if (self->popover().behaviour() != PopoverWindow::Behaviour::transient) return;
        // Presses on any of the application's own windows are not outside.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->frameGeometry().contains(at)) return;
        self->popover().performClose();
    });
}

void AppDelegate::popoverDidClose() {
    popover().setAnimates(false);
    outsideClick_.reset();
    sampler().setPublishing(false);
    // togglePanel measures its 0.3 seconds from here.
    lastClose = clock.uptime();
    // The popover can close while the pointer is still in a flyout card. Without this reset the
    // next one would open as applicationDefined and ignore outside presses.
    popover().setBehaviour(PopoverWindow::Behaviour::transient);
    Flyout::shared().popoverClosed();
}

void AppDelegate::panelHeightChanged(double height) {
    // Kept at once so that togglePanel can open at the newest height, while the container is
    // resized on a later turn and not from inside the view that is reporting.
    reportedHeight_ = height;
    mainQueue().async([self = QPointer<AppDelegate>(this), height] {
        if (self) self->applyPanelHeight(height);
    });
}

// Growth is applied at once, since content would be cut off otherwise, while a shrink of an open
// popover waits. With 400 applied, a report of 420.2 sets 421 immediately and one of 360 waits
// 0.42 seconds times the slow factor. If 400 is reported again in that time, the waiting shrink is
// cancelled. Heights of 1 or less are ignored and leave a waiting shrink in place.
void AppDelegate::applyPanelHeight(double value) {
    PanelContainer& c = panelContainer();
    const double h = std::ceil(value);
    if (h <= 1) return;
    if (std::abs(h - c.appliedHeight()) < 0.5) {
        if (c.shrinkWork) c.shrinkWork->cancel();
        return;
    }
    if (c.shrinkWork) c.shrinkWork->cancel();
    if (h > c.appliedHeight() || !popover().isShown()) {
        c.setHeight(h);
        return;
    }
    // The delayed work may outlive the container, so it holds it weakly.
    QPointer<PanelContainer> container(&c);
    c.shrinkWork = after(0.42 * Motion::slowFactor(), mainQueue(), [container, h] {
        if (container) container->setHeight(h);
    }, clock);
}

QWidget* AppDelegate::flyoutHostView() { return panelContainer().host(); }

void AppDelegate::attachFlyout() {
    Flyout& flyout = Flyout::shared();
    QPointer<AppDelegate> self(this);
    // The flyout is a shared object and may ask after the delegate has gone; it then gets no host
    // view.
    flyout.hostView = [self]() -> QWidget* { return self ? self->flyoutHostView() : nullptr; };
    flyout.onInside = [self](bool inside) {
        if (self) self->flyoutInside(inside);
    };
    flyout.openSpace = [self](const QString& volumeID) {
        if (self) self->openSpaceWindow(volumeID);
    };
}

void AppDelegate::flyoutInside(bool inside) {
    popover().setBehaviour(inside ? PopoverWindow::Behaviour::applicationDefined
                                  : PopoverWindow::Behaviour::transient);
}

void AppDelegate::openSpaceWindow(const QString& volumeID) {
    // This goes through popover(), so a popover is built here if there was none.
    popover().performClose();
    spaceWindow().show(volumeID);
}

namespace {

// The settings window: the card colour behind its views; closing only hides it.
// Its size is the app's to set: a title and a close button, nothing to
// minimize, maximize or resize it with.
class SettingsWindow final : public QWidget {
public:
    SettingsWindow()
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}
    std::function<void()> willClose;
    // A view inside asks for another size (a page grew or shrank without any
    // change of the settings, as the panel editor's board does during a drag).
    std::function<void()> contentChanged;
    // Shown or moved: the window manager may have framed it since it was fitted.
    std::function<void()> placed;

protected:
    bool event(QEvent* e) override {
        // The hooks are empty until openSettings sets them, and they run before the widget handles
        // the event itself.
        if (e->type() == QEvent::LayoutRequest && contentChanged) contentChanged();
        if ((e->type() == QEvent::Show || e->type() == QEvent::Move) && placed) placed();
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Palette::color(Palette::cardNS, this));
    }
    void closeEvent(QCloseEvent* e) override {
        // The hook runs while the window still counts as visible, so windowWillClose cannot use
        // its visibility to tell whether it is closing.
        if (willClose) willClose();
        QWidget::closeEvent(e);
    }
};

int viewHeight(QWidget* view, int width) {
    // Wrapped text needs more height in a narrow window, so the width is asked for first. Qt
    // answers -1 where height does not depend on width; that or 0 falls back to the size hint.
    const int h = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
    return h > 0 ? h : view->sizeHint().height();
}

}  // namespace

void AppDelegate::openSettings() {
    // The member is tested instead of calling popover(), which would build a popover just to close
    // it.
    if (popover_) popover_->performClose();
    if (!settingsWindow_) {
        auto* window = new SettingsWindow;
        QPointer<AppDelegate> self(this);
        window->willClose = [self, window] {
            if (self) self->windowWillClose(window);
        };
        window->contentChanged = [self] {
            if (self) self->resizeSettingsWindow(true);
        };
        // Framing adds a title bar the first fit could not know of: fitted again
        // once it is there, so that the window's bottom stays on the screen.
        window->placed = [self, window] {
            // Fitting can move the window, and the move calls this hook again. Comparing with the
            // title bar height of the last fit ends that loop: a further fit happens only when the
            // frame has really changed.
            if (self && WindowPlacement::chrome(window) != self->settingsChrome_) self->resizeSettingsWindow(false);
        };
        WindowPlacement::onFrameChange(window, window->placed);
        settingsScroller_ = new PageScroller(window);
        // One readiness answer for all five views (a hung tool costs one timeout).
        const bool ready = components_.toolReady ? components_.toolReady() : toolReady();
        // The tab strip gets onTab and a page gets onCheck. The latter also stays empty when the
        // updater has no controller.
        auto make = [&](std::optional<int> page) -> QWidget* {
            if (components_.makeSettingsView) return components_.makeSettingsView(page, ready);
            std::function<void(int)> onTab;
            std::function<void()> onCheck;
            if (!page) onTab = [self](int i) { if (self) self->selectSettingsTab(i); };
            if (page && updater->controller()) onCheck = [self] { if (self) self->checkForUpdates(); };
            return new SettingsView(prefs, &fan, [] { AppDelegate::quit(); }, onTab, onCheck,
                                    page ? SettingsPart::page(*page) : SettingsPart::tabs(), page.value_or(0), ready);
        };
        settingsTabsHost = make(std::nullopt);
        settingsTabsHost->setParent(window);
        // The views belong to their window through setParent and die with it. If that window was
        // destroyed, the list still holds its pages, so it is emptied before new ones are added.
        settingsPages.clear();
        for (int i = 0; i < 4; ++i) {
            QWidget* page = make(i);
            page->setParent(window);
            settingsPages.append(page);
        }
        window->setWindowTitle(QStringLiteral("Pelorin"));
        // Set once all views are in place. Until then resizeSettingsWindow finds no window and
        // returns, so a layout request during the build has no effect.
        settingsWindow_ = window;
        settingsTab = 0;
        for (int i = 0; i < settingsPages.size(); ++i) settingsPages[i]->setVisible(i == 0);
        // 560 is just a starting height. The fit that follows replaces it with what the views
        // need, and centring comes after that because it depends on the final size.
        window->setFixedSize(SettingsView::viewWidth, 560);
        resizeSettingsWindow(false);
        const QRect area = WindowPlacement::workArea(window);
        if (!area.isEmpty()) window->move(area.center() - window->rect().center());
    }
    // Set on each opening, not just the first, because closing the window may have gone back to
    // accessory.
    ActivationPolicy::set(ActivationPolicy::Policy::regular);
    // Minimized or behind others, it comes back in front.
    WindowPlacement::bringToFront(settingsWindow_);
}

void AppDelegate::resizeSettingsWindow(bool animated) {
    QWidget* w = settingsWindow_;
    if (!w || !settingsTabsHost || settingsTab < 0 || settingsTab >= settingsPages.size()) return;
    const int width = SettingsView::viewWidth;
    const int stripH = viewHeight(settingsTabsHost, width);
    QWidget* page = settingsPages[settingsTab];
    const int pageH = viewHeight(page, width);
    settingsTabsHost->setGeometry(0, 0, width, stripH);
    page->resize(width, pageH);
    // The title bar's height: frame minus client (0 without a window manager).
    const int chrome = WindowPlacement::chrome(w);
    settingsChrome_ = chrome;
    // No taller than the work area: a longer page scrolls below the strip.
    const QRect area = WindowPlacement::workArea(w);
    // In a work area 1000 high with a title bar of 30 and a strip of 80, a page of 1200 gets a
    // client height of 970 and scrolls within 890; a page of 400 gives 480 and needs no scrolling.
    // Room is never less than the strip, so the page's share cannot turn negative. An empty work
    // area means no limit.
    const int room = area.isEmpty() ? stripH + pageH : std::max(stripH, area.height() - chrome);
    const int clientH = std::min(stripH + pageH, room);
    if (settingsScroller_) settingsScroller_->place(page, stripH, pageH, clientH - stripH);
    else page->move(0, stripH);
    const long target = std::lround(double(chrome + clientH));
    const int height = int(target) - chrome;
    // Growing past the bottom of the work area moves the window up first.
    if (w->isVisible() && !area.isEmpty()) {
        const QRect frame = w->frameGeometry();
        // The frame is tested at its target height, not its present one, since the growth may
        // still be to come.
        const QRect placed = WindowPlacement::inside(QRect(frame.topLeft(), QSize(frame.width(), int(target))), area);
        if (placed.topLeft() != frame.topLeft()) w->move(placed.topLeft());
    }
    // A new target, or a resize without animation, replaces a resize under way.
    if (settingsResize_) {
        // Layout requests during the animation lead back here with the same target. Restarting on
        // each of them would draw the 200 milliseconds out.
        if (animated && settingsResize_->endValue().toInt() == height) return;
        delete settingsResize_.data();
    }
    // If a running resize was just dropped, this is the height it had reached, and a new animation
    // starts from there.
    const int frameH = w->height() + chrome;
    if (std::abs(frameH - target) <= 0.5) return;
    // A fixed height (no resize handles) that only the app changes; resizing
    // keeps the top edge where it is.
    if (animated && w->isVisible()) {
        auto* anim = new QVariantAnimation(w);
        anim->setDuration(200);
        anim->setStartValue(w->height());
        anim->setEndValue(height);
        connect(anim, &QVariantAnimation::valueChanged, w, [w](const QVariant& h) { w->setFixedHeight(h.toInt()); });
        // The animation deletes itself when it stops, which sets this weak pointer back to null.
        settingsResize_ = anim;
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        w->setFixedHeight(height);
    }
}

void AppDelegate::selectSettingsTab(int index) {
    if (index < 0 || index >= settingsPages.size()) return;
    // Set before the resize, which measures the page at settingsTab. An index outside the list has
    // already been turned away and leaves the current page showing.
    settingsTab = index;
    for (int i = 0; i < settingsPages.size(); ++i) settingsPages[i]->setVisible(i == index);
    resizeSettingsWindow(true);
}

void AppDelegate::checkForUpdates() {
    // Sets the manual flag, then asks the service when there is one.
    updater->checkForUpdates();
}

void AppDelegate::windowWillClose(QWidget* window) {
    if (window != settingsWindow_) return;
    // With the space window still open the policy stays regular; spaceWindowClosed makes the
    // matching test when that one closes.
    if (spaceWindow_ && spaceWindow_->isWindowVisible()) return;
    ActivationPolicy::set(ActivationPolicy::Policy::accessory);
}

void AppDelegate::spaceWindowClosed() {
    // A minimized settings window still counts as visible in Qt, so it keeps the policy regular.
    if (settingsWindow_ && settingsWindow_->isVisible()) return;
    ActivationPolicy::set(ActivationPolicy::Policy::accessory);
}

OnboardingWindowController& AppDelegate::onboarding() {
    if (!onboarding_) {
        // The controller refers to this state, so the state is built first. It is also declared
        // first in the header, which destroys it last.
        onboardingState_ = std::make_unique<OnboardingState>();
        onboarding_ = std::make_unique<OnboardingWindowController>(prefs, *onboardingState_);
    }
    return *onboarding_;
}

void AppDelegate::showOnboarding() { onboarding().show(); }

SpaceWindowController& AppDelegate::spaceWindow() {
    if (!spaceWindow_) {
        spaceWindow_ = std::make_unique<SpaceWindowController>(std::make_unique<SpaceModel>(sampler()));
        QPointer<AppDelegate> self(this);
        spaceWindow_->onClose = [self] {
            // Put off to a later turn, so the policy does not change while the controller is still
            // inside its own close callback.
            mainQueue().async([self] {
                if (self) self->spaceWindowClosed();
            });
        };
    }
    return *spaceWindow_;
}
