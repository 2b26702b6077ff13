// The session's colour scheme and reduce-motion setting: against a fake portal
// on a private session bus, from kdeglobals, and with no source at all.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "kit/palette.h"
#include "platform/desktop/appearance.h"
#include "platform/desktop/reduce_motion.h"
#include "tests/support/private_bus.h"
#include "tests/support/qt_app.h"
#include "tests/support/view_pictures.h"

namespace {

using Palette::Scheme;

class Background : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::color(Palette::bg, this)); }
};

class PortalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::guiApp("test_visual_portal");
        config = new QTemporaryDir;
        setenv("XDG_CONFIG_HOME", config->path().toLocal8Bit().constData(), 1);
        bus = new testsupport::PrivateBus;
        ASSERT_FALSE(bus->address().isEmpty()) << "dbus-daemon did not start";
        // The session bus of this process is the private one, before anything connects.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8().constData(), 1);
    }
    static void TearDownTestSuite() {
        delete portal;
        delete bus;
        delete config;
    }
    // Starts the fake portal with the given settings (namespace, key, type, value...).
    static void startPortal(const QStringList& settings) {
        delete portal;
        portal = new testsupport::ChildProcess(FAKE_PORTAL, QStringList{bus->address()} + settings);
        ASSERT_EQ(portal->nextLine(), QString("ready")) << "the fake portal did not start";
    }
    static void writeKdeGlobals(const std::string& text) {
        std::ofstream(config->path().toStdString() + "/kdeglobals") << text;
    }

    static inline QTemporaryDir* config = nullptr;
    static inline testsupport::PrivateBus* bus = nullptr;
    static inline testsupport::ChildProcess* portal = nullptr;
};

// The tests run in this order; this one first: the bus is up but nothing answers.
TEST_F(PortalTest, NoSourceMeansFullMotionAndLight) {
    EXPECT_EQ(ReduceMotion::fromPortal(QDBusConnection::sessionBus()), std::nullopt);
    EXPECT_FALSE(ReduceMotion::enabled());
    EXPECT_EQ(Appearance::systemScheme(), Scheme::light);
    Appearance::apply(0);
    EXPECT_EQ(Appearance::current(), Scheme::light);
}

TEST_F(PortalTest, ThePortalSaysAnimationsAreOffAndDarkIsPreferred) {
    startPortal({"org.gnome.desktop.interface", "enable-animations", "b", "false",  //
                 "org.freedesktop.appearance", "color-scheme", "u", "1"});
    EXPECT_EQ(ReduceMotion::fromPortal(QDBusConnection::sessionBus()), true);
    EXPECT_TRUE(ReduceMotion::enabled());
    EXPECT_EQ(Appearance::systemScheme(), Scheme::dark);
    startPortal({"org.gnome.desktop.interface", "enable-animations", "b", "true"});
    EXPECT_EQ(ReduceMotion::fromPortal(QDBusConnection::sessionBus()), false);
    EXPECT_FALSE(ReduceMotion::enabled());
    EXPECT_EQ(Appearance::systemScheme(), Scheme::light) << "no color-scheme: light";
}

TEST_F(PortalTest, FollowingTheSystemRecoloursLive) {
    startPortal({"org.freedesktop.appearance", "color-scheme", "u", "1"});
    // Windows with a scheme of their own hear of every change, and only of changes.
    std::vector<Scheme> announced;
    QObject listening;
    QObject::connect(&Appearance::changes(), &Appearance::Changes::schemeChanged, &listening,
                     [&](Scheme s) { announced.push_back(s); });
    Appearance::apply(1);
    announced.clear();
    Background window;
    window.resize(30, 20);
    window.show();
    Appearance::apply(0);
    EXPECT_EQ(Appearance::current(), Scheme::dark);
    EXPECT_TRUE(testsupport::probe(window.grab().toImage(), {10, 10}, QColor(0x1C1A19)));

    portal->writeLine("org.freedesktop.appearance color-scheme u 2");
    ASSERT_EQ(portal->nextLine(), QString("changed"));
    ASSERT_TRUE(testsupport::waitUntil([] { return Appearance::current() == Scheme::light; }));
    EXPECT_TRUE(testsupport::probe(window.grab().toImage(), {10, 10}, QColor(0xF8F5EF)));
    EXPECT_EQ(announced, (std::vector<Scheme>{Scheme::dark, Scheme::light}));

    // A chosen appearance is kept whatever the system says.
    Appearance::apply(1);
    portal->writeLine("org.freedesktop.appearance color-scheme u 1");
    ASSERT_EQ(portal->nextLine(), QString("changed"));
    // Other settings on the same signal change nothing either.
    portal->writeLine("org.gnome.desktop.interface enable-animations b false");
    ASSERT_EQ(portal->nextLine(), QString("changed"));
    Appearance::apply(1);  // a round trip over the bus: earlier signals have arrived
    QCoreApplication::processEvents();
    EXPECT_EQ(Appearance::current(), Scheme::light);
    EXPECT_EQ(announced.size(), 2u) << "the same scheme again is no change";

    // Following again picks up the current value and later changes.
    Appearance::apply(0);
    EXPECT_EQ(Appearance::current(), Scheme::dark);
    portal->writeLine("org.freedesktop.appearance color-scheme u 0");
    ASSERT_EQ(portal->nextLine(), QString("changed"));
    ASSERT_TRUE(testsupport::waitUntil([] { return Appearance::current() == Scheme::light; }));
}

TEST_F(PortalTest, KdeGlobalsAnimationFactor) {
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", true},
        {"[General]\nColorScheme=Breeze\n\n[KDE]\n  AnimationDurationFactor = 0.0\n", true},
        {"[KDE]\nAnimationDurationFactor=0.5\n", false},
        {"[KDE]\nAnimationDurationFactor=\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=slow\n", std::nullopt},
        {"[General]\nAnimationDurationFactor=0\n", std::nullopt},
        {"", std::nullopt},
    };
    startPortal({});
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        writeKdeGlobals(text);
        EXPECT_EQ(ReduceMotion::fromKdeGlobals(config->path().toStdString() + "/kdeglobals"), expected);
        EXPECT_EQ(ReduceMotion::enabled(), expected.value_or(false));
    }
    EXPECT_EQ(ReduceMotion::fromKdeGlobals(config->path().toStdString() + "/missing"), std::nullopt);
}

}  // namespace
