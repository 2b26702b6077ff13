/*
 * Drives LoadHistory with a manual clock, one sample per simulated second, and checks the minute
 * and five-minute series in memory and in the JSON file. Other tests write that file by hand and
 * build a history on it, to see what is loaded, pruned or set aside as a .corrupt copy. The
 * constructor does the reading, so the file must be in place before the history is made. The clock
 * decides both when a bucket closes and how old it is. The last tests put the load and battery
 * histories through the same conditions: a folder in the file's place and the shared data folder.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>

#include <functional>
#include <string>
#include <vector>

#include "services/history/battery_log.h"
#include "services/history/load_history.h"
#include "platform/runtime/defaults.h"
#include "histories_support.h"
#include "platform/runtime/json_file.h"
#include "platform/runtime/paths.h"

using namespace histories_test;
using Bucket = LoadHistory::Bucket;
using Range = LoadHistory::Range;

namespace {

class LoadHistoryTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        defaults = std::make_unique<Defaults>(Defaults::standardSuite);
    }
    std::unique_ptr<Defaults> defaults;
    std::string file() const { return path("load-history.json"); }

    // A bucket as the file holds it, `age` seconds before the clock's now.
    std::string bucketJson(double age, double cpu = 10, const char* extra = "") const {
        // The six decimals of std::to_string hold whole-second times exactly, so tests can compare
        // ages for equality. The extra text brings its own leading comma.
        const double t = JsonFile::referenceSeconds(clock.wallNow()) - age;
        return "{\"t\":" + std::to_string(t) + ",\"cpu\":" + std::to_string(cpu) +
               ",\"gpu\":1,\"cpuMax\":20,\"gpuMax\":2" + extra + "}";
    }
    std::string array(const std::vector<std::string>& items) const {
        std::string s = "[";
        for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
        return s + "]";
    }
    double ageOf(const Bucket& b) const { return std::chrono::duration<double>(clock.wallNow() - b.t).count(); }

    // One sample per second for `seconds` seconds, starting now.
    void feed(LoadHistory& h, int seconds, double cpu = 10) {
        // The clock moves on after each sample, so 60 samples cover seconds 0 to 59 and leave the
        // clock at 60 with no sample there yet. A minute closes on the sample at 60, the 61st,
        // which is why tests feed 61 or add one by hand.
        for (int i = 0; i < seconds; ++i) {
            h.add(cpu, std::nullopt, std::nullopt);
            clock.advance(1);
        }
    }

    ManualClock clock{1000.0, kNoon};
};

TEST_F(LoadHistoryTest, FirstMinuteClosesWithTheSampleAtSixtySeconds) {
    LoadHistory h(clock, file(), *defaults);
    const auto created = clock.wallNow();
    int minuteSignals = 0;
    QObject::connect(&h, &LoadHistory::minutesChanged, [&] { ++minuteSignals; });
    // Samples 0..59 s with loads 0..59: still open.
    for (int i = 0; i < 60; ++i) {
        h.add(i, std::nullopt, std::nullopt);
        clock.advance(1);
    }
    EXPECT_TRUE(h.minutes().empty());
    EXPECT_FALSE(fs::exists(file()));
    // This sample both closes the minute and counts in it: 0 to 60 add up to 1830, and 1830 / 61
    // is 30.
    h.add(60, std::nullopt, std::nullopt);
    ASSERT_EQ(h.minutes().size(), 1u);
    EXPECT_EQ(minuteSignals, 1);
    const Bucket& b = h.minutes()[0];
    EXPECT_EQ(b.t, created);
    EXPECT_DOUBLE_EQ(b.cpu, 30.0);  // 61 samples 0..60
    EXPECT_DOUBLE_EQ(b.cpuMax, 60.0);
    EXPECT_TRUE(h.fives().empty());

    // Written at the close, as an object with both series; the next bucket opens at the close.
    QJsonObject saved = readJson(file()).object();
    EXPECT_EQ(saved.value("minutes").toArray().size(), 1);
    EXPECT_TRUE(saved.value("fives").isArray());
    EXPECT_DOUBLE_EQ(saved.value("minutes").toArray()[0].toObject().value("t").toDouble(),
                     JsonFile::referenceSeconds(created));
    // The sample at 60 was added without moving the clock, so step past it first. Then 59 samples
    // cover 61 to 119, and the next one, at 120, closes the second minute.
    clock.advance(1);
    feed(h, 59);
    EXPECT_EQ(h.minutes().size(), 1u);
    feed(h, 1);
    ASSERT_EQ(h.minutes().size(), 2u);
    EXPECT_EQ(std::chrono::duration<double>(h.minutes()[1].t - created).count(), 60.0);

    // The clock stands at 121: 179 samples reach 299, and the one at 300 closes the first
    // five-minute bucket.
    feed(h, 300 - 121);
    EXPECT_TRUE(h.fives().empty());
    feed(h, 1);
    EXPECT_EQ(h.fives().size(), 1u);
}

TEST(LoadHistoryAcc, AveragesMaximaAndTheAppAtThePeak) {
    struct Sample {
        double cpu;
        std::optional<double> gpu;
        std::optional<QString> app;
    };
    struct Case {
        const char* name;
        std::vector<Sample> samples;
        double cpu, gpu, cpuMax, gpuMax;
        std::optional<QString> app;
    };
    // A missing GPU reading counts as zero in the average: (0 + 20 + 40) / 3 is 20, not 30. The
    // app changes only when a sample beats the CPU maximum so far, so a tie keeps it, a higher
    // sample without an app clears it, and a zero load never sets one.
    const std::vector<Case> cases = {
        {"averaging", {{10, {}, {}}, {50, 20, "Pr"}, {30, 40, {}}}, 30, 20, 50, 40, "Pr"},
        {"equal maximum keeps its app", {{50, {}, "Pr"}, {50, {}, {}}}, 50, 0, 50, 0, "Pr"},
        {"a higher peak without app clears it", {{50, {}, "Pr"}, {50, {}, {}}, {60, {}, {}}}, 160.0 / 3, 0, 60, 0, {}},
        {"only zero loads", {{0, 0, "Pr"}, {0, {}, "Ae"}}, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHistory::Acc acc;
        for (const auto& s : c.samples) acc.add(s.cpu, s.gpu, s.app);
        const Bucket b = acc.bucket();
        EXPECT_DOUBLE_EQ(b.cpu, c.cpu);
        EXPECT_DOUBLE_EQ(b.gpu, c.gpu);
        EXPECT_DOUBLE_EQ(b.cpuMax, c.cpuMax);
        EXPECT_DOUBLE_EQ(b.gpuMax, c.gpuMax);
        EXPECT_EQ(b.app, c.app);
    }
}

TEST_F(LoadHistoryTest, PrunesAtStartAndWhileRunning) {
    // The limits are six hours (21600 s) for minutes and seven days (604800 s) for fives.
    writeFile(file(), "{\"minutes\":" + array({bucketJson(21600), bucketJson(21599), bucketJson(21540)}) +
                          ",\"fives\":" + array({bucketJson(604800), bucketJson(604799)}) + "}");
    LoadHistory h(clock, file(), *defaults);
    // At start an age of exactly the limit is dropped.
    ASSERT_EQ(h.minutes().size(), 2u);
    EXPECT_DOUBLE_EQ(ageOf(h.minutes()[0]), 21599);
    ASSERT_EQ(h.fives().size(), 1u);
    EXPECT_DOUBLE_EQ(ageOf(h.fives()[0]), 604799);

    // While running only older than the limit goes: at this close the ages are 21659 and 21600.
    feed(h, 60);
    // At second 60 this closes the minute opened at the start. The 21659 bucket goes, the 21600
    // one stays and the new one joins, which makes two again.
    h.add(10, std::nullopt, std::nullopt);
    ASSERT_EQ(h.minutes().size(), 2u);
    EXPECT_DOUBLE_EQ(ageOf(h.minutes()[0]), 21600);
    // The clock still stands at 60, so that second gets a second sample, and the next close comes
    // at 120.
    feed(h, 60);
    h.add(10, std::nullopt, std::nullopt);
    ASSERT_EQ(h.minutes().size(), 2u);  // the old one dropped, a new one added
    EXPECT_LT(ageOf(h.minutes()[0]), 21600);
}

TEST_F(LoadHistoryTest, BareArrayIsTheFiveMinuteSeriesAndIsRewrittenAsAnObject) {
    std::vector<std::string> items;
    // Three of the ten are past the seven-day limit. A bare array is still loaded whole; those
    // three go when the next five-minute bucket closes, not at the start or at the minute's close
    // in between.
    for (int i = 0; i < 10; ++i) items.push_back(bucketJson(i < 3 ? 700000 + i : 1000 + i));
    writeFile(file(), array(items));
    LoadHistory h(clock, file(), *defaults);
    EXPECT_EQ(h.fives().size(), 10u);
    EXPECT_TRUE(h.minutes().empty());

    feed(h, 60);
    h.add(10, std::nullopt, std::nullopt);
    QJsonDocument saved = readJson(file());
    ASSERT_TRUE(saved.isObject());
    EXPECT_EQ(saved.object().value("minutes").toArray().size(), 1);
    EXPECT_EQ(saved.object().value("fives").toArray().size(), 10);
    EXPECT_FALSE(fs::exists(file() + ".corrupt"));

    // Starting again from 60, 241 samples run through second 300 and close a five-minute bucket.
    feed(h, 241);
    EXPECT_EQ(h.fives().size(), 8u);  // 7 recent plus the new one
    EXPECT_EQ(readJson(file()).object().value("fives").toArray().size(), 8);
}

TEST_F(LoadHistoryTest, BucketKeys) {
    struct Case {
        const char* name;
        std::string body;
        size_t minutes;
        std::optional<QString> app;
    };
    const std::vector<Case> cases = {
        {"no app", bucketJson(10), 1, {}},
        {"app and an unknown key", bucketJson(10, 10, ",\"app\":\"Pr\",\"extra\":[1]"), 1, "Pr"},
        {"a key missing", "{\"t\":0,\"cpu\":1,\"gpu\":1,\"cpuMax\":1}", 0, {}},
        {"a key of the wrong type", "{\"t\":0,\"cpu\":\"1\",\"gpu\":1,\"cpuMax\":1,\"gpuMax\":1}", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file() + ".corrupt");
        writeFile(file(), "{\"minutes\":[" + c.body + "],\"fives\":[]}");
        LoadHistory h(clock, file(), *defaults);
        // Both bad buckets have t 0, so their age alone would leave the series empty too. The copy
        // set aside is what tells a rejected file from a pruned one.
        ASSERT_EQ(h.minutes().size(), c.minutes);
        if (c.minutes) {
            EXPECT_EQ(h.minutes()[0].app, c.app);
        }
        // An undecodable file is kept aside before anything can overwrite it.
        EXPECT_EQ(fs::exists(file() + ".corrupt"), c.minutes == 0);
    }
}

TEST_F(LoadHistoryTest, BothSeriesMustBePresent) {
    // Valid JSON with one series absent is rejected as a whole, not read as an empty series.
    writeFile(file(), "{\"minutes\":[]}");
    LoadHistory h(clock, file(), *defaults);
    EXPECT_TRUE(h.minutes().empty());
    EXPECT_TRUE(h.fives().empty());
    EXPECT_EQ(readFile(file() + ".corrupt"), "{\"minutes\":[]}");
}

TEST_F(LoadHistoryTest, LoadRangeSetting) {
    struct Case {
        QVariant stored;  // invalid: absent
        Range range;
        const char* after;
    };
    // With nothing stored the history takes day1 and writes its raw value 2. Unknown numbers such
    // as 7 and -1 also give day1 but stay in the settings as they were. A text gives hour1, like a
    // stored 0, and stays too.
    const std::vector<Case> cases = {
        {QVariant(), Range::day1, "2"},           {QVariant(qint64(7)), Range::day1, "7"},
        {QVariant(qint64(-1)), Range::day1, "-1"}, {QVariant(qint64(0)), Range::hour1, "0"},
        {QVariant(qint64(3)), Range::day7, "3"},  {QVariant(QString("x")), Range::hour1, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        defaults->remove("loadRange");
        // An invalid QVariant matches neither type, so the key removed above stays absent.
        if (c.stored.typeId() == QMetaType::LongLong) defaults->setInteger("loadRange", c.stored.toLongLong());
        if (c.stored.typeId() == QMetaType::QString) defaults->setString("loadRange", c.stored.toString());
        LoadHistory h(clock, std::nullopt, *defaults);
        EXPECT_EQ(h.range(), c.range);
        Defaults second(Defaults::standardSuite);  // what reached the file
        EXPECT_EQ(second.object("loadRange").toString(), c.after);
    }
    LoadHistory h(clock, std::nullopt, *defaults);
    int published = 0;
    QObject::connect(&h, &LoadHistory::rangeChanged, [&] { ++published; });
    h.setRange(Range::hour6);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(Defaults(Defaults::standardSuite).integer("loadRange"), 1);
    EXPECT_EQ(LoadHistory(clock, std::nullopt, *defaults).range(), Range::hour6);
    EXPECT_FALSE(LoadHistory::rangeFromRaw(4));
    EXPECT_EQ(LoadHistory::allRanges.front(), Range::hour1);
}

TEST_F(LoadHistoryTest, BucketsOfARangeIncludeTheWindowsEdge) {
    std::vector<std::string> minutes, fives;
    // The oldest age in each series is one second below its limit, since loading would drop a
    // bucket at exactly the limit.
    for (double age : {21600.0 - 1, 3601.0, 3600.0, 60.0}) minutes.push_back(bucketJson(age));
    for (double age : {604799.0, 86401.0, 86400.0, 300.0}) fives.push_back(bucketJson(age));
    writeFile(file(), "{\"minutes\":" + array(minutes) + ",\"fives\":" + array(fives) + "}");
    LoadHistory h(clock, file(), *defaults);
    // Hour ranges read the minute series, day ranges the five-minute one. A bucket exactly as old
    // as the window is wide is in, one second older is out: 3600 but not 3601, 86400 but not
    // 86401.
    const std::vector<std::pair<Range, std::vector<double>>> cases = {
        {Range::hour1, {3600, 60}},
        {Range::hour6, {21599, 3601, 3600, 60}},
        {Range::day1, {86400, 300}},
        {Range::day7, {604799, 86401, 86400, 300}},
    };
    for (const auto& [range, ages] : cases) {
        SCOPED_TRACE(static_cast<int>(range));
        h.setRange(range);
        std::vector<double> got;
        for (const Bucket& b : h.buckets()) got.push_back(ageOf(b));
        EXPECT_EQ(got, ages);
    }
}

TEST_F(LoadHistoryTest, CorruptFilesAreEachKeptUnderTheirOwnName) {
    writeFile(file(), "first {");
    {
        LoadHistory h(clock, file(), *defaults);
        EXPECT_TRUE(h.fives().empty());
        EXPECT_FALSE(fs::exists(file()));
        // The sample at second 60 closes a minute, and that close writes a fresh file where the
        // bad one stood.
        feed(h, 61);
        EXPECT_TRUE(readJson(file()).isObject());
    }
    EXPECT_EQ(readFile(file() + ".corrupt"), "first {");

    // Later bad files join it; with five kept the oldest goes, and the names
    // stay in age order.
    const std::vector<std::pair<std::string, std::vector<std::string>>> steps = {
        {"second {", {"first {", "second {"}},
        {"third {", {"first {", "second {", "third {"}},
        {"fourth {", {"first {", "second {", "third {", "fourth {"}},
        {"fifth {", {"first {", "second {", "third {", "fourth {", "fifth {"}},
        {"sixth {", {"second {", "third {", "fourth {", "fifth {", "sixth {"}},
        {"seventh {", {"third {", "fourth {", "fifth {", "sixth {", "seventh {"}},
    };
    // Reads the copies from oldest to newest name. Five names are enough for five copies; the
    // sixth is listed so that a copy over the limit would show up in the comparison.
    auto keptCopies = [&] {
        std::vector<std::string> kept;
        for (const char* suffix : {".corrupt", ".corrupt.1", ".corrupt.2", ".corrupt.3", ".corrupt.4", ".corrupt.5"})
            if (fs::exists(file() + suffix)) kept.push_back(readFile(file() + suffix));
        return kept;
    };
    for (const auto& [body, kept] : steps) {
        SCOPED_TRACE(body);
        writeFile(file(), body);
        LoadHistory h(clock, file(), *defaults);
        EXPECT_TRUE(h.minutes().empty());
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_EQ(keptCopies(), kept);
        feed(h, 61);
        EXPECT_TRUE(readJson(file()).isObject());
    }

    // A gap left by a removed copy closes up; the new copy is still the newest name.
    fs::remove(file() + ".corrupt.1");
    // The copy just removed was the fourth. Four remain, so the eighth fits within five and the
    // third is not pushed out.
    writeFile(file(), "eighth {");
    LoadHistory h(clock, file(), *defaults);
    EXPECT_EQ(keptCopies(), (std::vector<std::string>{"third {", "fifth {", "sixth {", "seventh {", "eighth {"}));
}

TEST_F(LoadHistoryTest, StartsOutsideTheClocksSaneRangeAreBadBuckets) {
    const double now = JsonFile::referenceSeconds(clock.wallNow());
    // A start before the reference date is out, even by one second; ahead of the clock, 86399 s is
    // kept and 86460 s is not. A value like 1e300 has to be turned down while still a double,
    // since converting it to an integer tick count is undefined in C++.
    const struct {
        const char* what;
        double t;
        bool kept;
    } cases[] = {
        {"a minute ago", now - 60, true},
        {"a day ahead", now + 86400 - 1, true},
        {"just past a day ahead", now + 86400 + 60, false},
        {"before 2001", -1, false},
        {"past what the clock holds", 75609965576.0, false},
        {"far before 2001", -75609965576.0, false},
        {"huge", 1e300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* suffix : {"", ".corrupt"}) fs::remove(file() + suffix);
        // Seventeen significant digits bring a double back unchanged, and the g format keeps 1e300
        // short, where std::to_string would write out some 300 digits.
        const std::string bucket = "{\"t\":" + QByteArray::number(c.t, 'g', 17).toStdString() +
                                   ",\"cpu\":1,\"gpu\":1,\"cpuMax\":1,\"gpuMax\":1}";
        // Both file forms are tried. The bare array fills the five-minute series, so the two sizes
        // are added to count the bucket wherever it landed.
        for (const std::string& body : {"{\"minutes\":[" + bucket + "],\"fives\":[]}", "[" + bucket + "]"}) {
            SCOPED_TRACE(body);
            writeFile(file(), body);
            LoadHistory h(clock, file(), *defaults);
            EXPECT_EQ(h.minutes().size() + h.fives().size(), c.kept ? 1u : 0u);
            EXPECT_EQ(fs::exists(file() + ".corrupt"), !c.kept);
            fs::remove(file() + ".corrupt");
        }
    }
}

TEST_F(LoadHistoryTest, OversizedFileIsSetAsideUnread) {
    const std::string body = "{\"minutes\":[" + bucketJson(10) + "],\"fives\":[]}";
    // Trailing blanks are valid JSON and the bucket is a good one, so size alone can make this
    // file fail.
    writeFile(file(), body + std::string(JsonFile::maxBytes, ' '));
    LoadHistory h(clock, file(), *defaults);
    EXPECT_TRUE(h.minutes().empty());
    EXPECT_EQ(fs::file_size(file() + ".corrupt"), body.size() + JsonFile::maxBytes);
}

TEST_F(LoadHistoryTest, WithoutAFileTheHistoryLivesInMemory) {
    LoadHistory h(clock, std::nullopt, *defaults);
    feed(h, 301);
    EXPECT_EQ(h.minutes().size(), 5u);
    EXPECT_EQ(h.fives().size(), 1u);
    EXPECT_FALSE(fs::exists(file()));
}

}  // namespace

namespace {

class SharedHistoriesTest : public TempHome {};

// A folder where a history file belongs is left as it is: one line on standard
// error, the history in memory only, nothing written and nothing set aside.
TEST_F(SharedHistoriesTest, AFolderInPlaceOfTheFileIsKeptAndNeverWritten) {
    ManualClock clock{1000.0, kNoon};
    Defaults defaults(Defaults::standardSuite);
    const struct {
        std::string name;
        std::function<void()> run;  // makes the history and gives it enough to write
    } cases[] = {
        {"load-history.json",
         [&] {
             LoadHistory h(clock, path("load-history.json"), defaults);
             for (int i = 0; i < 301; ++i, clock.advance(1)) h.add(5, std::nullopt, std::nullopt);
             EXPECT_EQ(h.minutes().size(), 5u);
         }},
        {"battery-health.json",
         [&] {
             BatteryLog log(clock, path("battery-health.json"));
             log.record(90, 3);
             clock.advance(86400);
             log.record(89, 4);
             EXPECT_EQ(log.entries().size(), 2u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(path(c.name) + "/inside");
        testing::internal::CaptureStderr();
        c.run();
        const std::string err = testing::internal::GetCapturedStderr();
        // The load case closes five minutes and the battery case records two days, yet the text
        // must match exactly, so the message may not repeat with each attempt to save.
        EXPECT_EQ(err, "pelorin: " + path(c.name) + " is a folder; the history is kept in memory only\n");
        EXPECT_TRUE(fs::is_directory(path(c.name) + "/inside"));
        EXPECT_FALSE(fs::exists(path(c.name) + ".corrupt"));
        // The one entry is the folder itself; a leftover temporary file would make it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data/Pelorin"), fs::directory_iterator()), 1)
            << "no temporary file left behind";
        fs::remove_all(path(c.name));
    }
}

TEST_F(SharedHistoriesTest, LiveInTheAppDataFolderKeptPrivate) {
    // With the folder gone the shared histories have to create it, so the mode checked below is
    // the one they give it.
    fs::remove_all(dir / "data");
    EXPECT_EQ(LoadHistory::shared().file(), path("load-history.json"));
    EXPECT_EQ(BatteryLog::shared().file(), path("battery-health.json"));
    // The mask leaves out the set-id and sticky bits: 0700 for the folder here, 0600 for the file
    // below.
    EXPECT_EQ(fs::status(dir / "data/Pelorin").permissions() & fs::perms::all, fs::perms::owner_all);
    BatteryLog::shared().record(88, 7);
    EXPECT_EQ(fs::status(path("battery-health.json")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
