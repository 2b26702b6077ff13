// confirmAndTrash through a scripted prompter, with real files in a temporary
// home; and the real QMessageBox prompter, offscreen.
#include "space/trash_confirm.h"
#include "space/trash_confirm_prompter.h"

#include "tests/platform/storage/trash_test_support.h"
#include "tests/space/scripted_prompter.h"
#include "core/formatters.h"
#include "core/l10n.h"
#include "tests/support/qt_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

using namespace trashtest;

namespace {

// Splits at each newline and keeps empty parts, so a blank line in an alert's text still counts as
// a line and empty text gives one empty entry.
QStringList lines(const QString& text) { return text.split('\n'); }

class ConfirmTest : public TrashEnv {
protected:
    // Real files named f0, f1, ... in the work folder.
    std::vector<TrashItem> makeItems(int n, uint64_t size = 1000) {
        // Each file holds its own name, so a later read can tell which file ended up where. The
        // size is only what the alert is told: f0 is 2 bytes long but is listed with 1000 by
        // default. A second call writes the same names again.
        std::vector<TrashItem> items;
        for (int i = 0; i < n; ++i) {
            std::string name = "f" + std::to_string(i);
            writeFile(work + "/" + name, name);
            items.push_back({name, work + "/" + name, size});
        }
        return items;
    }
};

TEST(TrashSizeText, DecimalUnitsWithTheirDecimals) {
    // The unit is chosen before rounding: 999'999 is still below a million, so it reads "1000 KB"
    // and not "1 MB". KB and MB show no decimals, GB one and TB two. The tie rule holds there as
    // well: 1.25 GB becomes "1.2 GB".
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 KB"},
        {499, "0 KB"},
        {999'999, "1000 KB"},
        {1'000'000, "1 MB"},
        {1'500'000, "2 MB"},
        {2'500'000, "2 MB"},  // ties go to even, as printf rounds
        {999'999'999, "1000 MB"},
        {1'000'000'000, "1.0 GB"},
        {1'250'000'000, "1.2 GB"},
        {1'000'000'000'000, "1.00 TB"},
        {12'345'000'000'000, "12.35 TB"},
    };
    // Written with a blank here; a no-break space there keeps number and unit together.
    for (auto [bytes, text] : cases)
        EXPECT_EQ(trashSizeText(bytes), QString::fromUtf8(text).replace(' ', QChar(0xA0))) << bytes;
}

TEST_F(ConfirmTest, EmptyListAsksNothing) {
    // The scripted answer would confirm, so the empty result comes from not asking at all and not
    // from a refusal.
    ScriptedPrompter prompter({0});
    EXPECT_TRUE(confirmAndTrash({}, prompter).empty());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ConfirmTest, OneItemNamesItsSizeAndMovesOnConfirm) {
    writeFile(work + "/Clip A.mov", "x");
    // Answer 0 presses the first button, the one that moves; the order of the buttons is checked
    // at the end of the test.
    ScriptedPrompter prompter({0});
    auto moved = confirmAndTrash({{"Clip A.mov", work + "/Clip A.mov", 1'500'000}}, prompter);
    EXPECT_EQ(moved, std::set<std::string>{work + "/Clip A.mov"});
    EXPECT_FALSE(exists(work + "/Clip A.mov"));
    EXPECT_TRUE(exists(trash + "/files/Clip A.mov"));

    // An assertion that stops the test, because the next line takes the first alert by index.
    ASSERT_EQ(prompter.shown.size(), 1u);
    const auto& alert = prompter.shown[0];
    EXPECT_EQ(alert.style, Prompter::Style::warning);
    EXPECT_EQ(alert.message, L10n::format(L10n::text("確定移到垃圾桶"), 1LL, formatBytes(1'500'000)));
    EXPECT_EQ(alert.informativeText,
              QStringLiteral("・Clip A.mov（2\u00a0MB）\n\n") + L10n::text("移到垃圾桶說明"));
    // The order is part of the contract: the index returned by the prompter is read against this
    // list, 0 for moving and 1 for cancelling.
    EXPECT_EQ(alert.buttons, (std::vector<QString>{L10n::text("移到垃圾桶"), L10n::text("取消")}));
}

// Each language lists an item with its own bullet and brackets: no full-width
// brackets, read as "( 63 MB )", in a Latin text.
TEST_F(ConfirmTest, ListLinesUseTheLanguagesPunctuation) {
    // Languages 0 and 3 use the katakana dot and full-width brackets, 1, 4 and 5 the round bullet
    // and ASCII brackets with a blank before them. All of them keep the no-break space between
    // number and unit.
    const struct {
        int language;
        const char* line;
    } cases[] = {
        {0, "・Clip A.mov（63\u00a0MB）"}, {1, "• Clip A.mov (63\u00a0MB)"}, {3, "・Clip A.mov（63\u00a0MB）"},
        {4, "• Clip A.mov (63\u00a0MB)"},  {5, "• Clip A.mov (63\u00a0MB)"},
    };
    for (const auto& c : cases) {
        L10n::language = c.language;
        // Cancelling is enough to read the text, and it lets the item name a path at which no file
        // was made.
        ScriptedPrompter prompter({1});
        EXPECT_TRUE(confirmAndTrash({{"Clip A.mov", work + "/Clip A.mov", 63'000'000}}, prompter).empty());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].informativeText.startsWith(QString::fromUtf8(c.line) + QLatin1Char('\n')))
            << c.language << " " << prompter.shown[0].informativeText.toStdString();
    }
    // The language is shared by the whole process; left at 5, it would change the texts that later
    // tests compare.
    L10n::language = 0;
}

TEST_F(ConfirmTest, EightLinesThenAnOverflowLine) {
    const QString tail = L10n::text("移到垃圾桶說明");
    struct Case {
        int count;
        int listed;
        bool overflow;
    };
    // Both sides of the limit: 8 items give 8 lines and nothing more, 9 give 8 lines and one that
    // speaks of 1 more, 20 give 8 lines and one that speaks of 12.
    for (Case c : {Case{1, 1, false}, Case{8, 8, false}, Case{9, 8, true}, Case{20, 8, true}}) {
        ScriptedPrompter prompter({1});
        auto items = makeItems(c.count, 2'000'000);
        EXPECT_TRUE(confirmAndTrash(items, prompter).empty());
        ASSERT_EQ(prompter.shown.size(), 1u);
        const QString info = prompter.shown[0].informativeText;
        ASSERT_TRUE(info.endsWith(QStringLiteral("\n\n") + tail));
        // Takes off the closing explanation and the two line breaks before it, which the assertion
        // above has just confirmed, so that only list lines are left to count.
        QStringList body = lines(info.chopped(tail.size() + 2));
        ASSERT_EQ(body.size(), c.listed + (c.overflow ? 1 : 0)) << c.count;
        for (int i = 0; i < c.listed; ++i) EXPECT_EQ(body[i], QStringLiteral("・f%1（2\u00a0MB）").arg(i));
        if (c.overflow) {
            EXPECT_EQ(body.last(), L10n::format(L10n::text("還有幾個"), (long long)(c.count - 8)));
        }
        // The total covers every item, also those without a line of their own: with 9 items it is
        // 18,000,000 bytes although 8 are listed.
        EXPECT_EQ(prompter.shown[0].message,
                  L10n::format(L10n::text("確定移到垃圾桶"), (long long)c.count, formatBytes(2'000'000ULL * c.count)));
    }
}

TEST_F(ConfirmTest, CancelOrCloseMovesNothing) {
    // 1 is the cancel button, -1 what the prompter returns when the alert is closed without a
    // button. Both must leave the files and raise no second alert.
    for (int answer : {1, -1}) {
        auto items = makeItems(3);
        ScriptedPrompter prompter({answer});
        EXPECT_TRUE(confirmAndTrash(items, prompter).empty());
        EXPECT_EQ(prompter.shown.size(), 1u);
        for (const auto& item : items) EXPECT_TRUE(exists(item.path));
    }
    EXPECT_TRUE(entries(trash + "/files").empty());
}

TEST_F(ConfirmTest, FailuresAreListedAndTheRestStillMove) {
    auto items = makeItems(5);
    // Two different kinds of failure: f1 no longer exists, while f3's path is taken by a symbolic
    // link made on the next line.
    std::filesystem::remove(items[1].path);
    std::filesystem::remove(items[3].path);
    ::symlink("f0", items[3].path.c_str());  // the Trash refuses links
    ScriptedPrompter prompter({0, 0});
    // Receives the paths at which nothing exists any more. f3 must not be in it: its move failed
    // too, but there is still a link at its path.
    std::set<std::string> gone;
    auto moved = confirmAndTrash(items, prompter, &gone);
    EXPECT_EQ(moved, (std::set<std::string>{items[0].path, items[2].path, items[4].path}));
    EXPECT_EQ(gone, std::set<std::string>{items[1].path});
    ASSERT_EQ(prompter.shown.size(), 2u);
    const auto& failure = prompter.shown[1];
    EXPECT_EQ(failure.style, Prompter::Style::plain);
    EXPECT_EQ(failure.message, L10n::text("有些項目沒移成功"));
    // One already gone says so; the other failure names the item.
    EXPECT_EQ(failure.informativeText, L10n::format(L10n::text("項目已不在"), QStringLiteral("f1")) + "\nf3");
    // A failure alert brings no labels of its own; the real prompter then shows the message box's
    // own button.
    EXPECT_TRUE(failure.buttons.empty());
}

TEST_F(ConfirmTest, TwelveFailuresListTheFirstEight) {
    // None of these files is ever made, so every move fails as already gone.
    std::vector<TrashItem> items;
    for (int i = 0; i < 12; ++i) items.push_back({"gone" + std::to_string(i), work + "/gone" + std::to_string(i), 1});
    ScriptedPrompter prompter({0, 0});
    EXPECT_TRUE(confirmAndTrash(items, prompter).empty());
    ASSERT_EQ(prompter.shown.size(), 2u);
    QStringList eight;
    for (int i = 0; i < 8; ++i) eight << L10n::format(L10n::text("項目已不在"), QStringLiteral("gone%1").arg(i));
    // The whole text is compared, so this also shows that the failure list ends after the eighth
    // line without the overflow line that the confirmation has.
    EXPECT_EQ(prompter.shown[1].informativeText, eight.join('\n'));
}

// A name's line break, other control characters and direction overrides are shown
// escaped: each item stays one line, and no line can be forged or turned around.
TEST_F(ConfirmTest, NamesAreShownWithControlsEscaped) {
    const struct {
        std::string name;
        QString shown;
    } cases[] = {
        {"a\n・forged.txt（1 KB）", QStringLiteral("a\\x0a・forged.txt（1 KB）")},
        {"tab\there", QStringLiteral("tab\\x09here")},
        {"back\\slash", QStringLiteral("back\\\\slash")},
        {"gpj.\u202eexe", QStringLiteral("gpj.\\u202eexe")},
        {"\u2066isolate\u2069", QStringLiteral("\\u2066isolate\\u2069")},
        {"照片 2024.jpg", QStringLiteral("照片 2024.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(work + "/" + c.name, "x");
        ScriptedPrompter prompter({0, 0});
        // A path gone meanwhile brings the failure alert, which names it the same way.
        auto moved = confirmAndTrash({{c.name, work + "/" + c.name, 1000}, {c.name, work + "/missing", 1000}}, prompter);
        EXPECT_EQ(moved, std::set<std::string>{work + "/" + c.name});
        ASSERT_EQ(prompter.shown.size(), 2u);
        const QString info = prompter.shown[0].informativeText;
        // The list ends at the first blank line. A raw line break in a name would add a line here
        // and make the comparison below fail.
        const QStringList body = lines(info.left(info.indexOf(QStringLiteral("\n\n"))));
        EXPECT_EQ(body, (QStringList{QStringLiteral("・") + c.shown + QStringLiteral("（1\u00a0KB）"),
                                     QStringLiteral("・") + c.shown + QStringLiteral("（1\u00a0KB）")}));
        EXPECT_EQ(prompter.shown[1].informativeText, L10n::format(L10n::text("項目已不在"), c.shown));
    }
}

// Only the item the list named is moved: one put at its path while the alert was up
// (or into a path that was empty then) stays where it is, and the failure alert says so.
TEST_F(ConfirmTest, AnItemSwappedInAfterTheListIsNotMoved) {
    // Three existing files and, below, a fourth item whose path is still empty when the list is
    // made.
    auto items = makeItems(3);
    const std::string empty = work + "/later";
    items.push_back({"later", empty, 1});
    ScriptedPrompter prompter({0, 0});
    prompter.beforeAnswer = [&](const Prompter::Alert&) {
        // The hook also runs for the failure alert. The prompter records an alert before it calls
        // the hook, so the size is 1 during the first one; without this check the second alert
        // would rename and overwrite again.
        if (prompter.shown.size() != 1) return;
        // Renamed and not deleted: while the old file lives on as "kept", the new one cannot be
        // given its inode number and pass for it.
        std::filesystem::rename(items[1].path, work + "/kept");
        writeFile(items[1].path, "swapped in");
        writeFile(empty, "appeared");
    };
    auto moved = confirmAndTrash(items, prompter);
    EXPECT_EQ(moved, (std::set<std::string>{items[0].path, items[2].path}));
    EXPECT_EQ(readFile(items[1].path), "swapped in");
    EXPECT_EQ(readFile(empty), "appeared");
    // "f1" is the content makeItems wrote, so the listed file itself is unharmed under its new
    // name.
    EXPECT_EQ(readFile(work + "/kept"), "f1");
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].informativeText,
              L10n::format(L10n::text("項目已被換掉"), QStringLiteral("f1")) + '\n' +
                  L10n::format(L10n::text("項目已被換掉"), QStringLiteral("later")));

    // An identity read before the list (the map tab's, before its caution alert) holds too.
    writeFile(work + "/early", "listed");
    // The fourth field carries an identity taken by the caller, so a swap that happened before
    // confirmAndTrash was even called is noticed. The items above leave it out.
    TrashItem early{"early", work + "/early", 1, Trash::identify(work + "/early")};
    std::filesystem::rename(early.path, work + "/early-listed");
    writeFile(early.path, "replaced before the confirmation");
    ScriptedPrompter second({0, 0});
    EXPECT_TRUE(confirmAndTrash({early}, second).empty());
    EXPECT_EQ(readFile(early.path), "replaced before the confirmation");
}

// Presses button `index` of the modal box once it is up, and records its labels.
int answerRealBox(const Prompter::Alert& alert, int index, QStringList& labels) {
    // Widgets and timers need an application object, so this comes before both.
    testsupport::qtApp<QApplication>("test_trash_confirm");
    // A zero timer fires only when an event loop runs, here the one of the modal box opened by
    // run() at the end. The captured references stay valid because run() returns only after the
    // box has closed.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (auto* label : box->findChildren<QLabel*>()) {
            // The suffix records how the label treats its text, which the text alone does not
            // show: "plain" means that tags appear as typed.
            if (!label->text().isEmpty()) labels << label->text() + (label->textFormat() == Qt::PlainText ? "|plain" : "|rich");
        }
        // Puts the buttons in the order of the alert's labels, since the box may list them in
        // another one. The index then means the same as for the scripted prompter.
        QList<QAbstractButton*> ordered;
        for (const auto& text : alert.buttons)
            for (auto* b : box->buttons())
                if (b->text() == text) ordered << b;
        // An alert without labels matches nothing above, so the index then counts the box's own
        // buttons.
        if (ordered.isEmpty()) ordered = box->buttons();
        ordered[index]->click();
    });
    MessageBoxPrompter prompter;
    return prompter.run(alert);
}

TEST(MessageBoxPrompter, ReturnsThePressedButtonAndShowsPlainText) {
    // Both texts look like markup, which a Qt label with the default automatic format would render
    // instead of show.
    Prompter::Alert alert{Prompter::Style::warning, "<b>Move</b>", "・<i>a</i>（1 KB）", {"Move", "Cancel"}};
    QStringList labels;
    EXPECT_EQ(answerRealBox(alert, 1, labels), 1);
    EXPECT_TRUE(labels.contains("<b>Move</b>|plain")) << labels.join(", ").toStdString();
    EXPECT_TRUE(labels.contains("・<i>a</i>（1 KB）|plain")) << labels.join(", ").toStdString();
    // The helper appends to the list, so it is emptied between the boxes.
    labels.clear();
    EXPECT_EQ(answerRealBox(alert, 0, labels), 0);
    labels.clear();
    // Even without labels, pressing the box's button returns 0 and not the -1 of a closed alert.
    EXPECT_EQ(answerRealBox({Prompter::Style::plain, "Some", "a\nb", {}}, 0, labels), 0);
}

}  // namespace
