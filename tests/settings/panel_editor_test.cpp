// The panel editor board on screen: a real drag with the pointer, the hide
// button, the cursors, and the pictures of the panel page around the board.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/l10n.h"
#include "core/prefs.h"
#include "kit/palette.h"
#include "kit/tween.h"
#include "settings/hidden_chip.h"
#include "settings/page_column.h"
#include "settings/panel_editor.h"
#include "settings/settings_model.h"
#include "settings/settings_pages.h"
#include "tests/settings/settings_env.h"
#include "tests/support/text_fit.h"
#include "tests/support/view_pictures.h"

namespace {

using P = PanelItem;
using settingstest::Store;

QPoint boardPoint(QPointF areaPos) { return PanelEditor::toBoard(areaPos).toPoint(); }

TEST(PanelEditor, DragWithThePointerStoresTheNewOrder) {
    Store store;
    PanelEditor editor(*store.prefs, 272, 36, 5);
    editor.show();
    ASSERT_EQ(editor.size(), QSize(284, 253));
    const QPointF from = editor.frames().rect(P::cpu).center();
    const QPointF to = editor.frames().rect(P::temp).center();

    QTest::mouseMove(&editor, boardPoint(from));
    EXPECT_EQ(editor.cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(&editor, Qt::LeftButton, {}, boardPoint(from));
    // Under the 4-pt threshold nothing is dragged.
    QTest::mouseMove(&editor, boardPoint(from + QPointF(2, 2)));
    EXPECT_FALSE(editor.model().dragging());
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(&editor, boardPoint(from + (to - from) * step / 8.0));
    ASSERT_TRUE(editor.model().dragging());
    EXPECT_EQ(editor.cursor().shape(), Qt::ClosedHandCursor);
    // The dragged tile keeps the grabbed point under the pointer.
    EXPECT_NEAR(editor.model().dragCenter().x(), to.x(), 1);
    EXPECT_NEAR(editor.model().dragCenter().y(), to.y(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return editor.model().order().indexOf(P::cpu) == 2; }));
    EXPECT_EQ(store.prefs->panelOrder().first(), P::cpu) << "nothing is stored before the release";
    QTest::mouseRelease(&editor, Qt::LeftButton, {}, boardPoint(to));

    EXPECT_FALSE(editor.model().dragging());
    EXPECT_EQ(editor.cursor().shape(), Qt::OpenHandCursor);
    const QStringList expected{"gpu", "temp", "cpu", "mem", "disk", "net", "fan", "battery"};
    EXPECT_EQ(store.reread()->stringList("panelOrder"), expected);
    // Leaving the board brings the arrow back.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&editor, &leave);
    EXPECT_EQ(editor.cursor().shape(), Qt::ArrowCursor);
}

// The lift of a released tile springs back past 0; every frame of that is
// painted, and none may make Qt complain about a colour.
TEST(PanelEditor, ReleasedDragPaintsEveryFrameWithoutWarnings) {
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            // The offscreen platform's notes on window hints are not ours.
            if (!m.startsWith(QLatin1String("This plugin does not support"))) warnings << m;
        });
    Store store;
    PanelEditor editor(*store.prefs, 272, 36, 5);
    editor.show();
    QImage frame(editor.size(), QImage::Format_ARGB32_Premultiplied);
    int frames = 0;
    for (Tween* t : editor.findChildren<Tween*>())
        QObject::connect(t, &Tween::valueChanged, &editor, [&] {
            editor.render(&frame);
            ++frames;
        });
    const QPointF from = editor.frames().rect(P::cpu).center();
    const QPointF to = editor.frames().rect(P::temp).center();
    QTest::mousePress(&editor, Qt::LeftButton, {}, boardPoint(from));
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(&editor, boardPoint(from + (to - from) * step / 8.0));
    ASSERT_TRUE(editor.model().dragging());
    ASSERT_TRUE(testsupport::waitUntil([&] { return editor.model().order().indexOf(P::cpu) == 2; }));
    QTest::mouseRelease(&editor, Qt::LeftButton, {}, boardPoint(to));
    const auto moving = [&] {
        for (Tween* t : editor.findChildren<Tween*>())
            if (t->running()) return true;
        return false;
    };
    EXPECT_TRUE(testsupport::waitUntil([&] { return !moving(); }));
    qInstallMessageHandler(previous);
    EXPECT_GT(frames, 10);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.size() << " warnings, first: " << warnings.value(0).toStdString();
}

TEST(PanelEditor, HideButtonHidesTheItemAndEmptyBoardKeepsATileRow) {
    Store store;
    PanelEditor editor(*store.prefs, 272, 36, 5);
    const QRectF temp = editor.frames().rect(P::temp);
    const QPoint hide = boardPoint(QPointF(temp.right() - 9 - 8, temp.center().y()));
    QTest::mouseClick(&editor, Qt::LeftButton, {}, hide);
    EXPECT_FALSE(store.prefs->isVisible(P::temp));
    EXPECT_EQ(store.prefs->panelOrder()[2], P::temp) << "hiding keeps the item's place";
    EXPECT_FALSE(editor.model().visibleOrder().contains(P::temp));
    EXPECT_FALSE(editor.tileRect(P::temp));
    EXPECT_EQ(editor.height(), 12 + 200);

    QSet<QString> all;
    for (P item : PanelItems::allCases()) all << PanelItems::rawValue(item);
    store.prefs->setPanelHidden(all);
    EXPECT_EQ(editor.size(), QSize(284, 12 + 36));
    store.prefs->setVisible(P::mem, true);
    EXPECT_TRUE(editor.tileRect(P::mem));
}

