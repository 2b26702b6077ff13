// The updater against a feed served on 127.0.0.1 by the test itself, signed with a
// key pair the test makes; wall time comes from a ManualClock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "services/updates/update_error_text.h"
#include "services/updates/update_state.h"
#include "services/updates/updater.h"
#include "core/l10n.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/spawn.h"
#include "tests/app/update_test_support.h"
#include "tests/support/files.h"
#include "tests/support/qt_app.h"

namespace fs = std::filesystem;

namespace {

using Choice = UpdateService::UserDriver::Choice;
using Kind = UpdateError::Kind;

// Answers the update window as told and remembers what it was asked to show.
struct ScriptedDriver final : UpdateService::UserDriver {
    // Read at the moment the window would open, so a test sets it before the cycle that should use
    // it.
    Choice answer = Choice::later;
    int updatesShown = 0;
    int upToDateShown = 0;
    std::vector<Kind> errors;
    std::vector<std::string> downloaded;

    void showUpdate(const UpdateItem&, std::function<void(Choice)> reply) override {
        ++updatesShown;
        // Replies before returning, as if the user had decided at once; the service has to cope
        // with an answer that arrives inside its own call.
        reply(answer);
    }
    void showUpToDate(const QString&) override { ++upToDateShown; }
    void showError(const UpdateError& error) override { errors.push_back(error.kind); }
    void showDownloaded(const UpdateItem&, const std::string& path) override { downloaded.push_back(path); }
};

// Keeps the tap callback so that a test can press the reminder later, after the cycle that raised
// it has ended.
struct Reminder {
    QString title;
    QString detail;
    std::function<void()> tap;
};

// 37 characters repeated 100 times make 3700 bytes, long enough to cut at 1000 for the short and
// truncated downloads.
const QByteArray kArchive = QByteArray("an update archive, not run by anyone ").repeated(100);

// Gives each test a private home, a signed feed on the local server, a manual clock and a scripted
// driver. A test arranges routes and answers, makes an updater, runs it through cycle(), and then
// reads the outcome from the log, the reminders, the driver and the shared UpdateState.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::qtApp<QApplication>("test_updater");
        ASSERT_TRUE(home_.isValid());
        // The folders must be redirected before Defaults and the updater are made, so that
        // settings, log and downloads land in the temporary home and not in the user's own.
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            const QString dir = home_.filePath(QString::fromLatin1(var));
            QDir().mkpath(dir);
            setenv(var, dir.toUtf8().constData(), 1);
        }
        L10n::language = 0;
        defaults_ = std::make_unique<Defaults>(QString::fromLatin1(Defaults::standardSuite));
        // UpdateState is shared by the whole process, so it is cleared here and again in TearDown
        // to keep a pending version from leaking between tests.
        UpdateState::shared().setPending(std::nullopt);
        server_.set("/dl/Pelorin-2.1.tar.gz", kArchive);
        publish(feedFields("45", "2.1"));
    }
    void TearDown() override { UpdateState::shared().setPending(std::nullopt); }

    // Length and digest always describe kArchive, whatever the server holds under the archive's
    // path. Serving other bytes there is therefore enough to cause a mismatch. The URL is asked
    // from the server because its port is chosen at run time.
    QJsonObject feedFields(const QString& version, const QString& display) {
        return QJsonObject{{"version", version},
                           {"displayVersion", display},
                           {"url", server_.url("/dl/Pelorin-2.1.tar.gz").toString()},
                           {"length", kArchive.size()},
                           {"sha256", QString::fromLatin1(sha256Hex(kArchive))},
                           {"notes", "Faster scans."}};
    }
    static QByteArray sha256Hex(const QByteArray& data) {
        return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    }
    // The signature covers the exact bytes that are served, so both routes are set from one
    // buffer. A null signer means the fixture's key, the one config() trusts.
    void publish(const QJsonObject& fields, const testsupport::Ed25519Key* signer = nullptr) {
        const QByteArray feed = QJsonDocument(fields).toJson();
        server_.set("/feed.json", feed);
        server_.set("/feed.json.sig", (signer ? signer : &key_)->sign(feed));
    }

    UpdateService::Config config() {
        UpdateService::Config c = Updater::serviceConfig(server_.url("/feed.json"), key_.publicKey());
        c.allowLoopbackHttp = true;
        return c;
    }
    // The updater points to the fixture's driver, clock and defaults, and its reminder callback
    // captures the fixture, so it must not outlive them. An empty config stands for a build
    // without a feed.
    std::unique_ptr<Updater> makeUpdater(std::optional<UpdateService::Config> c) {
        auto updater = std::make_unique<Updater>(std::move(c), &driver_, clock_, *defaults_);
        updater->showReminder = [this](const QString& title, const QString& detail, std::function<void()> tap) {
            reminders_.push_back({title, detail, std::move(tap)});
        };
        return updater;
    }

    // Runs `begin` and waits for the end of the update cycle it starts, then for
    // everything the cycle posted to the main queue. Every cycle ends asynchronously.
    void cycle(Updater& updater, const std::function<void()>& begin) {
        begin();
        ASSERT_NE(updater.controller(), nullptr);
        bool ended = false;
        // Connecting after begin() works because no cycle ends inside that call; an end signalled
        // earlier would be missed and the wait would run out.
        auto connection = QObject::connect(updater.controller(), &UpdateService::cycleEnded, [&] { ended = true; });
        const bool done = testsupport::waitUntil([&] { return ended; });
        // The slot writes to a local variable, so it is disconnected before the assertion below,
        // which may leave the function at once.
        QObject::disconnect(connection);
        ASSERT_TRUE(done);
        drainMainQueue();
    }
    static void drainMainQueue() {
        bool done = false;
        // This block is queued behind those already posted, so once it has run they have run too.
        mainQueue().async([&] { done = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    }

    // update.log without the time stamp and version in front of each line.
    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        const std::string text = testsupport::readFile(std::getenv("XDG_STATE_HOME") + std::string("/Pelorin/update.log"));
        size_t start = 0;
        // Text up to the first "] " is dropped, so "[stamp] done" gives "done"; a line without
        // that mark is kept whole. A final line feed adds no empty entry, and an unfinished last
        // line still counts.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start);
            size_t cut = line.find("] ");
            lines.push_back(cut == std::string::npos ? line : line.substr(cut + 2));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return lines;
    }
    // seen is the number of lines already read and is moved to the end on return, so each call
    // yields what was logged since the last one. The min() keeps the iterator within range if the
    // log has become shorter.
    std::vector<std::string> newLogLines(size_t& seen) {
        auto all = logLines();
        std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
        seen = all.size();
        return fresh;
    }

    std::string updatesFolder() const { return std::getenv("XDG_CACHE_HOME") + std::string("/Pelorin/updates"); }
    std::vector<std::string> updatesFolderEntries() const {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code, a folder that doesn't exist yet gives an empty list instead of an
        // exception, which is what a refused download expects.
        for (const auto& e : fs::directory_iterator(updatesFolder(), ec)) names.push_back(e.path().filename().string());
        return names;
    }

    // Builds the expected line from the program's own error text, which depends on the language;
    // SetUp fixes that to 0 before any test body calls this.
    static std::string aborted(Kind kind) {
        return "檢查中止：" + updateErrorText(UpdateError{kind}).toStdString();
    }

    // Declared first and so destroyed last: the folder outlives the Defaults whose files are in
    // it.
    QTemporaryDir home_;
    std::unique_ptr<Defaults> defaults_;
    ManualClock clock_;
    testsupport::Ed25519Key key_;
    testsupport::TestHttpServer server_;
    ScriptedDriver driver_;
    std::vector<Reminder> reminders_;
};

