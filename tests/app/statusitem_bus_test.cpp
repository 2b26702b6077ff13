// The status item as a StatusNotifierItem, against a fake watcher on a private
// session bus (and a fake portal for the desktop's colour scheme): it
// registers, a host reads its label, icon and tooltip, sees the label follow a
// sample and the icon follow the desktop's scheme, its click opens the popover
// at the click point and its menu offers the three entries; the watcher going
// away brings the bar back, a new watcher gets the item again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "app/app_delegate.h"
#include "app/status_icon.h"
#include "core/l10n.h"
#include "kit/palette.h"
#include "platform/desktop/popover_window.h"
#include "platform/desktop/status_item.h"
#include "platform/desktop/status_notifier_item.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "tests/app/delegate_components.h"
#include "tests/support/private_bus.h"
#include "tests/support/view_pictures.h"

namespace {

using testsupport::ChildProcess;

class StatusItemBus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = new testsupport::PrivateBus;
        ASSERT_FALSE(bus->address().isEmpty()) << "dbus-daemon did not start";
        // The session bus of this process is the private one, before anything connects.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8().constData(), 1);
        setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
        // The item's symbolic icons go to the private runtime folder.
        runtime = new QTemporaryDir;
        ASSERT_TRUE(runtime->isValid());
        ::chmod(runtime->path().toLocal8Bit().constData(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit().constData(), 1);
        testsupport::guiApp("test_statusitem_bus");
        portal = new ChildProcess(FAKE_PORTAL, {bus->address(), "org.freedesktop.appearance", "color-scheme", "u", "2"});
        ASSERT_EQ(portal->nextLine(), QString("ready")) << "the fake portal did not start";
    }
    static void TearDownTestSuite() {
        delete portal;
        delete bus;
        delete runtime;
    }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        defaults = std::make_unique<Defaults>("statusitem-bus");
    }
    void TearDown() override { watcher.reset(); }

    void startWatcher() {
        watcher = std::make_unique<ChildProcess>(FAKE_WATCHER, QStringList{bus->address()});
        ASSERT_EQ(watcher->nextLine(), QString("ready")) << "the fake watcher did not start";
    }
    // The watcher's next line that starts with `prefix` (split at tabs),
    // while this process keeps answering the bus.
    QStringList lineStarting(const QString& prefix) {
        while (auto line = watcher->nextLineServingEvents()) {
            const QStringList fields = line->split(QLatin1Char('\t'));
            if (fields.first() == prefix) return fields;
        }
        return {};
    }
    QStringList ask(const QString& command) {
        watcher->writeLine(command);
        return lineStarting(command.section(QLatin1Char(' '), 0, 0));
    }

    static inline testsupport::PrivateBus* bus = nullptr;
    static inline ChildProcess* portal = nullptr;
    static inline QTemporaryDir* runtime = nullptr;
    std::unique_ptr<ChildProcess> watcher;
    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<Defaults> defaults;
};

// The item's 48-px icon on the desktop's background, saved for a look; returns
// the colour of its most opaque pixel.
QColor saveIcon(StatusItem& item, Palette::Scheme scheme) {
    const QImage icon = item.notifierItem()->icon().pixmap(QSize(48, 48), 1.0).toImage();
    QColor ink;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (!ink.isValid() || icon.pixelColor(x, y).alpha() > ink.alpha()) ink = icon.pixelColor(x, y);
    QImage shown(64, 64, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Palette::color(Palette::bg, scheme));
    QPainter p(&shown);
    p.drawImage(8, 8, icon);
    p.end();
    EXPECT_FALSE(testsupport::savePicture(shown, "shell", "statusitem-icon", {scheme, testsupport::en}).empty());
    return ink;
}

Snapshot sample(double cpu) {
    Snapshot s;
    s.cpuTotal = cpu;
    s.memTotal = 8ULL << 30;
    s.memUsed = 2ULL << 30;
    VolumeInfo v;
    v.id = "/";
    v.total = 1'000'000'000'000;
    v.free = 321'000'000'000;
    s.volumes = {v};
    return s;
}

