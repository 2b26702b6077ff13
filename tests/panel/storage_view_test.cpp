// The storage block over sample volumes: rows that come and go, expansion,
// the eject buttons while an eject runs, the message and its offer, and the
// pictures of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/l10n.h"
#include "kit/buttons.h"
#include "panel/eject_flyout.h"
#include "panel/eject_users_model.h"
#include "panel/flyout.h"
#include "platform/runtime/defaults.h"
#include "panel/storage_block.h"
#include "tests/panel/storage_samples.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/view_pictures.h"

namespace {

using testsupport::click;
using testsupport::enter;
using testsupport::leave;
using testsupport::settle;
using testsupport::waitUntil;
using Users = std::vector<DiskUsers::User>;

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
    v.push_back(testsupport::cameraCard());
    return v;
}

Snapshot snapshotOf(std::vector<VolumeInfo> volumes) {
    Snapshot s = testsupport::desktopSnapshot();
    s.volumes = std::move(volumes);
    return s;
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

namespace {

TEST_F(StorageView, RowsComeAndGoKeyedByID) {
    auto* block = new StorageBlock(actions);
    Backdrop backdrop(block);
    std::vector<VolumeInfo> volumes = fourVolumes();
    show(*block, snapshotOf(volumes));
    backdrop.resize(backdrop.sizeHint());
    backdrop.show();
    settle();
    VolumeRow* startup = block->row("/");
    VolumeRow* card = block->row("/media/EOS_DIGITAL");
    ASSERT_TRUE(startup && card);
    const int fullHeight = block->height();

    // The editing drive goes: its row slides away and is dropped; the others stay.
    volumes.erase(volumes.begin() + 2);
    show(*block, snapshotOf(volumes));
    ASSERT_TRUE(waitUntil([&] { return block->rows().size() == 3; }));
    EXPECT_EQ(block->row("/media/T7 剪輯用"), nullptr);
    EXPECT_EQ(block->row("/"), startup);
    EXPECT_EQ(block->row("/media/EOS_DIGITAL"), card);
    backdrop.resize(backdrop.sizeHint());
    ASSERT_TRUE(waitUntil([&] { return block->height() < fullHeight; }));

    // A new volume slides in at its place in the order and ends in full.
    VolumeInfo stick;
    stick.id = QStringLiteral("/media/STICK");
    stick.name = QStringLiteral("STICK");
    stick.total = 32'000'000'000;
    stick.free = 30'000'000'000;
    stick.ejectable = true;
    volumes.insert(volumes.begin() + 1, stick);
    show(*block, snapshotOf(volumes));
    VolumeRow* added = block->row("/media/STICK");
    ASSERT_NE(added, nullptr);
    EXPECT_LT(added->presence(), 1);
    ASSERT_TRUE(waitUntil([&] { return added->presence() == 1; }));
    EXPECT_EQ(added->height(), added->fullHeight());
    QList<VolumeRow*> rows = block->rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1], added);
    EXPECT_GT(added->y(), startup->geometry().bottom());
    EXPECT_LT(added->geometry().bottom(), rows[2]->y());
}

TEST_F(StorageView, ExpansionEjectButtonsAndTheMessage) {
    std::optional<EjectQuit> asked;
    actions.quitAndEject = [&](const EjectQuit& o) { asked = o; };
    auto* block = new StorageBlock(actions);
    Backdrop backdrop(block);
    const Snapshot s = snapshotOf(fourVolumes());
    show(*block, s);
    backdrop.resize(backdrop.sizeHint());
    backdrop.show();
    settle();

    // Only ejectable volumes carry the two buttons; the open ones show their details.
    VolumeRow* startup = block->row("/");
    VolumeRow* large = block->row("/media/ARC");
    VolumeRow* editing = block->row("/media/T7 剪輯用");
    EXPECT_EQ(startup->chevron(), nullptr);
    ASSERT_NE(large->chevron(), nullptr);
    EXPECT_TRUE(large->ejectButton()->isVisible());
    EXPECT_EQ(large->expansion(), 0);
    EXPECT_EQ(editing->expansion(), 1);
    EXPECT_EQ(startup->expansion(), 1);
    EXPECT_GT(editing->height(), large->height());
    EXPECT_EQ(large->chevron()->toolTip(), "點一下展開完整資訊");

    // Opening a row moves it to its expanded height.
    expanded.insert("/media/ARC");
    show(*block, s);
    ASSERT_TRUE(waitUntil([&] { return large->expansion() == 1 && large->height() == editing->height(); }));

    // While any eject runs, every eject button is disabled.
    show(*block, s, EjectView{QStringLiteral("/media/ARC"), {}, {}});
    for (VolumeRow* r : block->rows())
        if (r->ejectButton()) {
            EXPECT_FALSE(r->ejectButton()->isEnabled()) << r->model().id.toStdString();
        }
    show(*block, s);
    for (VolumeRow* r : block->rows())
        if (r->ejectButton()) {
            EXPECT_TRUE(r->ejectButton()->isEnabled()) << r->model().id.toStdString();
        }

    // The message comes with its offer, and goes.
    EXPECT_EQ(block->message(), nullptr);
    const EjectQuit offer{QStringLiteral("Kdenlive"), RunningApp{42, "org.kde.kdenlive", "Kdenlive", 1}, s.volumes[1]};
    show(*block, s, EjectView{{}, QStringLiteral("Kdenlive 正在使用 ARC，所以無法退出"), offer});
    ASSERT_NE(block->message(), nullptr);
    EXPECT_EQ(block->message()->text(), "Kdenlive 正在使用 ARC，所以無法退出");
    block->message()->offerButton()->click();
    EXPECT_EQ(asked, offer);
    show(*block, s, EjectView{{}, QStringLiteral("正在結束 Kdenlive，有沒存的檔案它會問你…"), {}});
    EXPECT_FALSE(block->message()->offerButton()->isVisibleTo(block));
    show(*block, s);
    ASSERT_TRUE(waitUntil([&] { return block->message() == nullptr; }));
}

}  // namespace

