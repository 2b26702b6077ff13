// The flyout host over real windows and real timers: hover regions in both
// orders, the delayed hide and what keeps the card up, the load card's clicks
// and range menu (stored through the real settings file), the placement, and
// the card frame's geometry and colours with its pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include "services/history/load_history.h"
#include "core/l10n.h"
#include "kit/fonts.h"
#include "panel/fly_card.h"
#include "panel/flyout.h"
#include "panel/flyout_hover.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/dispatch.h"
#include "tests/support/view_pictures.h"

namespace {

using testsupport::waitUntil;

// A private home for the settings and the load history, set before either is first used.
QTemporaryDir& home() {
    // The directory is made on the first call and removed when the process exits, so every test in
    // this binary shares one settings file and one history. Values stored by one test are still
    // there for the next, which is why the range tests pick a starting range first.
    static QTemporaryDir dir;
    // The initialiser of this static runs once, on the first call, and after `dir` exists, so the
    // three paths are valid. The last argument of setenv replaces a value that is already set,
    // which keeps the user's own settings out of the tests.
    static bool set = [] {
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_HOME", (dir.path() + "/data").toLocal8Bit().constData(), 1);
        setenv("XDG_STATE_HOME", (dir.path() + "/state").toLocal8Bit().constData(), 1);
        return true;
    }();
    (void)set;
    return dir;
}

// Lets main-queue work run until a timer of `seconds` has fired (waited for, not timed).
void letRun(double seconds) {
    // The closure holds a reference to this local, and the wait below keeps it alive until the
    // timer has fired. A failed ASSERT_TRUE returns from this helper only; the calling test goes
    // on with the failure recorded.
    bool fired = false;
    after(seconds, mainQueue(), [&] { fired = true; });
    ASSERT_TRUE(waitUntil([&] { return fired; }));
}

// Sends the event straight to `w` at its centre, without the window system choosing the target,
// and returns once it has been handled. The effects of a press can therefore be checked on the
// next line.
void press(QWidget* w, Qt::MouseButton button, QEvent::Type type = QEvent::MouseButtonPress) {
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    // The last button argument is the set still held after the event: the pressed button on a
    // press, none on a release.
    QMouseEvent e(type, local, w->mapToGlobal(local), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A QPushButton emits clicked on the release that follows a press inside it, so both halves are
// needed.
void click(QWidget* w) {
    press(w, Qt::LeftButton);
    press(w, Qt::LeftButton, QEvent::MouseButtonRelease);
}

// A popover window with a panel view in it, and a host of its own for each test.
struct Stage {
    // The popover is shown before any region is entered, because the flyout presents nothing for a
    // hidden one. Both callbacks capture `this`, so a Stage has to stay where it was built and
    // must not be copied or moved.
    Stage() {
        popover.setGeometry(900, 40, 300, 600);
        view = new QWidget(&popover);
        view->setGeometry(0, 0, 300, 600);
        popover.show();
        flyout.hostView = [this]() -> QWidget* { return view; };
        flyout.onInside = [this](bool in) { insideReports.push_back(in); };
    }
    // The title is the card's only row, so a test can tell from the text which region's content is
    // up. The flyout takes the new card over: it becomes a child of the host window.
    static QWidget* card(const QString& title) {
        auto* card = new FlyCard(236);
        card->addRow(new CardText(title, Palette::ink, false, Fonts::ui(12, Fonts::semibold)));
        return card;
    }
    // Counts the builds in `made`, which lets tests see whether content was made anew or not at
    // all.
    Flyout::Make make(const QString& title) {
        return [this, title] {
            ++made;
            return card(title);
        };
    }
    // Goes to the flyout directly, past FlyoutHover, with one fixed rectangle in panel
    // coordinates. Tests of the row measurement send a real enter event instead.
    void enter(const QString& key) { flyout.enter(key, QRectF(0, 100, 139, 80), make(key)); }
    QStringList hoveredKeys() const {
        QStringList keys;
        for (const Flyout::Region& r : flyout.hovered()) keys << r.key;
        return keys;
    }
    // There is no host until a first card has been shown, hence the null check. An alpha above one
    // half counts as up, so a card near the end of a fade-out does not pass.
    bool up() const { return flyout.host() && flyout.host()->isVisible() && flyout.host()->alpha() > 0.5; }

    // Members are destroyed in reverse order, so `flyout` goes while the popover and its view
    // still exist. The view is a child of the popover and is deleted with it.
    QWidget popover;
    QWidget* view;
    Flyout flyout;
    std::vector<bool> insideReports;
    int made = 0;
};

class FlyoutTest : public ::testing::Test {
protected:
    // home() comes first so that the environment points at the temporary folder before anything
    // opens the settings. Language 0 is the one the literal texts in these tests are written in.
    void SetUp() override {
        home();
        testsupport::guiApp();
        L10n::language = 0;
    }
    // The language is a process-wide value that CardFrame changes. Resetting it here also covers a
    // test that stopped at a failed ASSERT.
    void TearDown() override { L10n::language = 0; }
};

// The newest region still hovered owns the card. For "+A +B +A -A" the list goes A, then A B, then
// B A, then B, so B is shown. After the last leave the list is empty, but the card stays B until
// the delayed hide runs.
TEST_F(FlyoutTest, RegionsFollowTheNewestHoveredRow) {
    // "+K" enters region K, "-K" leaves it; then the card shown, the regions
    // left (oldest first) and whether a hide is pending.
    struct Case {
        const char* name;
        QStringList steps;
        QString shown;
        QStringList hovered;
        bool hidePending;
    };
    const Case cases[] = {
        {"back to the outer region", {"+A", "+B", "-B"}, "A", {"A"}, false},
        {"leave first, then enter", {"+A", "-A", "+B"}, "B", {"B"}, false},
        {"enter first, then leave", {"+A", "+B", "-A"}, "B", {"B"}, false},
        {"leaving the last one", {"+A", "+B", "-A", "-B"}, "B", {}, true},
        {"entering again moves a key to the end", {"+A", "+B", "+A", "-A"}, "B", {"B"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        // The steps run back to back with no wait between them, so a hide scheduled by one leave
        // is still pending when the next step or the checks come.
        for (const QString& step : c.steps) {
            if (step.startsWith('+')) s.enter(step.mid(1));
            else s.flyout.leave(step.mid(1));
        }
        // A missing key reads as an empty string here, so it fails the comparison instead of being
        // dereferenced.
        EXPECT_EQ(s.flyout.shownKey().value_or(QString()), c.shown);
        EXPECT_EQ(s.hoveredKeys(), c.hovered);
        EXPECT_EQ(s.flyout.hidePending(), c.hidePending);
        EXPECT_EQ(s.flyout.host()->card()->parentWidget(), s.flyout.host());
    }
}

TEST_F(FlyoutTest, TheSameKeyAgainIsPresentedWithoutAFade) {
    Stage s;
    s.enter("A");
    // The first fade has to be over: only from a full 1.0 would a restarted fade show up as a
    // lower alpha right after the second enter.
    ASSERT_TRUE(waitUntil([&] { return s.flyout.host()->alpha() == 1.0; }));
    // QPointer turns null when its widget is deleted, so it can be tested afterwards without
    // touching freed memory.
    QPointer<QWidget> first = s.flyout.host()->card();
    s.enter("A");
    EXPECT_EQ(s.flyout.host()->alpha(), 1.0);  // no fade from 0
    EXPECT_EQ(s.made, 2);                      // the content is built anew
    // A widget released with deleteLater goes only when its DeferredDelete event is delivered.
    // Sending these events here makes the deletion checkable without running the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());  // and the previous card deleted
}

TEST_F(FlyoutTest, ADisabledRegionOnlyRemovesItsKey) {
    Stage s;
    auto* row = new QWidget(s.view);
    row->setGeometry(8, 200, 284, 60);
    // The third argument disables the region. Its key is the one entered below, so the enter event
    // has something to remove.
    new FlyoutHover(row, "A", false, s.make("A"), &s.flyout);
    // A is entered last and owns the card. Once the disabled row drops it, B is the newest region
    // left and its card has to come back.
    s.enter("B");
    s.enter("A");
    ASSERT_EQ(s.hoveredKeys(), (QStringList{"B", "A"}));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(row, &enter);
    EXPECT_EQ(s.hoveredKeys(), QStringList{"B"});
    EXPECT_EQ(s.flyout.shownKey(), "B");
}

TEST_F(FlyoutTest, ARegionIsMeasuredInThePanelWhenThePointerEnters) {
    Stage s;
    auto* row = new QWidget(s.view);
    row->setGeometry(8, 200, 284, 60);
    new FlyoutHover(row, "A", true, s.make("A"), &s.flyout);
    // The region was created with the row at y 200. A rectangle taken at that time would fail the
    // check below, which expects 260.
    row->move(8, 260);  // the panel grew above it
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(row, &enter);
    ASSERT_EQ(s.flyout.hovered().size(), 1u);
    EXPECT_EQ(s.flyout.hovered()[0].rect, QRectF(8, 260, 284, 60));
    // A row that goes while hovered takes its region with it.
    delete row;
    EXPECT_TRUE(s.flyout.hovered().empty());
}

TEST_F(FlyoutTest, AWindowThatTakesNoInputHasNoHover) {
    // The benchmark's panel window: some platforms still send it an Enter.
    Stage s;
    // Changing a window flag also hides the window in Qt. The flyout records a key even for a
    // hidden popover when entered directly, so the empty list below shows that the hover region
    // itself ignored the event.
    s.popover.setWindowFlag(Qt::WindowTransparentForInput);
    auto* row = new QWidget(s.view);
    row->setGeometry(8, 200, 284, 60);
    new FlyoutHover(row, "A", true, s.make("A"), &s.flyout);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(s.flyout.hovered().empty());
    EXPECT_EQ(s.made, 0);
}

TEST_F(FlyoutTest, Placement) {
    struct Case {
        const char* name;
        QRect anchor;
        // The row's top is relative to the panel, while the anchor and the visible area are in
        // screen coordinates.
        qreal rowTop;
        QSize size;
        QRect visible;
        QRect expected;
    };
    const QRect screen(0, 28, 1920, 1052);
    // On the left, x is 1000 - 264 + 6 = 742 and y is 32 + 100 - 14 = 118. With the popover at 10
    // the left side would start at -248, so the card goes to 10 + 300 - 6 = 304. A low row gives
    // 30 + 600 - 14 = 616, pulled up to 700 - 150 = 550. For a card of 800 the bottom limit wins
    // over the top one: 700 - 800 = -100.
    const Case cases[] = {
        {"left of the popover, overlapping by 6", {1000, 32, 300, 600}, 100, {264, 150}, screen, {742, 118, 264, 150}},
        {"popover at the left edge: on its right", {10, 32, 300, 600}, 100, {264, 150}, screen, {304, 118, 264, 150}},
        {"kept below the visible top", {1000, 32, 300, 600}, 0, {264, 150}, screen, {742, 28, 264, 150}},
        {"low row on a short screen", {900, 30, 300, 650}, 600, {264, 150}, {0, 0, 1280, 700}, {642, 550, 264, 150}},
        {"taller than the screen", {900, 30, 300, 650}, 100, {264, 800}, {0, 0, 1280, 700}, {642, -100, 264, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(flyoutPlacement(c.anchor, QRectF(8, c.rowTop, 139, 80), c.size.width(), c.size.height(), c.visible),
                  c.expected);
    }
}

TEST_F(FlyoutTest, TheCardGoesAfterTheLeaveUnlessThePointerReachesIt) {
    {
        Stage s;
        s.enter("A");
        s.flyout.leave("A");
        // The leave only schedules the hide, so the window and its key are both still there
        // straight after it. The key is cleared once the card has gone.
        EXPECT_TRUE(s.flyout.host()->isVisible());
        EXPECT_EQ(s.flyout.shownKey(), "A");
        ASSERT_TRUE(waitUntil([&] { return !s.flyout.host()->isVisible(); }));
        EXPECT_FALSE(s.flyout.shownKey());
    }
    {
        Stage s;
        s.enter("A");
        s.flyout.leave("A");
        // This arrives before the event loop has run again, so it cancels the hide while it is
        // still pending.
        s.flyout.cardHover(true);
        EXPECT_FALSE(s.flyout.hidePending());
        // Longer than the delay and the fade-out together: a hide that had not been cancelled
        // would be complete by now.
        letRun(Flyout::hideDelay + Flyout::fadeOutMs / 1000.0 + 0.1);
        EXPECT_TRUE(s.up());
        EXPECT_EQ(s.flyout.shownKey(), "A");
        // Entering and leaving a region reports nothing through onInside; the one report comes
        // from the pointer reaching the card.
        EXPECT_EQ(s.insideReports, std::vector<bool>{true});
        // Leaving the card starts the delayed hide again.
        s.flyout.cardHover(false);
        ASSERT_TRUE(waitUntil([&] { return !s.flyout.host()->isVisible(); }));
    }
}

TEST_F(FlyoutTest, ClosingThePopoverHidesTheCardEvenWithThePointerInside) {
    Stage s;
    s.enter("A");
    s.flyout.cardHover(true);
    // Closing overrides the pointer being inside, which would otherwise keep the card up, and
    // reports it as outside. The window is still visible on the next line because it fades out
    // first.
    s.flyout.popoverClosed();
    EXPECT_TRUE(s.flyout.host()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !s.flyout.host()->isVisible(); }));
    EXPECT_FALSE(s.flyout.inside());
    EXPECT_EQ(s.insideReports, (std::vector<bool>{true, false}));
}

TEST_F(FlyoutTest, EnteringDuringTheFadeOutKeepsTheCard) {
    Stage s;
    s.enter("A");
    ASSERT_TRUE(waitUntil([&] { return s.flyout.host()->alpha() == 1.0; }));
    s.flyout.hide();
    // Waits until the fade-out has really begun, so the next enter has to reverse a running fade
    // and not merely cancel one that has not started.
    ASSERT_TRUE(waitUntil([&] { return s.flyout.host()->alpha() < 1.0; }));
    s.enter("A");
    // Covers both fades, so a leftover end of the fade-out would have hidden the window before the
    // checks.
    letRun(Flyout::fadeOutMs / 1000.0 + Flyout::fadeInMs / 1000.0 + 0.1);
    EXPECT_TRUE(s.flyout.host()->isVisible());
    EXPECT_EQ(s.flyout.host()->alpha(), 1.0);
    EXPECT_EQ(s.flyout.shownKey(), "A");
}

TEST_F(FlyoutTest, NothingShowsWhileThePopoverIsClosed) {
    Stage s;
    s.enter("A");
    // Hides the window without calling popoverClosed, so the card of A is not told to go. B is
    // recorded as hovered but gets no presentation, and the text check confirms that A's content
    // is still the one up.
    s.popover.hide();
    s.enter("B");
    EXPECT_EQ(s.flyout.shownKey(), "A");
    EXPECT_EQ(s.hoveredKeys(), (QStringList{"A", "B"}));
    EXPECT_EQ(static_cast<CardText*>(s.flyout.host()->card()->findChild<CardText*>())->text(), "A");

    // Here the popover is hidden before any card was shown, so not even the host window is
    // created.
    Stage closed;
    closed.popover.hide();
    closed.enter("A");
    EXPECT_FALSE(closed.flyout.shownKey());
    EXPECT_EQ(closed.flyout.host(), nullptr);
}

TEST_F(FlyoutTest, LeftClicksOnALoadCardStepTheRange) {
    Stage s;
    // The range belongs to the process-wide history, so the starting point is set explicitly and
    // does not depend on the tests run before.
    RangeTarget::pick(0);
    s.enter("load-cpu");
    QWidget* inner = s.flyout.host()->card()->findChild<CardText*>();
    ASSERT_NE(inner, nullptr);
    // Four presses go through the ranges and wrap from 3 back to 0. The press lands on the text
    // inside the card, so a child widget must not swallow it.
    for (int expected : {1, 2, 3, 0}) {
        press(inner, Qt::LeftButton);
        EXPECT_EQ(int(LoadHistory::shared().range()), expected);
        // A new Defaults object for each step reads what was stored, not a value kept by the code
        // that handled the press.
        Defaults stored(QString::fromLatin1(Defaults::standardSuite));
        EXPECT_EQ(stored.integer("loadRange"), expected);
    }
}

TEST_F(FlyoutTest, OtherCardsGetTheirOwnClicks) {
    Stage s;
    RangeTarget::pick(2);
    int clicks = 0;
    // A key outside the load cards: the button has to receive the press itself, and the range must
    // stay at 2.
    s.flyout.enter("battery", QRectF(0, 100, 284, 80), [&] {
        auto* card = new FlyCard(236);
        auto* button = new QPushButton("OK");
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        card->addRow(button);
        return card;
    });
    auto* button = s.flyout.host()->card()->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    click(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(int(LoadHistory::shared().range()), 2);
    // A right press never reaches the card and opens nothing on it.
    press(button, Qt::RightButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(FlyoutTest, TheRangeMenu) {
    Stage s;
    RangeTarget::pick(1);
    s.enter("load-gpu");
    // Made without a parent, so the menu belongs to this test and the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(s.flyout.makeRangeMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 4);
    const char* titles[] = {"最近 1 小時", "最近 6 小時", "最近 24 小時", "最近 7 天"};
    for (int tag = 0; tag < 4; ++tag) {
        QAction* a = menu->actions()[tag];
        // The item's data is the range value itself, 0 to 3, and the trigger below finds "7 days"
        // by it.
        EXPECT_EQ(a->data().toInt(), tag);
        EXPECT_EQ(a->text(), QString::fromUtf8(titles[tag]));
        EXPECT_TRUE(a->isCheckable());
        EXPECT_EQ(a->isChecked(), tag == 1);
    }
    // 7 is outside the four ranges and is ignored, so the range stays at 1.
    RangeTarget::pick(7);
    EXPECT_EQ(int(LoadHistory::shared().range()), 1);

    // A right press opens it at the pointer; picking 7 days stores it, and with
    // the pointer outside the card afterwards the hide is scheduled.
    QTimer::singleShot(0, [] {
        // This runs inside the open menu's own event loop, because the press further down does not
        // return until the menu closes. The timer therefore has to be queued before that press.
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr);
        for (QAction* a : open->actions())
            if (a->data().toInt() == 3) a->trigger();
        // Ends the menu's loop, without which the press would never return.
        open->close();
    });
    QCursor::setPos(0, 0);
    press(s.flyout.host()->card(), Qt::RightButton);
    EXPECT_EQ(int(LoadHistory::shared().range()), 3);
    EXPECT_EQ(Defaults(QString::fromLatin1(Defaults::standardSuite)).integer("loadRange"), 3);
    EXPECT_FALSE(s.flyout.inside());
    EXPECT_TRUE(s.flyout.hidePending());
    // The position is checked when the menu closes, and that check reports the pointer as outside
    // although no earlier report had said it was inside.
    EXPECT_EQ(s.insideReports, std::vector<bool>{false});
}

// The texts are looked up while the card is built, so the language has to be set before the call.
// The caller owns the card. The third KV line is made too long for the card on purpose.
FlyCard* sampleCard() {
    auto* card = new FlyCard(236);
    card->addRow(new CardText(L10n::text("電池健康度"), Palette::ink, false, Fonts::ui(12, Fonts::semibold)));
    card->addRow(new KV(L10n::text("最大容量"), QStringLiteral("91%・") + L10n::format(L10n::text("循環次數"), 212)));
    card->addRow(new KV(L10n::text("充電器"), QStringLiteral("65 W・") + L10n::text("充電中")));
    card->addRow(new KV(QStringLiteral("ID"), QStringLiteral("/media/一個名字非常非常長的外接硬碟/Projects/2026/剪輯")));
    card->addRow(new CardText(L10n::text("瓦數說明"), Palette::ink2, true, Fonts::ui(10.5)));
    return card;
}

TEST_F(FlyoutTest, CardFrame) {
    for (const testsupport::Look look : testsupport::allLooks) {
        SCOPED_TRACE(testsupport::languageName(look.language));
        L10n::language = look.language;
        std::unique_ptr<FlyCard> card(sampleCard());
        // The content width of 236 plus 28 for the frame around it.
        EXPECT_EQ(card->sizeHint().width(), 264);
        const QImage img = testsupport::render(*card, look);
        EXPECT_EQ(img.width(), 264);
        // This pixel lies in the margin outside the card's rounded frame and has to stay fully
        // transparent.
        EXPECT_EQ(img.pixelColor(1, 1).alpha(), 0);
        EXPECT_TRUE(testsupport::probe(img, {16, 34}, Palette::bg, look.scheme));
        EXPECT_FALSE(testsupport::savePicture(img, "cards", "flycard", look).empty());

        // The long value is cut at its end; its key keeps the leading edge.
        const QList<KV*> lines = card->findChildren<KV*>();
        ASSERT_EQ(lines.size(), 3);
        const KV* longLine = lines[2];
        // The layout holds the text as drawn, which may be cut, while value() keeps the whole
        // string. The 0.01 in the checks below allows for floating-point rounding.
        const KVLayout l = longLine->layout();
        EXPECT_TRUE(l.shownValue.endsWith(QChar(0x2026))) << l.shownValue.toStdString();
        EXPECT_GE(l.value.left() - l.key.right(), KV::minGap - 0.01);
        EXPECT_LE(l.value.right(), longLine->width() + 0.01);
        // Mapped to the card, so the key is checked against the card's own left edge and not the
        // line's.
        EXPECT_EQ(longLine->mapTo(card.get(), QPoint(0, 0)).x() + l.key.left(), 25);
        EXPECT_EQ(lines[1]->layout().shownValue, lines[1]->value());  // a short one stays whole
    }
}

}  // namespace
