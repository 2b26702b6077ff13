// The panel editor board on screen: a real drag with the pointer, the hide
// button, the cursors, and the pictures of the board.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "core/prefs.h"
#include "kit/palette.h"
#include "kit/tween.h"
#include "settings/flow_layout.h"
#include "settings/hidden_chip.h"
#include "settings/panel_editor.h"
#include "tests/settings/settings_env.h"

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

// The board with the hidden items' chips below it, on the settings card.
class EditorPicture : public QWidget {
public:
    explicit EditorPicture(Prefs& prefs) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(18, 14, 18, 14);
        column->setSpacing(10);
        column->addWidget(new PanelEditor(prefs, 272, 36, 5));
        auto* flow = new FlowLayout(6);
        const QSet<QString> hidden = prefs.panelHidden();
        for (P item : prefs.panelOrder())
            if (hidden.contains(PanelItems::rawValue(item))) flow->addWidget(new HiddenChip(prefs, item));
        column->addLayout(flow);
        column->addStretch();
        setFixedWidth(320);
    }
    QSize sizeHint() const override { return QSize(320, layout()->heightForWidth(320)); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::color(Palette::card, this)); }
};

void savePictures(QWidget& view, const char* name) {
    for (const testsupport::Look look : testsupport::allLooks)
        EXPECT_FALSE(testsupport::savePicture(testsupport::render(view, look), "settings", name, look).empty()) << name;
}

TEST(PanelEditor, Pictures) {
    {
        Store store;
        store.prefs->setVisible(P::gpu, false);
        store.prefs->setVisible(P::battery, false);
        EditorPicture view(*store.prefs);
        savePictures(view, "editor");
    }
    {
        Store store;
        EditorPicture view(*store.prefs);
        auto* editor = view.findChild<PanelEditor*>();
        const QPointF from = editor->frames().rect(P::mem).center();
        const QPointF to = editor->frames().rect(P::temp).center() + QPointF(8, 6);
        QTest::mousePress(editor, Qt::LeftButton, {}, boardPoint(from));
        for (int step = 1; step <= 6; ++step) QTest::mouseMove(editor, boardPoint(from + (to - from) * step / 6.0));
        ASSERT_TRUE(testsupport::waitUntil([&] { return editor->model().order().indexOf(P::mem) == 2; }));
        savePictures(view, "editor-dragging");
        QTest::mouseRelease(editor, Qt::LeftButton, {}, boardPoint(to));
    }
    {
        Store store;
        QSet<QString> all;
        for (P item : PanelItems::allCases()) all << PanelItems::rawValue(item);
        store.prefs->setPanelHidden(all);
        EditorPicture view(*store.prefs);
        savePictures(view, "editor-empty");
    }
}

}  // namespace