// These lines are compared whole with the log. The version and build in them come from the default
// feed, so publishing other numbers in SetUp means changing them as well.
const std::string kFound = "找到新版本 2.1（Build 45）";
const std::string kFoundManual = "找到新版本 2.1（Build 45）（手動檢查）";
const std::string kShowsInBackground = "UpdateService 準備顯示更新 2.1：自己顯示=false、手動檢查=false";
const std::string kShowsForUser = "UpdateService 準備顯示更新 2.1：自己顯示=true、手動檢查=true";
const std::string kReminded = "跳出更新提醒卡片";
const std::string kSuppressed = "今天已提醒過，這次不跳卡片（面板底部仍顯示）";
const std::string kNoUpdate = "檢查完成：已是最新版本";

// Without a config, start() still logs one line but creates no controller, and a manual check must
// be harmless: after the queue has drained, no request has been made and nothing is pending.
TEST_F(UpdaterTest, WithoutAFeedThereIsNoController) {
    auto updater = makeUpdater(std::nullopt);
    updater->start();
    EXPECT_EQ(logLines(), std::vector<std::string>{"啟動自動更新，自動檢查：false，來源：—"});
    EXPECT_EQ(updater->controller(), nullptr);
    EXPECT_FALSE(UpdateState::shared().open);
    updater->checkForUpdates();
    drainMainQueue();
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_FALSE(UpdateState::shared().pending());
}