namespace {




class StoragePanel : public StorageView {
protected:
    void SetUp() override {
        StorageView::SetUp();
        Flyout::shared().hide();
    }
    void TearDown() override {
        Flyout::shared().hide();
        Flyout::shared().hostView = nullptr;
        Flyout::shared().openSpace = nullptr;
        StorageView::TearDown();
    }
};

TEST_F(StoragePanel, ChevronTogglesTheSettingAndARowClickOpensTheSpaceWindow) {
    testsupport::CardPanel p("storage-clicks");
    Flyout& flyout = Flyout::shared();
    ASSERT_NE(p.block, nullptr);
    VolumeRow* row = p.block->row("/media/ARC");
    ASSERT_NE(row, nullptr);

    // The chevron stores the expanded set and opens nothing.
    row->chevron()->click();
    EXPECT_EQ(Defaults(p.rig.suiteName).stringList("expandedDisks"), QStringList{"/media/ARC"});
    settle();
    row->chevron()->click();
    EXPECT_TRUE(Defaults(p.rig.suiteName).stringList("expandedDisks").isEmpty());
    EXPECT_TRUE(p.opened.isEmpty());

    // Hovering the row shows its card; a click on the row hides it and opens the window.
    enter(row);
    EXPECT_EQ(flyout.shownKey(), "disk-/media/ARC");
    click(row, QPointF(3, row->height() - 2));
    EXPECT_EQ(p.opened, QStringList{"/media/ARC"});
    EXPECT_FALSE(flyout.shownKey());
    leave(row);
}

TEST_F(StoragePanel, EjectButtonHoverShowsWhoUsesTheVolume) {
    QWidget host;
    host.resize(300, 300);
    host.show();
    Flyout& flyout = Flyout::shared();
    flyout.hostView = [&]() -> QWidget* { return &host; };
    std::atomic<int> lookups{0};
    std::atomic<bool> held{false};
    EjectUsersModel model([&](const QString& id) {
        ++lookups;
        while (held) std::this_thread::yield();
        Users users;
        if (id == "/media/busy") {
            DiskUsers::User a, b;
            a.pid = 3;
            a.appName = QStringLiteral("rsync");
            b.pid = 4;
            b.appName = QStringLiteral("Kdenlive");
            users = {b, a};
        }
        return users;
    });
    EjectFlow::Fields f;
    f.usersModel = &model;
    f.ejectFrame = [](const QString&) { return QRectF(10, 40, 20, 18); };
    EjectFlow flow(std::move(f));
    VolumeInfo busy;
    busy.id = QStringLiteral("/media/busy");
    busy.name = QStringLiteral("T7 剪輯用");
    VolumeInfo idle;
    idle.id = QStringLiteral("/media/idle");
    idle.name = QStringLiteral("STICK");

    // Entering twice while the lookup runs: one lookup, one card.
    held = true;
    flow.ejectHover(busy, true);
    flow.ejectHover(busy, false);
    flow.ejectHover(busy, true);
    held = false;
    ASSERT_TRUE(waitUntil([&] { return flyout.shownKey().has_value(); }));
    EXPECT_EQ(flyout.shownKey(), "eject-/media/busy");
    EXPECT_EQ(lookups, 1);
    ASSERT_EQ(flyout.hovered().size(), 1u);
    EXPECT_EQ(flyout.hovered()[0].rect, QRectF(10, 40, 20, 18));
    auto* card = dynamic_cast<EjectFlyout*>(flyout.hovered()[0].make());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->model().heading, "Kdenlive、rsync 正在使用 T7 剪輯用");
    delete card;
    flow.ejectHover(busy, false);
    EXPECT_TRUE(flyout.hovered().empty());

    // Nothing uses it: no card. Leaving before the answer: no card.
    flow.ejectHover(idle, true);
    ASSERT_TRUE(waitUntil([&] { return model.users().contains("/media/idle"); }));
    EXPECT_TRUE(flyout.hovered().empty());
    held = true;
    flow.ejectHover(busy, true);
    flow.ejectHover(busy, false);
    held = false;
    ASSERT_TRUE(waitUntil([&] { return !model.running().contains("/media/busy"); }));
    settle();
    EXPECT_TRUE(flyout.hovered().empty());
}

TEST_F(StorageView, EjectCardPictures) {
    DiskUsers::User editor;
    editor.pid = 1;
    editor.appName = QStringLiteral("Kdenlive");
    for (const testsupport::Look look : testsupport::allLooks) {
        L10n::language = look.language;
        EjectFlyout card({editor}, QStringLiteral("T7 剪輯用"));
        EXPECT_EQ(card.sizeHint().width(), 236 + 28);
        const QImage image = testsupport::render(card, look);
        EXPECT_FALSE(testsupport::savePicture(image, "cards", "eject", look).empty());
    }
}

}  // namespace
