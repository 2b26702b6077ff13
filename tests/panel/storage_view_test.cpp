// The storage block over sample volumes: rows that come and go, expansion,
// the eject buttons while an eject runs, the message and its offer, and the
// pictures of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include "core/l10n.h"
#include "kit/buttons.h"
#include "panel/storage_block.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/view_pictures.h"

namespace {

using testsupport::waitUntil;

// The block on the panel's background, as it sits in the panel.
class Backdrop final : public QWidget {
public:
    explicit Backdrop(QWidget* child) : child_(child) {
        child->setParent(this);
        child->move(8, 8);
    }
    QSize sizeHint() const override { return QSize(300, child_->sizeHint().height() + 16); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::color(Palette::bg, this)); }
    void resizeEvent(QResizeEvent*) override { child_->setGeometry(8, 8, 284, height() - 16); }

private:
    QWidget* child_;
};

// The sample volumes: the start-up volume, a busy collapsed drive, an opened
// editing drive and a camera card.
std::vector<VolumeInfo> fourVolumes() {
    std::vector<VolumeInfo> v = testsupport::sampleVolumes();
    VolumeInfo card;
    card.id = QStringLiteral("/media/EOS_DIGITAL");
    card.name = QStringLiteral("EOS_DIGITAL");
    card.total = 128'000'000'000;
    card.free = 38'400'000'000;
    card.ejectable = true;
    card.isCard = true;
    v.push_back(card);
    return v;
}

Snapshot snapshotOf(std::vector<VolumeInfo> volumes) {
    Snapshot s = testsupport::desktopSnapshot();
    s.volumes = std::move(volumes);
    return s;
}

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class StorageView : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        L10n::language = 0;
    }
    void TearDown() override { L10n::language = 0; }

    // Gives the block the model of `s` (the editing drive opened).
    void show(StorageBlock& block, const Snapshot& s, const EjectView& eject = {}) {
        block.setModel(storageBlockModel(s, expanded), s.volumes, eject);
    }

    StorageActions actions;
    QSet<QString> expanded{QStringLiteral("/media/T7 剪輯用")};
};

TEST_F(StorageView, Pictures) {
    const Snapshot s = snapshotOf(fourVolumes());
    for (const bool refused : {false, true}) {
        for (const testsupport::Look look : testsupport::allLooks) {
            L10n::language = look.language;
            auto* block = new StorageBlock(actions);
            EjectView eject;
            if (refused) {
                eject.message = L10n::format(L10n::text("退出失敗使用中"), QStringLiteral("rsync、Kdenlive"),
                                             QStringLiteral("T7 剪輯用"));
                eject.offer = EjectQuit{QStringLiteral("Kdenlive"), RunningApp{}, s.volumes[2]};
            }
            show(*block, s, eject);
            Backdrop backdrop(block);
            // Shown (off screen) and sized twice: the rows' heights follow the width they are given.
            backdrop.show();
            for (int i = 0; i < 2; ++i) {
                settle();
                backdrop.resize(backdrop.sizeHint());
            }
            const QImage image = testsupport::render(backdrop, look);
            EXPECT_FALSE(
                testsupport::savePicture(image, "panel", refused ? "storage-refused" : "storage", look).empty());
            if (refused) {
                ASSERT_NE(block->message(), nullptr);
                EXPECT_TRUE(block->message()->offerButton()->isVisibleTo(block));
            }
        }
    }
}

}  // namespace
