/*
 * Checks that BatteryLog keeps one health entry per local calendar day, the first valid reading,
 * and stores the list as JSON. Tests leave the file absent or write it first, build the log on it,
 * feed readings through record and compare entries and file. The zone is pinned to UTC and the
 * clock is moved by hand, so the day changes where a test asks for it.
 */
#include <QJsonArray>
#include <QJsonObject>

#include <ctime>
#include <string>

#include "services/history/battery_log.h"
#include "histories_support.h"

using namespace histories_test;
using Entry = BatteryLog::Entry;

namespace {

constexpr double kDay = 86400;

class BatteryLogTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        setenv("TZ", "UTC0", 1);
        // The C library picks up the changed TZ through tzset, so the two calls belong together.
        tzset();
    }
    std::string file() const { return path("battery-health.json"); }

    // `n` entries for consecutive days from 2020-01-01, as the file holds them.
    static std::string entries(int n) {
        std::string s = "[";
        for (int i = 0; i < n; ++i) {
            // 1577880000 is noon UTC on 2020-01-01. The longest list used, 1500 days, ends on
            // 2024-02-08, so the clock's 2024-03-05 is still a new day.
            const Clock::WallTime day{std::chrono::seconds(1577880000 + static_cast<long long>(i) * 86400)};
            s += (i ? "," : "") + ("{\"day\":\"" + BatteryLog::dayOf(day).toStdString() + "\",\"health\":99}");
        }
        return s + "]";
    }

    ManualClock clock{1000.0, kNoon};
};

TEST_F(BatteryLogTest, FirstReadingOfADayIsKept) {
    BatteryLog log(clock, file());
    log.record(std::nullopt, 300);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_FALSE(fs::exists(file()));

    // Health above 100 is stored as 100, and the day's second reading changes neither health nor
    // cycles.
    log.record(101.3, 512);
    log.record(80, 513);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0], (Entry{"2024-03-05", 100, 512}));
    EXPECT_EQ(QJsonDocument::fromJson(R"([{"day":"2024-03-05","health":100,"cycles":512}])"), readJson(file()));

    clock.advance(kDay);
    log.record(97.5, std::nullopt);
    ASSERT_EQ(log.entries().size(), 2u);
    const QJsonObject second = readJson(file()).array()[1].toObject();
    EXPECT_EQ(second.value("day").toString(), "2024-03-06");
    EXPECT_FALSE(second.contains("cycles"));

    // A reloaded log goes on from its last day.
    BatteryLog again(clock, file());
    EXPECT_EQ(again.entries(), log.entries());
    again.record(90, 1);
    EXPECT_EQ(again.entries().size(), 2u);
}

TEST_F(BatteryLogTest, NotANumberIsNoReading) {
    BatteryLog log(clock, file());
    log.record(std::numeric_limits<double>::quiet_NaN(), 5);
    EXPECT_TRUE(log.entries().empty());
    // The rejected reading has not used up the day, so this one counts as its first.
    log.record(95, 5);
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(BatteryLogTest, DayIsTheLocalGregorianDate) {
    // 20:00 UTC is already the next day eight hours east.
    const Clock::WallTime evening = kNoon + std::chrono::hours(8);
    EXPECT_EQ(BatteryLog::dayOf(evening), "2024-03-05");
    // The sign in a POSIX zone is reversed: -8 lies east of UTC.
    setenv("TZ", "XXX-8", 1);
    tzset();
    EXPECT_EQ(BatteryLog::dayOf(evening), "2024-03-06");
}

TEST_F(BatteryLogTest, ListIsCappedAtTheNextNewDay) {
    struct Case {
        int stored;
        size_t loaded;
    };
    for (const Case c : {Case{1100, 1100}, Case{1500, 1500}}) {
        SCOPED_TRACE(c.stored);
        writeFile(file(), entries(c.stored));
        BatteryLog log(clock, file());
        EXPECT_EQ(log.entries().size(), c.loaded);
        // Loading does not trim. The new day leaves room for 1099 old entries, so of 1500 the
        // first 401 go and index 401 becomes the front; of 1100 it is index 1.
        const QString newestKept = log.entries()[c.stored - 1099].day;
        log.record(90, 1);
        ASSERT_EQ(log.entries().size(), BatteryLog::limit);
        EXPECT_EQ(log.entries().front().day, newestKept);
        EXPECT_EQ(log.entries().back().day, "2024-03-05");
        EXPECT_EQ(readJson(file()).array().size(), 1100);
    }
}

TEST_F(BatteryLogTest, LastDayLaterThanTodayGetsTodayAfterIt) {
    writeFile(file(), R"([{"day":"2030-01-01","health":90},{"day":"2030-01-01","health":91}])");
    BatteryLog log(clock, file());
    EXPECT_EQ(log.entries().size(), 2u);  // kept as found
    log.record(95, std::nullopt);
    ASSERT_EQ(log.entries().size(), 3u);
    EXPECT_EQ(log.entries().back().day, "2024-03-05");
}

TEST_F(BatteryLogTest, WrongShapesStartEmptyAndAreKeptAside) {
    const std::vector<std::string> bodies = {
        R"({"day":"2024-03-01","health":90})",
        R"([{"health":90}])",
        R"([{"day":"2024-03-01"}])",
        R"([{"day":"2024-03-01","health":90,"cycles":1.5}])",
        "",
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        // With an earlier copy still there, this body would not end up under the plain .corrupt
        // name.
        fs::remove(file() + ".corrupt");
        writeFile(file(), body);
        BatteryLog log(clock, file());
        EXPECT_TRUE(log.entries().empty());
        EXPECT_EQ(readFile(file() + ".corrupt"), body);
        log.record(90, std::nullopt);
        EXPECT_EQ(readJson(file()).array().size(), 1);
        EXPECT_EQ(readFile(file() + ".corrupt"), body);
    }
}

}  // namespace