// Desktops whose hosts draw item labels, and the rest (Xfce's status tray,
// Plasma, LXQt, Cinnamon), unknown names and none at all: there the bar shows
// the figures.
const std::pair<const char*, bool> desktopCases[] = {
    {"ubuntu:GNOME", true},  {"GNOME", true},       {"Unity:Unity7:ubuntu", true}, {"Budgie:GNOME", true},
    {"MATE", true},          {"mate", true},        {"KDE", false},                {"kde", false},
    {"XFCE", false},         {"X-Generic:KDE", false}, {"GNOME-Flashback:GNOME", false}, {"LXQt", false},
    {"X-Cinnamon", false},   {"openbox", false},    {"Hyprland", false},           {"", false},
    {":", false},
};

TEST(StatusItemDesktops, WhichDesktopsDrawLabels) {
    for (const auto& [desktop, draws] : desktopCases) EXPECT_EQ(StatusItem::desktopDrawsLabels(desktop), draws) << desktop;
}

TEST_F(StatusItemBus, AHostSeesTheItemAndItsClicksOpenThePopoverThere) {
    startWatcher();
    AppComponents c = testsupport::delegateComponents(*defaults, clock, dir.path());
    auto d = std::make_unique<AppDelegate>(std::move(c));
    // The app's own appearance is dark; the desktop (the portal) is light.
    Appearance::apply(2);
    d->prefs.setShowCPU(true);
    d->prefs.setShowRAM(true);
    d->prefs.setLanguage(1);
    d->createStatusItem();
    QObject::connect(d.get(), &AppDelegate::statusItemClicked, d.get(), &AppDelegate::togglePanel);
    StatusItem& item = *d->statusItem();

    const QStringList registered = lineStarting("registered");
    ASSERT_EQ(registered.size(), 2);
    EXPECT_EQ(registered[1], item.notifierItem()->serviceName());
    EXPECT_EQ(item.form(), StatusItem::Form::notifierItem);
    EXPECT_FALSE(item.barShown()) << "GNOME draws the label: no bar";
    EXPECT_FALSE(item.tray()->isVisible()) << "one icon only";

    EXPECT_EQ(ask("label"), (QStringList{"label", "Pelorin", "Pelorin"}));
    d->refreshStatusItem(sample(5.4));
    const QString text = d->lastTitle->plainText();
    ASSERT_TRUE(text.startsWith(QString("CPU ") + QChar(0x2007) + QChar(0x2007) + "5%")) << text.toStdString();
    const QStringList changed = lineStarting("newlabel");
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed[1], text);
    // The guide keeps the width of the widest figures: digits and padding become 8s.
    EXPECT_EQ(changed[2].size(), text.size());
    EXPECT_TRUE(changed[2].startsWith("CPU 888%")) << changed[2].toStdString();
    EXPECT_FALSE(changed[2].contains(QChar(0x2007)));
    EXPECT_EQ(ask("label").value(1), text);
    EXPECT_EQ(ask("tooltip"), (QStringList{"tooltip", text, text}));

    // The icon at the hosts' sizes, tinted for the desktop's light scheme
    // whatever the app's own appearance; a dark desktop re-tints it.
    const QString light = Palette::color(Palette::ink, Palette::Scheme::light).name();
    const QString dark = Palette::color(Palette::ink, Palette::Scheme::dark).name();
    ASSERT_NE(light, dark);
    EXPECT_EQ(ask("icon"), (QStringList{"icon", "16x16,22x22,24x24,32x32,48x48", light}));
    EXPECT_EQ(saveIcon(item, Palette::Scheme::light).name(), light);
    portal->writeLine("org.freedesktop.appearance color-scheme u 1");
    ASSERT_EQ(portal->nextLine(), QString("changed"));
    ASSERT_FALSE(lineStarting("newicon").isEmpty());
    EXPECT_EQ(ask("icon").value(2), dark);
    EXPECT_EQ(saveIcon(item, Palette::Scheme::dark).name(), dark);
    EXPECT_EQ(d->statusScheme, Palette::Scheme::dark);

    // A symbolic icon by name, which hosts recolour for their panel: the
    // gauge, from a private folder named as the icon theme path.
    const QStringList named = ask("iconname");
    ASSERT_EQ(named.size(), 3);
    EXPECT_EQ(named[1], "com.tamsel.pelorin-symbolic");
    EXPECT_TRUE(named[2].startsWith(runtime->path())) << named[2].toStdString();
    QFile svg(named[2] + "/" + named[1] + ".svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << svg.fileName().toStdString();
    EXPECT_EQ(svg.readAll(), symbolicStatusIcon({StatusImage::gauge}));
    // A battery glyph gets its own name and file.
    d->prefs.setShowBattery(true);
    Snapshot charged = sample(5.4);
    charged.battery = BatteryInfo{};
    charged.battery->percent = 64;
    charged.battery->charging = true;
    d->refreshStatusItem(charged);
    ASSERT_FALSE(lineStarting("newicon").isEmpty());
    const QStringList battery = ask("iconname");
    EXPECT_EQ(battery.value(1), "pelorin-battery-64-true-symbolic");
    QFile batterySvg(battery.value(2) + "/" + battery.value(1) + ".svg");
    ASSERT_TRUE(batterySvg.open(QIODevice::ReadOnly));
    EXPECT_EQ(batterySvg.readAll(), symbolicStatusIcon({StatusImage::battery, Charging::yes, 64}));
    d->prefs.setShowBattery(false);
    d->refreshStatusItem(sample(5.4));
    EXPECT_EQ(ask("iconname").value(1), "com.tamsel.pelorin-symbolic");

    // A click near the bottom right (a panel at the bottom): the popover opens above that point.
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint at(avail.right() - 40, avail.bottom() - 6);
    EXPECT_EQ(ask(QString("activate %1 %2").arg(at.x()).arg(at.y())).value(1), "ok");
    ASSERT_TRUE(testsupport::waitUntil([&] { return d->popover().isShown(); }));
    const QRect frame = d->popover().geometry();
    EXPECT_EQ(frame, popoverFrame(QRect(at, at), avail, 300, frame.height()));
    EXPECT_LT(frame.bottom(), at.y());
    EXPECT_TRUE(avail.contains(frame));
    d->popover().performClose();
    clock.advance(1);

    // A host's point off every screen, at the ends of the integer range: the
    // popover still opens on the screen.
    for (const char* far : {"activate 2147483647 -2147483648", "activate -2147483648 2147483647"}) {
        EXPECT_EQ(ask(far).value(1), "ok");
        ASSERT_TRUE(testsupport::waitUntil([&] { return d->popover().isShown(); })) << far;
        const QRect g = d->popover().geometry();
        EXPECT_TRUE(avail.contains(g.topLeft()) && avail.contains(g.topRight())) << far << ": " << g.x() << "," << g.y();
        d->popover().performClose();
        clock.advance(1);
    }

    // The context menu at the click point: open panel, settings, quit, in the user's language.
    EXPECT_EQ(ask(QString("menu %1 %2").arg(at.x()).arg(at.y())).value(1), "ok");
    QMenu* menu = item.menu();
    ASSERT_TRUE(testsupport::waitUntil([&] { return menu->isVisible(); }));
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Open panel", "Settings", "Quit"}));
    menu->actions().first()->trigger();
    menu->hide();
    ASSERT_TRUE(testsupport::waitUntil([&] { return d->popover().isShown(); }));
    d->popover().performClose();
    d->prefs.setLanguage(0);
    menu->popup(at);
    ASSERT_TRUE(testsupport::waitUntil([&] { return menu->isVisible(); }));
    texts.clear();
    for (QAction* a : menu->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{L10n::text("打開面板"), L10n::text("設定"), L10n::text("結束")}));
    EXPECT_EQ(texts.first(), QString("打開面板"));
    menu->hide();

    // The same entries as the item's dbusmenu, which hosts show on a right click.
    d->prefs.setLanguage(1);
    d->prefsChanged();
    EXPECT_EQ(ask("layout").mid(2), (QStringList{"submenu", "1=Open panel", "2=Settings", "3=Quit"}));
    const uint revision = ask("layout").value(1).toUInt();
    EXPECT_EQ(ask("abouttoshow").value(1), "same");
    EXPECT_EQ(ask("badlayout").value(1), "error");
    // A new language: the hosts are told, and read the new texts.
    d->prefs.setLanguage(0);
    d->prefsChanged();
    EXPECT_EQ(lineStarting("layoutupdated").value(1).toUInt(), revision + 1);
    EXPECT_EQ(ask("layout"), (QStringList{"layout", QString::number(revision + 1), "submenu", "1=打開面板", "2=設定",
                                          "3=結束"}));
    d->prefsChanged();
    EXPECT_EQ(ask("layout").value(1).toUInt(), revision + 1) << "unchanged texts keep the revision";
    d->prefs.setLanguage(1);
    d->prefsChanged();
    d->refreshStatusItem(sample(5.4));
    // A host's click on "Open panel" opens the popover.
    ASSERT_FALSE(d->popover().isShown());
    clock.advance(1);
    EXPECT_EQ(ask("click 1").value(1), "ok");
    ASSERT_TRUE(testsupport::waitUntil([&] { return d->popover().isShown(); }));
    d->popover().performClose();
    clock.advance(1);

    // The panel quits: the bar comes back.
    watcher->writeLine("quit");
    ASSERT_TRUE(testsupport::waitUntil([&] { return item.form() == StatusItem::Form::bar; }));
    EXPECT_TRUE(item.barShown());
    EXPECT_EQ(item.anchor()->windowTitle(), text);
    // The click place went with the item: the popover opens under the bar now.
    EXPECT_EQ(item.iconPlace(), std::nullopt);
    d->togglePanel();
    ASSERT_TRUE(d->popover().isShown());
    const QRect bar(item.anchor()->mapToGlobal(QPoint(0, 0)), item.anchor()->size());
    EXPECT_EQ(d->popover().geometry().top(), bar.bottom() + 1 + 4);
    d->popover().performClose();
    clock.advance(1);
    // A new panel: the item registers again and the bar goes.
    startWatcher();
    EXPECT_EQ(lineStarting("registered").value(1), item.notifierItem()->serviceName());
    EXPECT_EQ(item.form(), StatusItem::Form::notifierItem);
    EXPECT_FALSE(item.barShown());
    EXPECT_EQ(ask("label").value(1), text);
}

