// A real eject of a busy tmpfs: refused while a process works inside, named in
// the message; ejected once it has ended.
#include <gtest/gtest.h>

#include <QProcess>

#include "core/l10n.h"
#include "tests/panel/eject_mount.h"

namespace {

const std::string g_refused = enterPrivateMounts();

TEST(EjectRoot, ABusyVolumeNamesItsUserThenEjectsOnceItEnds) {
    if (!g_refused.empty()) GTEST_SKIP() << g_refused;
    testsupport::qtApp("test_eject_root");
    L10n::language = 0;
    testsupport::EjectMount card;
    if (!card.error.empty()) GTEST_SKIP() << card.error;

    QProcess sleeper;
    sleeper.setWorkingDirectory(QString::fromStdString(card.path));
    sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(sleeper.waitForStarted());

    auto flow = card.flow();
    ASSERT_TRUE(testsupport::EjectMount::ejectAndWait(*flow, card.volume));
    EXPECT_TRUE(card.mounted());
    EXPECT_EQ(flow->ejectError(), "sleep 正在使用 Card 記憶卡，所以無法退出");
    EXPECT_FALSE(flow->ejectQuit());  // a background process is only named

    sleeper.kill();
    ASSERT_TRUE(sleeper.waitForFinished());
    ASSERT_TRUE(testsupport::EjectMount::ejectAndWait(*flow, card.volume));
    EXPECT_FALSE(flow->ejectError());
    EXPECT_FALSE(card.mounted());
}

}  // namespace