TEST(PanelEditor, BoardAndTilesInTheirColours) {
    Store store;
    PanelEditor editor(*store.prefs, 272, 36, 5);
    for (const auto scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        const QImage image = testsupport::render(editor, {scheme, testsupport::en});
        EXPECT_EQ(image.size(), QSize(284, 253));
        // Padding 6: the board's fill, then the temp tile's card fill inside its outline.
        EXPECT_TRUE(testsupport::probe(image, {3, 60}, Palette::bg, scheme));
        EXPECT_TRUE(testsupport::probe(image, boardPoint({50, 41 + 3}), Palette::card, scheme,
                                       Palette::color(Palette::bg, scheme)));
        // The gap between two rows shows the board.
        EXPECT_TRUE(testsupport::probe(image, boardPoint({136, 38.5}), Palette::bg, scheme));
    }
}

// The panel page in one look: built in the look's language as a switch of Prefs
// leaves it, `act` done on its board, then drawn and saved. Its texts fit, and the
// hidden items' chips all show, inside the page and none over another.
void checkPage(const testsupport::Look look, const char* name, const std::function<void(Prefs&)>& setUp,
               const std::function<void(PanelEditor&)>& act = {}) {
    SCOPED_TRACE(std::string(name) + " " + testsupport::languageName(look.language));
    Store store;
    setUp(*store.prefs);
    store.prefs->setLanguage(look.language);
    std::unique_ptr<PageColumn> page(makePanelPage(*store.prefs));
    page->resize(320, page->heightForWidth(320));
    auto* editor = page->findChild<PanelEditor*>("editor");
    ASSERT_NE(editor, nullptr);
    if (act) act(*editor);
    // On the settings window's card, as the page is shown.
    const QImage drawn = testsupport::render(*page, look);
    QImage picture(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Palette::color(Palette::card, look.scheme));
    QPainter(&picture).drawImage(0, 0, drawn);
    EXPECT_FALSE(testsupport::savePicture(picture, "settings", name, look).empty());
    const QStringList failures =
        testsupport::fitFailures(name, testsupport::languageName(look.language), testsupport::drawnTexts(*page));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();

    QList<QRect> chips;
    // HiddenChip has no meta-object of its own: findChildren would take every press button.
    for (const QWidget* w : page->findChildren<QWidget*>())
        if (dynamic_cast<const HiddenChip*>(w) && w->isVisibleTo(page.get()))
            chips << QRect(w->mapTo(page.get(), QPoint(0, 0)), w->size());
    EXPECT_EQ(chips.size(), hiddenItems(store.prefs->panelOrder(), store.prefs->panelHidden()).size());
    for (qsizetype i = 0; i < chips.size(); ++i) {
        EXPECT_TRUE(page->rect().contains(chips[i])) << "chip " << i << " leaves the page";
        EXPECT_GE(chips[i].width(), chips[i].height()) << "chip " << i;
        for (qsizetype j = i + 1; j < chips.size(); ++j)
            EXPECT_FALSE(chips[i].intersects(chips[j])) << "chips " << i << " and " << j << " overlap";
    }
    if (act) QTest::mouseRelease(editor, Qt::LeftButton);
    L10n::language = 0;
}

TEST(PanelEditor, Pictures) {
    std::vector<testsupport::Look> looks(testsupport::allLooks.begin(), testsupport::allLooks.end());
    looks.insert(looks.end(), testsupport::longLooks.begin(), testsupport::longLooks.end());
    for (const testsupport::Look look : looks) {
        checkPage(look, "editor", [](Prefs& prefs) {
            prefs.setVisible(P::gpu, false);
            prefs.setVisible(P::battery, false);
        });
        // A tile held over another one's place: the others have moved aside.
        checkPage(look, "editor-dragging", [](Prefs&) {}, [](PanelEditor& editor) {
            const QPointF from = editor.frames().rect(P::mem).center();
            const QPointF to = editor.frames().rect(P::temp).center() + QPointF(8, 6);
            QTest::mousePress(&editor, Qt::LeftButton, {}, boardPoint(from));
            for (int step = 1; step <= 6; ++step) QTest::mouseMove(&editor, boardPoint(from + (to - from) * step / 6.0));
            ASSERT_TRUE(testsupport::waitUntil([&] { return editor.model().order().indexOf(P::mem) == 2; }));
        });
        checkPage(look, "editor-empty", [](Prefs& prefs) {
            QSet<QString> all;
            for (P item : PanelItems::allCases()) all << PanelItems::rawValue(item);
            prefs.setPanelHidden(all);
        });
    }
}

}  // namespace