// Follows one update through four cycles on the manual clock: first find, a repeat 3 hours later,
// the daily check, and a tap on the reminder.
TEST_F(UpdaterTest, ScheduledFindsRemindAtMostOncePerDay) {
    auto updater = makeUpdater(config());
    size_t seen = 0;
    cycle(*updater, [&] { updater->start(); });
    // Built at run time because the feed's address contains the server's port.
    const std::string start = "啟動自動更新，自動檢查：true，來源：" + server_.url("/feed.json").toString().toStdString();
    EXPECT_EQ(newLogLines(seen), (std::vector<std::string>{start, kFound, kReminded, kShowsInBackground}));
    ASSERT_EQ(reminders_.size(), 1u);
    EXPECT_EQ(reminders_[0].title, "Pelorin 2.1 可以更新了");
    EXPECT_EQ(reminders_[0].detail, "點一下查看更新內容並安裝");
    EXPECT_EQ(UpdateState::shared().pending(), QString("2.1"));
    // The key ends in the feed's version, 45, and not in the display version, so each build has
    // its own reminder date.
    auto stored = defaults_->date("updateReminder2.45");
    ASSERT_TRUE(stored);
    // The stored date must be the manual clock's time to the millisecond; a date taken from the
    // system clock would break the daily limit in this test.
    EXPECT_EQ(stored->toMSecsSinceEpoch(),
              std::chrono::duration_cast<std::chrono::milliseconds>(clock_.wallNow().time_since_epoch()).count());
    EXPECT_EQ(driver_.updatesShown, 0) << "a background find opens no window";

    // 3 h later the same update: no second reminder, the panel keeps it.
    clock_.advance(3 * 3600);
    cycle(*updater, [&] { updater->controller()->checkForUpdatesInBackground(); });
    EXPECT_EQ(newLogLines(seen), (std::vector<std::string>{kFound, kSuppressed, kShowsInBackground}));
    EXPECT_EQ(reminders_.size(), 1u);
    EXPECT_EQ(UpdateState::shared().pending(), QString("2.1"));

    // The daily check comes by itself; a day after the first reminder there is another.
    cycle(*updater, [&] { clock_.advance(22 * 3600); });
    EXPECT_EQ(newLogLines(seen), (std::vector<std::string>{kFound, kReminded, kShowsInBackground}));
    ASSERT_EQ(reminders_.size(), 2u);

    // Tapping the reminder starts a user-initiated check.
    cycle(*updater, [&] {
        // The tap has to mark the check as manual at once, before any reply, since that mark
        // decides whether a window or a reminder follows.
        reminders_[1].tap();
        EXPECT_TRUE(updater->manualCheck());
    });
    EXPECT_EQ(newLogLines(seen), (std::vector<std::string>{kFoundManual, kShowsForUser}));
    EXPECT_EQ(driver_.updatesShown, 1);
    // The mark ends with the cycle; if it stayed, the next scheduled find would count as manual
    // and raise no reminder.
    EXPECT_FALSE(updater->manualCheck());
    EXPECT_EQ(reminders_.size(), 2u);
}

