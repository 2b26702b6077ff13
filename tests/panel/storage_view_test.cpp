// The storage block over sample volumes: rows that come and go, expansion,
// the eject buttons while an eject runs, the message and its offer, and the
// pictures of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include "core/l10n.h"
#include "kit/block.h"
#include "kit/buttons.h"
#include "kit/fade_blur.h"
#include "panel/eject_flyout.h"
#include "panel/eject_users_model.h"
#include "panel/flyout.h"
#include "panel/panel_view.h"
#include "platform/runtime/defaults.h"
#include "panel/storage_block.h"
#include "tests/panel/storage_samples.h"
#include "tests/support/animation_clock.h"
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
    VolumeRow* editing = block->row("/media/T7 剪輯用");
    ASSERT_TRUE(editing);
    const int editingY = editing->y();
    volumes.erase(volumes.begin() + 2);
    show(*block, snapshotOf(volumes));
    {
        // While it slides out it stays where it was, between its old neighbours.
        const QList<VolumeRow*> during = block->rows();
        ASSERT_EQ(during.size(), 4);
        EXPECT_EQ(during[0], startup);
        EXPECT_EQ(during[2], editing);
        EXPECT_EQ(during[3], card);
        EXPECT_EQ(editing->y(), editingY);
    }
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

// A block nobody sees drops the rows of volumes that went at once, whichever
// and however many go together.
TEST_F(StorageView, AHiddenBlockDropsEveryRowThatWent) {
    const std::vector<VolumeInfo> all = fourVolumes();
    const std::vector<std::vector<size_t>> remaining{{0, 2, 3}, {1, 2, 3}, {0, 1, 2}, {3}, {0}, {1, 3}, {}};
    for (const std::vector<size_t>& keep : remaining) {
        StorageBlock block(actions);
        show(block, snapshotOf(all));
        ASSERT_EQ(block.rows().size(), 4);
        std::vector<VolumeInfo> left;
        QStringList wanted;
        for (size_t i : keep) {
            left.push_back(all[i]);
            wanted << all[i].id;
        }
        show(block, snapshotOf(left));
        QStringList ids;
        for (VolumeRow* r : block.rows()) ids << r->model().id;
        EXPECT_EQ(ids.join(' ').toStdString(), wanted.join(' ').toStdString());
        settle();  // the dropped rows are deleted
    }
}