TEST_F(StatusItemBus, TheBarShowsTheFiguresWhereTheHostDrawsNoLabels) {
    startWatcher();
    for (const auto& [desktop, draws] : desktopCases) {
        StatusItem item(QString::fromUtf8(desktop), nullptr);
        item.setContent(QSizeF(40, 16), {});
        item.show();
        ASSERT_EQ(lineStarting("registered").value(1), item.notifierItem()->serviceName()) << desktop;
        EXPECT_EQ(item.form(), StatusItem::Form::notifierItem) << desktop;
        EXPECT_EQ(item.barShown(), !draws) << desktop;
        EXPECT_FALSE(item.tray()->isVisible()) << desktop;
    }
    // No desktop name at all (a panel under a bare window manager).
    const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
    unsetenv("XDG_CURRENT_DESKTOP");
    {
        StatusItem item;
        item.setContent(QSizeF(40, 16), {});
        item.show();
        ASSERT_EQ(lineStarting("registered").value(1), item.notifierItem()->serviceName());
        EXPECT_TRUE(item.barShown());
    }
    setenv("XDG_CURRENT_DESKTOP", saved.constData(), 1);
}

TEST_F(StatusItemBus, WithoutLabelsTheBarStaysBesideTheItem) {
    startWatcher();
    StatusItem item(QStringLiteral("KDE"), nullptr);
    item.setContent(QSizeF(40, 16), {});
    item.show();
    ASSERT_FALSE(lineStarting("registered").isEmpty());
    EXPECT_EQ(item.form(), StatusItem::Form::notifierItem);
    EXPECT_TRUE(item.barShown());
    EXPECT_FALSE(item.tray()->isVisible());
}

}  // namespace
