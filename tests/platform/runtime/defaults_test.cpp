/*
 * Checks that settings survive the trip through an ini file on disk, that the text codec behind
 * them keeps value types apart, and that a login entry is written, read back and redirected
 * correctly. The fixture points XDG_CONFIG_HOME at a temporary folder before a test builds its
 * first Defaults, so the order of setup and construction matters. The login item tests reuse that
 * folder but pass their entry and program paths explicitly. Persistence is checked by building a
 * second object on the same suite or by reading the file itself, while the codec and path tests
 * are tables that need no folder.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <unistd.h>

#include "platform/runtime/defaults.h"
#include "platform/runtime/defaults_codec.h"
#include "platform/desktop/login_item.h"

namespace {

class DefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The variable outlives the test, but each later SetUp overwrites it with that test's own
        // folder.
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
    }
    // Google Test builds a new fixture for each test, so no stored value carries over; the folder
    // is deleted with it.
    QTemporaryDir dir;
};

TEST_F(DefaultsTest, SuiteLivesInTheConfigFolder) {
    Defaults d("com.tamsel.pelorin.test");
    EXPECT_EQ(d.filePath(), dir.path().toStdString() + "/Pelorin/com.tamsel.pelorin.test.ini");
    // The file must exist as soon as the setter returns, while d is still alive.
    d.setBool("x", true);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(d.filePath())));
    // The slash becomes an underscore, giving ".._evil", so a suite name stays one path component
    // and cannot climb out of the folder.
    Defaults escaped("../evil");
    EXPECT_EQ(escaped.filePath(), dir.path().toStdString() + "/Pelorin/.._evil.ini");
}

TEST_F(DefaultsTest, ValuesRoundTripThroughTheFile) {
    // The trailing 123 ms makes the test fail if dates are stored in whole seconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'772'000'000'123, Qt::UTC);
    {
        // The writer goes out of scope before the reader is built, so the reader's values can only
        // come from the file.
        Defaults d("suite");
        d.setBool("flag", true);
        d.setInteger("count", -42);
        // A whole double must not come back as an integer; the codec writes 3.0 as "3.0" to keep
        // them apart.
        d.setDouble("ratio", 2.0);
        d.setDouble("tiny", 0.1);
        d.setString("text", "a = b, \"c\" \\ 溫度\nnext");
        // Text that looks like a number must stay text.
        d.setString("numberText", "2");
        d.setStringList("one", {"only"});
        // A stored empty list differs from an absent key: contains() must still be true for it.
        d.setStringList("none", {});
        d.setStringList("many", {"a, b", "", "[x]"});
        d.setDate("when", when);
        d.setString("key=with%odd[chars", "v");
    }
    Defaults d("suite");
    EXPECT_EQ(d.object("flag").typeId(), QMetaType::Bool);
    EXPECT_TRUE(d.boolean("flag"));
    EXPECT_EQ(d.integer("count"), -42);
    EXPECT_EQ(d.object("ratio").typeId(), QMetaType::Double);
    EXPECT_EQ(d.doubleValue("ratio"), 2.0);
    EXPECT_EQ(d.doubleValue("tiny"), 0.1);
    EXPECT_EQ(d.string("text"), QString::fromUtf8("a = b, \"c\" \\ 溫度\nnext"));
    EXPECT_EQ(d.object("numberText").typeId(), QMetaType::QString);
    EXPECT_EQ(d.stringList("one"), QStringList{"only"});
    EXPECT_TRUE(d.contains("none"));
    EXPECT_EQ(d.object("none").typeId(), QMetaType::QStringList);
    EXPECT_TRUE(d.stringList("none").isEmpty());
    EXPECT_EQ(d.stringList("many"), (QStringList{"a, b", "", "[x]"}));
    ASSERT_TRUE(d.date("when"));
    EXPECT_EQ(*d.date("when"), when);
    EXPECT_EQ(d.string("key=with%odd[chars"), "v");
}

TEST_F(DefaultsTest, RegisteredDefaultsFillAbsentAndWrongTypedValues) {
    Defaults d("suite");
    d.registerDefaults({{"flag", true}, {"n", QVariant::fromValue<qlonglong>(7)}, {"list", QStringList{"r"}}});
    EXPECT_TRUE(d.boolean("flag"));
    EXPECT_EQ(d.integer("n"), 7);
    // contains() reports stored values only, so a registered default does not count.
    EXPECT_FALSE(d.contains("flag"));
    d.setString("flag", "yes");
    // Even the convertible string "12" is ignored for an integer: the registered 7 wins over a
    // stored value of the wrong type.
    d.setString("n", "12");
    d.setBool("list", true);
    EXPECT_TRUE(d.boolean("flag"));
    EXPECT_EQ(d.integer("n"), 7);
    EXPECT_EQ(d.stringList("list"), QStringList{"r"});
    // Nothing registered and nothing stored: the type's empty value.
    EXPECT_FALSE(d.boolean("absent"));
    EXPECT_EQ(d.doubleValue("absent"), 0.0);
    EXPECT_FALSE(d.object("absent").isValid());
    d.remove("flag");
    EXPECT_FALSE(d.contains("flag"));
}

TEST_F(DefaultsTest, SecondInstanceSeesWritesAfterReload) {
    Defaults a("shared");
    Defaults b("shared");
    a.setInteger("k", 5);
    // b was built before the write, so it has to read the file again to see 5.
    b.reload();
    EXPECT_EQ(b.integer("k"), 5);
}

TEST_F(DefaultsTest, RemovingTheDomainDeletesTheFileAndKeepsRegisteredDefaults) {
    Defaults d("suite");
    d.registerDefaults({{"flag", true}});
    // The stored false hides the registered true, so reading true after the removal shows that the
    // default is back in force.
    d.setBool("flag", false);
    d.setString("text", "x");
    const QString file = QString::fromStdString(d.filePath());
    ASSERT_TRUE(QFile::exists(file));
    d.removePersistentDomain();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(d.contains("text"));
    EXPECT_TRUE(d.boolean("flag"));
    // Reloading with no file must neither fail nor create one.
    d.reload();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(Defaults("suite").contains("text"));
    d.setString("text", "y");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(Defaults("suite").string("text"), "y");
}

TEST(DefaultsCodec, HandEditedTextDecodes) {
    struct Case {
        const char* text;
        QVariant expected;
    } cases[] = {
        {"true", true},
        {" false ", false},
        {"12", QVariant::fromValue<qlonglong>(12)},
        {"-3", QVariant::fromValue<qlonglong>(-3)},
        {"1.5", 1.5},
        {"1e3", 1000.0},
        {"\"hi\"", QString("hi")},
        {"[\"a\"]", QStringList{"a"}},
        {"[]", QStringList{}},
        {"plain words", QString("plain words")},
        {"[1,2]", QString("[1,2]")},
        {"\"unterminated", QString("\"unterminated")},
        {"", QString("")},
    };
    for (const auto& c : cases) {
        const QVariant got = DefaultsCodec::decode(c.text);
        // Equality of QVariants can hold across numeric types, so 12 and 12.0 are told apart by
        // type first.
        EXPECT_EQ(got.typeId(), c.expected.typeId()) << c.text;
        EXPECT_EQ(got, c.expected) << c.text;
    }
    // NaN never equals itself, so it cannot be a row in the table.
    EXPECT_TRUE(std::isnan(DefaultsCodec::decode("nan").toDouble()));
    EXPECT_TRUE(std::isinf(DefaultsCodec::decode("-inf").toDouble()));
    EXPECT_EQ(DefaultsCodec::encode(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(DefaultsCodec::encode(3.0), "3.0");
}

class LoginItemTest : public DefaultsTest {};

TEST_F(LoginItemTest, EntryIsCreatedAndRemoved) {
    const std::string entry = dir.path().toStdString() + "/autostart/com.tamsel.pelorin.desktop";
    // The space, quote, dollar and percent sign each put the Exec quoting to the test.
    const std::string exe = dir.path().toStdString() + "/bin dir/pel\"orin$x%";
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/bin dir"));
    QFile f(QString::fromStdString(exe));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    LoginItem item(entry, exe);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    QFile written(QString::fromStdString(entry));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString body = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(body.startsWith("[Desktop Entry]\n"));
    // Escaping happens twice: quoting turns " into \", then the desktop file's string rules double
    // that backslash, so the file holds \\" and \\$. A percent sign is doubled because a single
    // one starts a field code.
    EXPECT_TRUE(body.contains("Exec=\"" + dir.path() + "/bin dir/pel\\\\\"orin\\\\$x%%\"\n")) << body.toStdString();
    EXPECT_TRUE(body.contains("\nIcon=com.tamsel.pelorin\n")) << body.toStdString();

    // The entry stays in place while its program goes, which is what separates notFound from
    // notRegistered.
    QFile::remove(QString::fromStdString(exe));
    EXPECT_EQ(item.status(), LoginItem::Status::notFound);

    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    // Unregistering what is already gone counts as success.
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
}

// Each entry as another copy, a hand or an older version may leave it: whether
// the running copy rewrites it, and what the switch then shows.
TEST_F(LoginItemTest, AnEntryForAnotherProgramFollowsTheRunningOne) {
    const std::string root = dir.path().toStdString();
    const std::string entry = root + "/autostart/com.tamsel.pelorin.desktop";
    const std::string exe = root + "/bin dir/pel\"orin$x%";
    const std::string other = root + "/other/pelorin";
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/bin dir"));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/other"));
    for (const std::string& program : {exe, other}) {
        QFile f(QString::fromStdString(program));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto write = [&](const std::string& text) {
        QDir().mkpath(dir.path() + "/autostart");
        QFile f(QString::fromStdString(entry));
        // A failed ASSERT in a lambda leaves only the lambda, so the test would carry on with the
        // previous entry.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.c_str());
    };
    using S = LoginItem::Status;
    struct Case {
        const char* name;
        std::string text;  // empty: no entry
        bool rewritten;
        S before;
        S after;
    };
    const std::string head = "[Desktop Entry]\nType=Application\nName=Pelorin\n";
    // An entry is rewritten when it is active and does not name the running program, even if the
    // other program exists. Hidden or switched-off entries stay untouched, so the user's choice to
    // disable autostart survives.
    const Case cases[] = {
        {"a program that is gone", head + "Exec=\"/nonexistent/build/pelorin\"\n", true, S::notFound, S::enabled},
        {"another copy", head + "Exec=" + other + "\n", true, S::enabled, S::enabled},
        {"no Exec", head, true, S::notFound, S::enabled},
        {"this copy", "", false, S::enabled, S::enabled},
        {"hidden", head + "Exec=" + other + "\nHidden=true\n", false, S::notRegistered, S::notRegistered},
        {"switched off", head + "Exec=" + other + "\nX-GNOME-Autostart-enabled=false\n", false, S::notRegistered,
         S::notRegistered},
    };
    LoginItem item(entry, exe);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With empty text the item writes its own entry, which already names exe, so
        // followRunningCopy() has nothing to change and returns false.
        if (c.text.empty()) {
            ASSERT_EQ(item.registerItem(), std::nullopt);
        } else {
            write(c.text);
        }
        EXPECT_EQ(item.status(), c.before);
        EXPECT_EQ(item.followRunningCopy(), c.rewritten);
        EXPECT_EQ(item.status(), c.after);
        if (c.after == S::enabled) {
            // The path must come back with all escaping undone, equal to exe byte for byte.
            EXPECT_EQ(item.entryProgram(), exe);
        }
    }
    // No entry: nothing is made.
    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(item.followRunningCopy());
    EXPECT_EQ(item.status(), S::notRegistered);
    // A link in the entry's place is not followed.
    ASSERT_EQ(::symlink(other.c_str(), entry.c_str()), 0);
    EXPECT_EQ(item.status(), S::notRegistered);
}

TEST(LoginItemExec, ProgramPathOfAReplacedFileIsItsInstalledPath) {
    // Linux appends " (deleted)" to the /proc/self/exe target once the file is unlinked. Only a
    // suffix is stripped, and not when it would leave an empty path.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/pelorin", "/usr/bin/pelorin"},
        {"/usr/bin/pelorin (deleted)", "/usr/bin/pelorin"},
        {"/opt/a (deleted) b", "/opt/a (deleted) b"},
        {" (deleted)", " (deleted)"},
    };
    for (const auto& [link, path] : cases) EXPECT_EQ(LoginItem::programPath(link), path) << link;
}

TEST(LoginItemExec, PathsThatCannotBeWrittenAreRefused) {
    // One backslash becomes two by quoting and four by the string escape.
    EXPECT_EQ(LoginItem::execValue("/a\\b"), QString("\"/a\\\\\\\\b\""));
    EXPECT_EQ(LoginItem::execValue("relative"), std::nullopt);
    // A raw line break would end the Exec line early, and the byte 0xff in the next case is never
    // valid UTF-8.
    EXPECT_EQ(LoginItem::execValue("/line\nbreak"), std::nullopt);
    EXPECT_EQ(LoginItem::execValue(std::string("/bad\xff")), std::nullopt);
    LoginItem item("/nonexistent-dir/x/entry.desktop", "/line\nbreak");
    // registerItem() returns a value on failure and nullopt on success.
    EXPECT_TRUE(item.registerItem().has_value());
}

}  // namespace