// The row's layout follows its name, its width and its expansion.
TEST_F(StorageView, TheRowsLayoutFollowsNameWidthAndExpansion) {
    VolumeInfo v = testsupport::cameraCard();
    const auto model = [&] { return volumeRowModel(v, expanded, std::nullopt); };
    VolumeRow row(actions);
    row.setModel(model(), v, {});
    row.resize(200, row.fullHeight());
    row.show();
    const int chevronX = row.chevron()->x(), ejectX = row.ejectButton()->x(), collapsed = row.fullHeight();

    v.name = QStringLiteral("EOS 5D");
    row.setModel(model(), v, {});
    EXPECT_LT(row.chevron()->x(), chevronX);
    row.resize(260, row.height());
    EXPECT_EQ(row.ejectButton()->x(), ejectX + 60);
    expanded.insert(v.id);
    row.setModel(model(), v, {});
    ASSERT_TRUE(waitUntil([&] { return row.expansion() == 1; }));
    EXPECT_GT(row.fullHeight(), collapsed);
    EXPECT_EQ(row.sizeHint().height(), row.fullHeight());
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
    const int collapsedHeight = large->height();
    ASSERT_TRUE(waitUntil([&] { return large->expansion() == 1 && large->height() == large->fullHeight(); }));
    EXPECT_GT(large->height(), collapsedHeight);
    // Its rates do not fit beside its used text and take a line of their own.
    EXPECT_GT(large->height(), editing->height());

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

// The programs holding a volume are joined as each language joins a list.
TEST(EjectCardModel, UsersJoinedAsTheLanguageJoinsAList) {
    const std::vector<DiskUsers::User> users{{1, QStringLiteral("XClock"), std::nullopt},
                                             {2, QStringLiteral("sleep"), std::nullopt}};
    const struct {
        int language;
        const char* heading;
    } cases[] = {
        {0, "XClock、sleep 正在使用 PELCARD"},
        {1, "XClock, sleep is using PELCARD"},
        {3, "XClock、sleep が PELCARD を使用中"},
        {4, "XClock, sleep está usando PELCARD"},
    };
    for (const auto& c : cases) {
        L10n::language = c.language;
        EXPECT_EQ(ejectCardModel(users, QStringLiteral("PELCARD")).heading, QString::fromUtf8(c.heading)) << c.language;
    }
    L10n::language = 0;
}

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

namespace {

constexpr int rowWidth = PanelView::columnWidth - 2 * Block::padding;

// A busy editing drive opened: its used text and its rates share the first details line when both fit.
VolumeInfo busyDrive(uint64_t total, uint64_t free, double read, double write) {
    VolumeInfo v;
    v.id = QStringLiteral("/media/T7 剪輯用");
    v.name = QStringLiteral("T7 剪輯用");
    v.total = total;
    v.free = free;
    v.ejectable = true;
    v.readBps = read;
    v.writeBps = write;
    return v;
}

// The used text and the rates (or the error count) never overlap, in any
// language: beside each other with room between, or the rates on a line of
// their own inside the row.
TEST_F(StorageView, TheUsedTextAndTheRatesNeverOverlap) {
    struct Case {
        const char* what;
        VolumeInfo volume;
    };
    VolumeInfo errors = busyDrive(2'000'000'000'000, 1'000'000'000, 0, 0);
    errors.ioErrors = 12'345;
    VolumeInfo purgeable = busyDrive(2'000'000'000'000, 347'000'000'000, 1'870'000'000, 912'000'000);
    purgeable.purgeable = 12'000'000'000;
    const Case cases[] = {
        {"small, GB/s", busyDrive(2'200'000'000, 1'853'000'000, 1'870'000'000, 1'240'000'000)},
        {"2 TB, MB/s", busyDrive(2'000'000'000'000, 347'000'000'000, 187'400'000, 912'300'000)},
        {"2 TB, GB/s", busyDrive(2'000'000'000'000, 347'000'000'000, 1'870'000'000, 1'240'000'000)},
        {"idle", busyDrive(128'000'000'000, 38'400'000'000, 0, 0)},
        {"errors", errors},
        {"purgeable", purgeable},
    };
    int below = 0, beside = 0;
    for (int language = 0; language < 6; ++language) {
        L10n::language = language;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " language " + std::to_string(language));
            VolumeRow row(actions);
            row.setModel(volumeRowModel(c.volume, expanded, std::nullopt), c.volume, {});
            row.resize(rowWidth, 1);  // the height follows the width
            row.resize(rowWidth, row.fullHeight());
            ASSERT_EQ(row.expansion(), 1);
            const QRectF used = row.usedTextRect(), detail = row.detailTextRect();
            ASSERT_FALSE(detail.isEmpty());
            EXPECT_FALSE(used.intersects(detail));
            EXPECT_LE(detail.right(), rowWidth + 0.01);
            EXPECT_GE(detail.left(), -0.01);
            EXPECT_LE(detail.bottom(), row.fullHeight() + 0.01);
            if (detail.top() == used.top()) {
                EXPECT_GE(detail.left() - used.right(), 8 - 0.01);
                ++beside;
            } else {
                EXPECT_GE(detail.top(), used.bottom() - 0.01);
                ++below;
            }
        }
    }
    EXPECT_GT(below, 0);
    EXPECT_GT(beside, 0);

    // The rates that collided drawn from the row's own pixels: the second
    // line holds ink where they went, and the first is clear right of the used text.
    L10n::language = 1;
    const VolumeInfo v = cases[2].volume;
    VolumeRow row(actions);
    row.setModel(volumeRowModel(v, expanded, std::nullopt), v, {});
    row.resize(rowWidth, 1);  // the height follows the width
    row.resize(rowWidth, row.fullHeight());
    ASSERT_GT(row.detailTextRect().top(), row.usedTextRect().top());
    const QImage image = testsupport::render(row, {Palette::Scheme::light, testsupport::en});
    ASSERT_EQ(image.height(), row.fullHeight());
    const auto inked = [&](const QRectF& r) {
        for (int y = int(r.top()); y < int(r.bottom()); ++y)
            for (int x = int(r.left()); x < int(r.right()); ++x)
                if (image.pixelColor(x, y).alpha() > 0) return true;
        return false;
    };
    EXPECT_TRUE(inked(row.detailTextRect()));
    const QRectF used = row.usedTextRect();
    EXPECT_FALSE(inked(QRectF(used.right() + 2, used.top(), rowWidth - used.right() - 2, used.height())));
}

// A collapsed busy row whose header has no room for its rates names them in its help text.
TEST_F(StorageView, ACollapsedBusyRowWithoutRoomNamesItsRatesInItsHelp) {
    struct Case {
        const char* name;
        double read, write;
        bool roomy;
    };
    const Case cases[] = {
        {"T7", 1'200'000, 0, true},
        {"一個名字非常非常長的外接硬碟 Archive 2026", 1'870'000'000, 1'240'000'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeInfo v = busyDrive(2'000'000'000'000, 347'000'000'000, c.read, c.write);
        v.id = QStringLiteral("/media/long");
        v.name = QString::fromUtf8(c.name);
        const VolumeRowModel m = volumeRowModel(v, expanded, std::nullopt);
        ASSERT_TRUE(m.rates.has_value());
        VolumeRow row(actions);
        row.setModel(m, v, {});
        row.resize(rowWidth, 1);  // the height follows the width
        row.resize(rowWidth, row.fullHeight());
        row.show();
        EXPECT_EQ(row.headerShowsRates(), c.roomy);
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), row.mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(&row, &help);
        EXPECT_EQ(QToolTip::text().contains(*m.rates), !c.roomy) << QToolTip::text().toStdString();
        EXPECT_TRUE(QToolTip::text().startsWith(m.help));
        QToolTip::hideText();
    }
}

// Rows stand the block's stack spacing apart, and the message as far below them.
TEST_F(StorageView, RowsAndTheMessageStandSixApart) {
    auto* block = new StorageBlock(actions);
    Backdrop backdrop(block);
    const Snapshot s = snapshotOf(fourVolumes());
    show(*block, s, EjectView{{}, QStringLiteral("STICK 無法退出"), {}});
    backdrop.resize(backdrop.sizeHint());
    backdrop.show();
    settle();
    const QList<VolumeRow*> rows = block->rows();
    ASSERT_EQ(rows.size(), 4);
    for (qsizetype i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i]->y() - (rows[i - 1]->geometry().bottom() + 1), 6);
    ASSERT_NE(block->message(), nullptr);
    EXPECT_EQ(block->message()->y() - (rows.back()->geometry().bottom() + 1), 6);
}

// A message that comes while the last one still fades out turns the fade back:
// the new refusal shows in full with its offer; a later success clears it; and
// a click where the offer stood then reaches nothing. Each case replaces the
// message at another moment of the 0.18-s fade-out.
TEST_F(StorageView, AMessageReplacedWhileFadingOutShowsAndLaterClears) {
    testsupport::AnimationClock clock;
    for (const int replacedAfterMs : {0, 16, 90, 160, 176}) {
        SCOPED_TRACE(replacedAfterMs);
        std::vector<QString> asked;
        actions.quitAndEject = [&](const EjectQuit& o) { asked.push_back(o.appName); };
        auto* block = new StorageBlock(actions);
        Backdrop backdrop(block);
        const Snapshot s = snapshotOf(fourVolumes());
        const auto refusal = [&](const char* app) {
            const QString name = QString::fromUtf8(app);
            return EjectView{{}, L10n::format(L10n::text("退出失敗使用中"), name, QStringLiteral("ARC")),
                             EjectQuit{name, RunningApp{42, "org.example.app", name, 1}, s.volumes[1]}};
        };
        const auto relayout = [&] {
            settle();
            backdrop.resize(backdrop.sizeHint());
            settle();
        };
        show(*block, s, refusal("Kdenlive"));
        backdrop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
        clock.step(400);
        relayout();
        ASSERT_NE(block->message(), nullptr);
        EXPECT_EQ(block->message()->graphicsEffect(), nullptr) << "at rest, in full";

        // The refusal goes (a later eject began) and a new one comes during the fade.
        show(*block, s);
        clock.step(replacedAfterMs);
        ASSERT_NE(block->message(), nullptr);
        show(*block, s, refusal("Blender"));
        clock.step(400);
        relayout();
        EjectMessage* message = block->message();
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), QStringLiteral("Blender 正在使用 ARC，所以無法退出"));
        EXPECT_EQ(message->offerButton()->text(), QStringLiteral("結束 Blender 並退出"));
        EXPECT_EQ(message->graphicsEffect(), nullptr) << "shown in full again";
        EXPECT_FALSE(message->testAttribute(Qt::WA_TransparentForMouseEvents));
        const QImage shown = backdrop.grab().toImage();
        const QPoint chip = message->offerButton()->mapTo(&backdrop, message->offerButton()->rect().center());
        EXPECT_NE(shown.pixelColor(chip), Palette::color(Palette::bg, &backdrop)) << "the offer is drawn";
        if (replacedAfterMs == 90) {
            // The same state in each look: the texts made again in its language.
            for (const testsupport::Look look : testsupport::allLooks) {
                L10n::language = look.language;
                show(*block, s, refusal("Blender"));
                clock.step(400);
                relayout();
                EXPECT_FALSE(testsupport::savePicture(testsupport::render(backdrop, look), "panel",
                                                      "storage-refusal-replaced", look)
                                 .empty());
            }
            L10n::language = 0;
            show(*block, s, refusal("Blender"));
            clock.step(400);
            relayout();
        }
        QTest::mouseClick(backdrop.windowHandle(), Qt::LeftButton, {}, chip);
        EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Blender")});

        // A success clears it; the gap closes and the place of the offer, still
        // inside the window, takes no click.
        const int withMessage = block->sizeHint().height();
        show(*block, s);
        clock.step(400);
        settle();
        EXPECT_EQ(block->message(), nullptr);
        ASSERT_TRUE(backdrop.rect().contains(chip));
        EXPECT_LT(block->sizeHint().height(), withMessage);
        QTest::mouseClick(backdrop.windowHandle(), Qt::LeftButton, {}, chip);
        EXPECT_EQ(asked.size(), 1u);

        // And the next refusal shows again.
        show(*block, s, refusal("Kdenlive"));
        clock.step(400);
        relayout();
        ASSERT_NE(block->message(), nullptr);
        EXPECT_EQ(block->message()->graphicsEffect(), nullptr);
    }
}

// Pictures of a busy 2-TB drive opened, whose rates would have run into its used text.
TEST_F(StorageView, BusyLargeDrivePictures) {
    const std::vector<VolumeInfo> volumes{testsupport::startupVolume(),
                                          busyDrive(2'000'000'000'000, 347'000'000'000, 1'870'000'000, 912'300'000)};
    for (const testsupport::Look look : testsupport::allLooks) {
        L10n::language = look.language;
        auto* block = new StorageBlock(actions);
        show(*block, snapshotOf(volumes));
        Backdrop backdrop(block);
        backdrop.show();
        for (int i = 0; i < 2; ++i) {
            settle();
            backdrop.resize(backdrop.sizeHint());
        }
        VolumeRow* row = block->row("/media/T7 剪輯用");
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->usedTextRect().intersects(row->detailTextRect()));
        const QImage image = testsupport::render(backdrop, look);
        EXPECT_FALSE(testsupport::savePicture(image, "panel", "storage-busy-2tb", look).empty());
    }
}

}  // namespace
