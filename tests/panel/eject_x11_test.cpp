// A real eject blocked by a window application working on a tmpfs: it is
// offered, the offer's button asks it to close (WM_DELETE_WINDOW), and once it
// has gone the volume is ejected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include "core/l10n.h"
#include "kit/buttons.h"
#include "panel/storage_block.h"
#include "tests/panel/eject_mount.h"

namespace {

// Runs at static initialization, before the test starts any child, so the editor inherits the
// mount namespace. A non-empty string is the reason to skip.
const std::string g_refused = enterPrivateMounts();

TEST(EjectX11, TheBlockingApplicationIsClosedAndTheVolumeEjected) {
    if (!g_refused.empty()) GTEST_SKIP() << g_refused;
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
    testsupport::qtApp<QApplication>("test_eject_x11");
    L10n::language = 0;
    testsupport::EjectMount card;
    if (!card.error.empty()) GTEST_SKIP() << card.error;

    QProcess editor;
    // A working directory on the tmpfs keeps it busy, so the first unmount is refused.
    editor.setWorkingDirectory(QString::fromStdString(card.path));
    editor.start(QStringLiteral(PROBE_WINDOW), {"--protocol", "--class", "PelorinEditor"});
    ASSERT_TRUE(editor.waitForReadyRead(20000)) << "no window";  // its window id: mapped

    auto flow = card.flow();
    StorageActions actions;
    actions.quitAndEject = [&](const EjectQuit& offer) { flow->quitAndEject(offer); };
    StorageBlock block(actions);
    // Rebuilds the block from the flow's current state; the flow knows nothing of the block, so
    // each change must pass through here.
    const auto show = [&] {
        Snapshot s;
        s.volumes = {card.volume};
        block.setModel(storageBlockModel(s, {}), s.volumes,
                       EjectView{flow->ejecting(), flow->ejectError(), flow->ejectQuit()});
    };
    QObject::connect(flow.get(), &EjectFlow::changed, show);
    show();

    // True means only that the eject has its answer; here that answer is a refusal.
    ASSERT_TRUE(testsupport::EjectMount::ejectAndWait(*flow, card.volume));
    ASSERT_TRUE(flow->ejectQuit()) << flow->ejectError().value_or("no message").toStdString();
    EXPECT_EQ(flow->ejectQuit()->appName, "PelorinEditor");
    EXPECT_EQ(flow->ejectQuit()->app.pid, int32_t(editor.processId()));
    ASSERT_NE(block.message(), nullptr);
    ChipButton* offer = block.message()->offerButton();
    EXPECT_EQ(offer->text(), "結束 PelorinEditor 並退出");

    // The click reaches quitAndEject synchronously, so the note can be checked without waiting.
    offer->click();
    EXPECT_EQ(flow->ejectError(), "正在結束 PelorinEditor，有沒存的檔案它會問你…");
    ASSERT_TRUE(editor.waitForFinished(20000));  // it took the close request
    // An application killed by a signal would give CrashExit instead.
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    // Both conditions are needed: ejecting() is also empty while the flow waits for the quit, and
    // the unmount precedes the delivery of its result.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card.mounted() && !flow->ejecting(); }));
    EXPECT_FALSE(flow->ejectError());
}

}  // namespace
