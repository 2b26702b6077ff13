#include "app/app_delegate.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <cmath>

#include "kit/palette.h"
#include "platform/desktop/power_inhibitor.h"
#include "platform/desktop/status_item.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/dispatch.h"

namespace {

Defaults& defaultsOf(const AppComponents& c) { return c.defaults ? *c.defaults : Defaults::standard(); }
Clock& clockOf(const AppComponents& c) { return c.clock ? *c.clock : Clock::system(); }

// The tray shows a square: the bar's image, else the gauge, centred and tinted.
QIcon trayIcon(const StatusImage& image, const QColor& ink) {
    const StatusImage shown = image.kind == StatusImage::none ? StatusImage{StatusImage::gauge} : image;
    const qreal dpr = 2;
    const QImage glyph = tintedStatusImage(shown, ink, dpr);
    const QSizeF size = statusImageSize(shown);
    const qreal side = std::max(size.width(), size.height());
    QPixmap square(QSize(int(side * dpr), int(side * dpr)));
    square.setDevicePixelRatio(dpr);
    square.fill(Qt::transparent);
    QPainter p(&square);
    p.drawImage(QPointF((side - size.width()) / 2, (side - size.height()) / 2), glyph);
    p.end();
    return QIcon(square);
}

}  // namespace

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
      components_(std::move(components)) {}

AppDelegate::~AppDelegate() = default;

Sampler& AppDelegate::sampler() {
    if (!sampler_) {
        sampler_ = components_.makeSampler ? components_.makeSampler(prefs.interval())
                                           : std::make_unique<Sampler>(prefs.interval());
    }
    return *sampler_;
}

void AppDelegate::applyInterval(double seconds) {
    sampler().setInterval(seconds);
    sampler().scheduleTimer();
}

Appearance::Scheme AppDelegate::popoverScheme() const {
    const Appearance::Scheme system =
        components_.systemScheme ? components_.systemScheme() : Appearance::systemScheme();
    return Appearance::resolve(prefs.appearance(), system);
}

void AppDelegate::applyPopoverAppearance() {
    // The popover takes this scheme once it exists; until then only the bar repaints.
    if (statusItem_) statusItem_->anchor()->update();
}

void AppDelegate::fanStartupDone() { sampler().refreshNow(); }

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
    if (compact) {
        key = lastTitle->isEmpty() ? QStringLiteral("glyph") : QString();
        if (lastTitle->isEmpty()) image.kind = StatusImage::gauge;
    } else if (battery) {
        key = batteryIconKey(*battery);
        image = {StatusImage::battery, battery->charging ? Charging::yes : Charging::no, battery->percent};
    }
    if (key != lastIconKey) {
        lastIconKey = key;
        lastImage = image;
        changed = true;
        if (statusItem_) statusItem_->setTrayIcon(trayIcon(image, Palette::color(Palette::ink, Appearance::current())));
    }
    if (changed) showStatusContent();
}

void AppDelegate::showStatusContent() {
    if (!statusItem_ || !lastTitle) return;
    const StatusTitle title = *lastTitle;
    const StatusImage image = lastImage;
    const bool imageLeft = prefs.compactMenuBar();
    const StatusBarLayout layout = statusBarLayout(title.isEmpty() ? QSizeF() : statusTitleSize(title),
                                                   statusImageSize(image), imageLeft);
    QWidget* bar = statusItem_->anchor();
    statusItem_->setContent(layout.size, [title, image, layout, bar](QPainter& p, const QRectF& content) {
        p.fillRect(p.window(), Palette::color(Palette::bg, bar));
        const QColor ink = Palette::color(Palette::ink, bar);
        if (!layout.title.isEmpty()) paintStatusTitle(p, title, content.topLeft() + layout.title.topLeft(), ink);
        if (!layout.image.isEmpty()) {
            const QImage glyph = tintedStatusImage(image, ink, p.device()->devicePixelRatioF());
            p.drawImage(content.topLeft() + layout.image.topLeft(), glyph);
        }
    });
    statusItem_->setToolTip(title.plainText());
}

void AppDelegate::createStatusItem() {
    statusItem_ = std::make_unique<StatusItem>();
    QPointer<AppDelegate> self(this);
    statusItem_->setAction([self] {
        if (self) emit self->statusItemClicked();
    });
    // The placeholder until the first sample.
    lastTitle = StatusTitle{{{QStringLiteral("Pelorin"), StatusRun::value, false}}};
    showStatusContent();
    lastTitle.reset();
    statusItem_->setTrayIcon(trayIcon({}, Palette::color(Palette::ink, Appearance::current())));
    statusItem_->show();
}

void AppDelegate::applicationDidFinishLaunching() {
    Appearance::apply(prefs.appearance());
    createStatusItem();

    QPointer<AppDelegate> self(this);
    sampler().onUpdate = [self](const Snapshot& s) {
        if (self) self->refreshStatusItem(s);
    };
    connect(&prefs, &Prefs::appearanceChanged, this, [this](int appearance) {
        mainQueue().async([self = QPointer<AppDelegate>(this), appearance] {
            if (!self) return;
            Appearance::apply(appearance);
            self->applyPopoverAppearance();
        });
    });
    connect(&prefs, &Prefs::intervalChanged, this, [this](double v) { applyInterval(v); });
    connect(&prefs, &Prefs::changed, this, [self] {
        mainQueue().async([self] {
            if (self && self->hasSampler()) self->refreshStatusItem(self->sampler().latest());
        });
    });
    sampler().start();
}

void AppDelegate::quit() { QCoreApplication::quit(); }