// Stores a date by hand before each start. 86401 seconds is one second over a day and reminds
// again, while an hour ago or a date in the future holds the card back. A value that isn't a date,
// or a date for build 44, counts as nothing stored.
TEST_F(UpdaterTest, StoredReminderDatesDecide) {
    const auto now = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.wallNow().time_since_epoch()).count());
    const struct {
        const char* name;
        std::function<void(Defaults&)> store;
        bool reminds;
    } cases[] = {
        {"nothing stored", [](Defaults&) {}, true},
        {"a day and a second ago", [&](Defaults& d) { d.setDate("updateReminder2.45", now.addSecs(-86401)); }, true},
        {"an hour ago", [&](Defaults& d) { d.setDate("updateReminder2.45", now.addSecs(-3600)); }, false},
        {"in the future", [&](Defaults& d) { d.setDate("updateReminder2.45", now.addDays(30)); }, false},
        {"a text, not a date", [](Defaults& d) { d.setString("updateReminder2.45", "yesterday"); }, true},
        {"another version's date", [&](Defaults& d) { d.setDate("updateReminder2.44", now); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that reminds writes today's date itself, so both keys are removed or the next
        // case would start with it.
        defaults_->remove("updateReminder2.45");
        defaults_->remove("updateReminder2.44");
        c.store(*defaults_);
        reminders_.clear();
        auto updater = makeUpdater(config());
        // The log carries on across the cases, so counting starts from its present length.
        size_t seen = logLines().size();
        cycle(*updater, [&] { updater->start(); });
        auto lines = newLogLines(seen);
        // Start, find, reminder decision, show: the decision is the third line, and the size is
        // asserted before it is indexed.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[2], c.reminds ? kReminded : kSuppressed);
        EXPECT_EQ(reminders_.size(), c.reminds ? 1u : 0u);
    }
}

TEST_F(UpdaterTest, UserInitiatedCheckShowsTheUpdateAndNoReminder) {
    auto updater = makeUpdater(config());
    size_t seen = 0;
    // The user asks while the start-up check is still fetching: that check becomes theirs.
    cycle(*updater, [&] {
        // Both calls run without returning to the event loop, so the first check can't have
        // finished when the second arrives. The request list below proves that they were joined:
        // feed and signature were each fetched once.
        updater->start();
        updater->checkForUpdates();
        EXPECT_TRUE(updater->manualCheck());
    });
    auto lines = newLogLines(seen);
    // The start line is covered by another test and holds the port, so it is dropped.
    lines.erase(lines.begin());
    EXPECT_EQ(lines, (std::vector<std::string>{kFoundManual, kShowsForUser}));
    EXPECT_EQ(driver_.updatesShown, 1);
    EXPECT_TRUE(reminders_.empty());
    EXPECT_FALSE(updater->manualCheck());
    EXPECT_EQ(UpdateState::shared().pending(), QString("2.1"));
    // A window opened at the user's request doesn't use up the day's reminder.
    EXPECT_FALSE(defaults_->contains("updateReminder2.45"));
    EXPECT_EQ(server_.requests(), (std::vector<QString>{"/feed.json", "/feed.json.sig"}));
}

// The running version counts as 1.0.0, so "1.0" and "1" are equal to it and "0.9" is lower; none
// of them is an update.
TEST_F(UpdaterTest, NoUpdateClearsPending) {
    const char* versions[] = {"1.0.0", "1.0", "0.9", "1"};
    for (const char* version : versions) {
        SCOPED_TRACE(version);
        // Something must be pending beforehand, or the check below would pass without any
        // clearing.
        UpdateState::shared().setPending(QString("2.1"));
        publish(feedFields(version, "old"));
        auto updater = makeUpdater(config());
        size_t seen = logLines().size();
        cycle(*updater, [&] { updater->start(); });
        EXPECT_EQ(newLogLines(seen).back(), kNoUpdate);
        EXPECT_FALSE(UpdateState::shared().pending());
        EXPECT_TRUE(reminders_.empty());
    }
}

// The first cycle is a background find that opens no window; the second is the user's, and the
// driver answers it with a download.
TEST_F(UpdaterTest, DownloadKeepsOnlyTheVerifiedArchive) {
    auto updater = makeUpdater(config());
    cycle(*updater, [&] { updater->start(); });
    driver_.answer = Choice::download;
    size_t seen = logLines().size();
    cycle(*updater, [&] { updater->checkForUpdates(); });
    // A successful download adds no line of its own to the log, so the two from the find are all
    // there is.
    EXPECT_EQ(newLogLines(seen), (std::vector<std::string>{kFoundManual, kShowsForUser}));
    EXPECT_TRUE(driver_.errors.empty());
    const std::string expected = updatesFolder() + "/Pelorin-2.1.tar.gz";
    EXPECT_EQ(driver_.downloaded, std::vector<std::string>{expected});
    EXPECT_EQ(testsupport::readFile(expected), kArchive.toStdString());
    // The finished archive is the sole entry, so no partial file stays behind.
    EXPECT_EQ(updatesFolderEntries(), std::vector<std::string>{"Pelorin-2.1.tar.gz"});
    struct stat st;
    ASSERT_EQ(::stat(updatesFolder().c_str(), &st), 0);
    // The mask includes the set-id and sticky bits, so the folder must be open to its owner alone
    // and carry no special bits.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_FALSE(updater->manualCheck());
}

// Each case breaks one step of the chain from feed to stored archive. The last log line must name
// the matching reason, and no file may remain in the updates folder.
TEST_F(UpdaterTest, FeedsAndDownloadsThatCannotBeTrustedKeepNothing) {
    testsupport::Ed25519Key otherKey;
    using Response = testsupport::TestHttpServer::Response;
    struct Case {
        const char* name;
        // Runs after the valid feed and archive are in place and before the updater is made, so it
        // can replace a route or alter the config.
        std::function<void(UpdateService::Config&)> arrange;
        std::string lastLine;
        // False when the refusal must come before the first request.
        bool reachesServer = true;
    };
    const Case cases[] = {
        {"a changed feed byte",
         [&](UpdateService::Config&) {
             QByteArray feed = QJsonDocument(feedFields("45", "2.1")).toJson();
             server_.set("/feed.json.sig", key_.sign(feed));
             // The original is signed and then changed. Keys are sorted, so the first "2.1" is the
             // display version, which becomes "3.1": a well-formed feed that no longer fits its
             // signature.
             feed[feed.indexOf("2.1")] = '3';
             server_.set("/feed.json", feed);
         },
         aborted(Kind::badSignature)},
        {"signed by another key",
         [&](UpdateService::Config&) { publish(feedFields("45", "2.1"), &otherKey); },
         aborted(Kind::badSignature)},
        {"no signature", [&](UpdateService::Config&) { server_.set("/feed.json.sig", Response{404, {}, {}, {}, true, false}); },
         aborted(Kind::network)},
        {"a feed over 64 KiB",
         [&](UpdateService::Config&) {
             QJsonObject fields = feedFields("45", "2.1");
             // 70 KiB of padding in a feed that is signed correctly, so just the size can stop it.
             fields["padding"] = QString(70 * 1024, u'x');
             publish(fields);
         },
         aborted(Kind::tooLarge)},
        {"an equal version", [&](UpdateService::Config&) { publish(feedFields("1.0.0", "1.0")); },
         kNoUpdate},
        {"a lower version", [&](UpdateService::Config&) { publish(feedFields("0.9.9", "0.9")); },
         kNoUpdate},
        {"a truncated download",
         [&](UpdateService::Config&) {
             // Announces 3700 bytes, sends 1000 and closes, so the transfer itself fails and the
             // reason is network. In the next case the announced length agrees with the 1000 bytes
             // sent, and the feed's length has to expose it.
             server_.set("/dl/Pelorin-2.1.tar.gz", Response{200, kArchive.left(1000), {}, kArchive.size(), true, false});
         },
         aborted(Kind::network)},
        {"a short download",
         [&](UpdateService::Config&) { server_.set("/dl/Pelorin-2.1.tar.gz", kArchive.left(1000)); },
         aborted(Kind::downloadMismatch)},
        {"an over-long download",
         [&](UpdateService::Config&) { server_.set("/dl/Pelorin-2.1.tar.gz", kArchive + "more"); },
         aborted(Kind::downloadMismatch)},
        {"an over-long download of unannounced length",
         [&](UpdateService::Config&) {
             // Without a Content-Length the excess can't be seen in the headers, just in the bytes
             // that arrive.
             server_.set("/dl/Pelorin-2.1.tar.gz", Response{200, kArchive + "more", {}, {}, false, false});
         },
         aborted(Kind::downloadMismatch)},
        {"a wrong SHA-256",
         [&](UpdateService::Config&) {
             QByteArray other = kArchive;
             // One byte differs and the length stays 3700, so the digest is the check that must
             // catch it.
             other[5] = 'X';
             server_.set("/dl/Pelorin-2.1.tar.gz", other);
         },
         aborted(Kind::downloadMismatch)},
        {"a feed server that never answers",
         [&](UpdateService::Config& c) {
             server_.set("/feed.json", Response{200, {}, {}, {}, true, true});
             // The deadline is 300 ms while the transfer timeout is ten minutes, so a timeout here
             // is the deadline's work.
             c.feedTimeoutMs = 300;
             c.transferTimeoutMs = 600'000;  // only the deadline can end it
         },
         aborted(Kind::timeout)},
        {"an http feed without the loopback allowance",
         [](UpdateService::Config& c) { c.allowLoopbackHttp = false; }, aborted(Kind::insecure), false},
        {"a feed redirected to plain http elsewhere",
         [&](UpdateService::Config&) {
             server_.set("/feed.json", Response{302, {}, "http://192.0.2.1/feed.json", {}, true, false});
         },
         aborted(Kind::insecure)},
        {"an archive over plain http elsewhere",
         [&](UpdateService::Config&) {
             QJsonObject fields = feedFields("45", "2.1");
             fields["url"] = "http://192.0.2.1/Pelorin-2.1.tar.gz";
             publish(fields);
         },
         aborted(Kind::insecure)},
    };
    // The download cases need the window to be answered with download, or the archive would never
    // be fetched.
    driver_.answer = Choice::download;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the routes and the list of requests; requests left from the case before would
        // satisfy the reachesServer check.
        server_.reset();
        server_.set("/dl/Pelorin-2.1.tar.gz", kArchive);
        publish(feedFields("45", "2.1"));
        // The local variable hides the method of the same name, hence this->.
        UpdateService::Config config = this->config();
        c.arrange(config);
        driver_.downloaded.clear();
        auto updater = makeUpdater(config);
        size_t seen = logLines().size();
        cycle(*updater, [&] {
            updater->start();
            // Makes the start-up check a manual one. A background find opens no window, so the
            // driver would never be asked and the archive cases would test nothing.
            updater->checkForUpdates();
        });
        EXPECT_EQ(newLogLines(seen).back(), c.lastLine);
        EXPECT_TRUE(driver_.downloaded.empty());
        EXPECT_TRUE(updatesFolderEntries().empty());
        EXPECT_FALSE(updater->manualCheck());
        EXPECT_EQ(!server_.requests().empty(), c.reachesServer);
    }
}

