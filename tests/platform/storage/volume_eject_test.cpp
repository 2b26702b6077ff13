// Unmount and eject against a stand-in UDisks2 on a private system bus, and the
// umount fallback without it (a recording umount).
#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/storage/volume_eject.h"
#include "tests/support/files.h"
#include "tests/support/private_bus.h"
#include "tests/support/qt_app.h"

namespace fs = std::filesystem;

namespace {

// A blank and a letter outside ASCII, as volume labels have them.
const std::string kCardPath = QFile::encodeName(QStringLiteral("/media/user/EOS Digital é")).toStdString();
const QString kCardObject = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1");
const QString kDrive = QStringLiteral("/org/freedesktop/UDisks2/drives/Card_Reader");

class VolumeEjectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::qtApp("test_volume_eject");
        bus = new testsupport::PrivateBus;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", bus->address().toLocal8Bit().constData(), 1);
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(bus->address().isEmpty()) << "no dbus-daemon";
        char tmpl[] = "/tmp/pelorin-eject-XXXXXX";
        const char* made = mkdtemp(tmpl);
        ASSERT_NE(made, nullptr) << std::strerror(errno);
        dir = made;
        // An umount that records its arguments and succeeds.
        umount = (dir / "umount").string();
        std::ofstream(umount) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "args").string() << "'\n";
        fs::permissions(umount, fs::perms::owner_all);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Starts the stand-in; none when it did not come up.
    std::unique_ptr<testsupport::ChildProcess> udisks(QStringList flags = {}) {
        flags.prepend(QString::fromStdString(kCardPath));
        flags.prepend(bus->address());
        auto child = std::make_unique<testsupport::ChildProcess>(QStringLiteral(FAKE_UDISKS), flags);
        if (child->nextLine() != QStringLiteral("ready")) return nullptr;
        return child;
    }
    bool umountRan() const { return fs::exists(dir / "args"); }

    static inline testsupport::PrivateBus* bus = nullptr;
    fs::path dir;
    std::string umount;
};

TEST_F(VolumeEjectTest, UnmountsTheObjectOfTheMountPathThenTheDriveGoes) {
    struct Case {
        QStringList flags;
        QString driveCall;  // empty: the drive is left alone
    } cases[] = {
        {{}, QStringLiteral("PowerOff ") + kDrive},
        {{"--no-power-off"}, QStringLiteral("Eject ") + kDrive},
        {{"--no-power-off", "--not-ejectable"}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.join(' ').toStdString());
        auto service = udisks(c.flags);
        ASSERT_TRUE(service);
        SystemVolumeEject eject(umount);
        EXPECT_TRUE(eject.unmountAndEject(kCardPath));
        EXPECT_EQ(service->nextLine(), QStringLiteral("Unmount ") + kCardObject);
        if (!c.driveCall.isEmpty()) {
            EXPECT_EQ(service->nextLine(), c.driveCall);
        }
        EXPECT_FALSE(umountRan());
    }
}

TEST_F(VolumeEjectTest, ABusyVolumeIsARefusal) {
    auto service = udisks({"--busy"});
    ASSERT_TRUE(service);
    SystemVolumeEject eject(umount);
    EXPECT_FALSE(eject.unmountAndEject(kCardPath));
    EXPECT_EQ(service->nextLine(), QStringLiteral("Unmount ") + kCardObject);
    // The refusal stands: nothing else is tried.
    EXPECT_FALSE(umountRan());
    EXPECT_EQ(eject.viaUDisks(kCardPath), SystemVolumeEject::Outcome::refused);
}

TEST_F(VolumeEjectTest, WithoutTheServiceOrAnObjectUmountIsUsed) {
    SystemVolumeEject eject(umount);
    // No service on the bus.
    EXPECT_TRUE(eject.unmountAndEject(kCardPath));
    EXPECT_EQ(testsupport::readFile((dir / "args").string()), kCardPath + "\n");  // one argument, as it is
    fs::remove(dir / "args");

    // The service knows no mount at this path.
    auto service = udisks();
    ASSERT_TRUE(service);
    const std::string other = "/media/user/-o remount";
    EXPECT_TRUE(eject.unmountAndEject(other));
    EXPECT_EQ(testsupport::readFile((dir / "args").string()), other + "\n");
    fs::remove(dir / "args");

    // A path that is no mount path is never handed on.
    EXPECT_FALSE(eject.unmountAndEject("-a"));
    EXPECT_FALSE(eject.unmountAndEject(""));
    EXPECT_FALSE(umountRan());

    // An umount that fails is a refusal.
    std::ofstream(umount) << "#!/bin/sh\necho 'target is busy' >&2\nexit 32\n";
    EXPECT_FALSE(eject.unmountAndEject(other));
}

}  // namespace
