// The update service's own window: texts from the feed stay plain text, every
// update window gets exactly one answer, a downloaded file is revealed. Pictures go to <build>/pictures/updater.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

#include "app/update_dialog.h"
#include "core/l10n.h"
#include "tests/support/qt_app.h"

namespace {

using Choice = UpdateService::UserDriver::Choice;

// Searches the application's top-level windows, so the dialog needs no accessor for its box.
// Hidden boxes are passed over, because one that has been replaced may still exist; the result is
// null when none is visible.
QMessageBox* shownBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// The match is on the exact label, so callers pass the text in the language the box was built
// with.
QPushButton* buttonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// The box is resized to its contents before the grab so that the picture holds the whole text.
void savePicture(QMessageBox* box, const std::string& name) {
    const QString dir = QStringLiteral(PELORIN_BINARY_DIR "/pictures/updater");
    QDir().mkpath(dir);
    box->adjustSize();
    box->grab().save(dir + "/" + QString::fromStdString(name) + ".png");
}

// The notes hold a tag, an ampersand and a line break: read as rich text, they would lose the tag
// and look different.
UpdateItem item() {
    UpdateItem i;
    i.version = "45";
    i.displayVersion = "2.1";
    i.notes = "<b>Faster scans</b> & fewer bugs.\nSecond line.";
    return i;
}

class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::qtApp<QApplication>("test_update_dialog"); }
    // The language is a global, so it goes back to 0 even when an assertion ends a test early.
    void TearDown() override { L10n::language = 0; }
};

TEST_F(UpdateDialogTest, FeedTextsArePlainAndDownloadAnswers) {
    const struct {
        int language;
        const char* name;
    } languages[] = {{0, "zh-Hant"}, {1, "en"}};
    for (const auto& lang : languages) {
        SCOPED_TRACE(lang.name);
        L10n::language = lang.language;
        std::vector<std::string> revealed;
        UpdateDialog dialog([&](const std::string& path) { revealed.push_back(path); });
        std::optional<Choice> answer;
        dialog.showUpdate(item(), [&](Choice c) { answer = c; });
        QMessageBox* box = shownBox();
        ASSERT_NE(box, nullptr);
        bool notesShown = false;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            // Empty labels and the icon's label carry no feed text, so their format doesn't
            // matter.
            if (label->text().isEmpty() || label->pixmap().isNull() == false) continue;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            if (label->text() == item().notes) notesShown = true;
        }
        EXPECT_TRUE(notesShown);
        EXPECT_TRUE(box->text().contains("2.1"));
        savePicture(box, std::string("update-") + lang.name);
        // The label goes through the translation table, so one line finds the button in both
        // languages.
        QPushButton* download = buttonNamed(box, L10n::text("下載"));
        ASSERT_NE(download, nullptr);
        download->click();
        // An empty optional equals no choice, so this also fails if the click gave no answer.
        EXPECT_EQ(answer, Choice::download);

        dialog.showDownloaded(item(), "/home/u/.cache/Pelorin/updates/Pelorin-2.1.tar.gz");
        box = shownBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains("/home/u/.cache/Pelorin/updates/Pelorin-2.1.tar.gz"));
        // Comparing the whole list proves that the file was revealed once, and before
        // showDownloaded() returned.
        EXPECT_EQ(revealed, std::vector<std::string>{"/home/u/.cache/Pelorin/updates/Pelorin-2.1.tar.gz"});
        savePicture(box, std::string("downloaded-") + lang.name);
        dialog.showError(UpdateError{UpdateError::Kind::badSignature});
        savePicture(shownBox(), std::string("error-") + lang.name);
        QCoreApplication::processEvents();
    }
}

TEST_F(UpdateDialogTest, ClosedOrReplacedUpdateWindowMeansLater) {
    UpdateDialog dialog([](const std::string&) {});
    int answers = 0;
    std::optional<Choice> answer;
    auto reply = [&](Choice c) {
        // The counter catches a second reply, which the optional alone would hide by overwriting
        // the first.
        ++answers;
        answer = c;
    };

    dialog.showUpdate(item(), reply);
    ASSERT_NE(shownBox(), nullptr);
    shownBox()->reject();  // the window's close button
    EXPECT_EQ(answer, Choice::later);

    // Cleared so that the first window's answer can't pass for the second's.
    answer.reset();
    dialog.showUpdate(item(), reply);
    dialog.showUpToDate("1.0.0");  // replaced before an answer
    // Deferred deletes wait for an event loop, which this test doesn't run. Flushing them lets the
    // replaced box go away, so an extra reply from its destruction would be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(answer, Choice::later);
    // Two update windows, two answers; a window that replied both on closing and on deletion would
    // make it three.
    EXPECT_EQ(answers, 2);
}

}  // namespace