// Checks that the signing script and the updater agree on formats: the script signs a feed file
// with a new private key, and the updater has to accept the result.
TEST_F(UpdaterTest, FeedSignedBySignUpdatePasses) {
    const std::string dir = home_.path().toStdString();
    SpawnResult keygen =
        spawnRun("/usr/bin/openssl", {"genpkey", "-algorithm", "ed25519", "-out", dir + "/update-key.pem"});
    ASSERT_TRUE(keygen.ok()) << keygen.err;
    const QByteArray feed = QJsonDocument(feedFields("45", "2.1")).toJson();
    QFile file(QString::fromStdString(dir + "/feed.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(feed);
    // Closing writes out the buffered bytes, so the script signs the complete file.
    file.close();
    SpawnResult sign = spawnRun(PELORIN_SOURCE_DIR "/scripts/sign-update", {dir + "/update-key.pem", dir + "/feed.json"});
    ASSERT_TRUE(sign.ok()) << sign.err;
    // The script prints the public key on its standard output and leaves the signature beside the
    // feed as feed.json.sig.
    auto publicKey = UpdateFeed::decodePublicKey(QByteArray::fromStdString(sign.out));
    ASSERT_TRUE(publicKey) << sign.out;

    server_.set("/feed.json", feed);
    server_.set("/feed.json.sig", QByteArray::fromStdString(testsupport::readFile(dir + "/feed.json.sig")));
    UpdateService::Config c = config();
    // Replaces the fixture's key, which did not sign this feed.
    c.publicKey = *publicKey;
    auto updater = makeUpdater(c);
    size_t seen = 0;
    cycle(*updater, [&] { updater->start(); });
    auto lines = newLogLines(seen);
    // The first line is the start line, so the find is the second.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], kFound);
}

}  // namespace
