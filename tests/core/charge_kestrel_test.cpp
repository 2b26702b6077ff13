// The limiter driving the kestrel built in this tree, installed root-owned and
// setuid in a temporary folder, on a file-backed SMC key table.
#include <QString>
#include <QStringList>

#include <filesystem>

#include "charge_support.h"
#include "tool_test_support.h"

namespace {

using namespace chargetest;
using namespace toolsupport;

class ChargeKestrelTest : public ChargeFixture {
protected:
    void SetUp() override {
        ChargeFixture::SetUp();
        if (!isRoot()) GTEST_SKIP() << "a ready tool must belong to root";
    }
    void TearDown() override { unsetenv("PELORIN_SMC"); }

    // Installs the real tool over a private copy of a key table.
    void useTable(const std::string& fixture) {
        table = box.root + "/smc.keys";
        writeFile(table, readFile(std::string(PELORIN_FIXTURES) + "/charge-tool/" + fixture));
        setenv("PELORIN_SMC", ("file:" + table).c_str(), 1);
        box.installFake(readFile(std::string(PELORIN_BINARY_DIR) + "/tool/kestrel"));
        ASSERT_TRUE(toolReady()) << toolProblem().toStdString();
    }

    // The stored bytes of "CHTE" as hex, as the tool left them.
    std::string chte() const {
        for (const QString& line : QString::fromStdString(readFile(table)).split('\n')) {
            if (!line.startsWith("CHTE ")) continue;
            const QStringList fields = line.mid(line.lastIndexOf('"') + 1).simplified().split(' ');
            return fields.size() >= 2 ? fields[1].toLower().toStdString() : std::string();
        }
        return "absent";
    }
    // What the sampler would read back from the key.
    BatteryInfo reading(double percent) const { return battery(percent, chte() == "01000000" ? 1 : 0); }

    ToolSandbox box;
    std::string table;
};

TEST_F(ChargeKestrelTest, PausesAtTheLimitAndResumesThreePointsBelow) {
    useTable("chte.txt");
    defaults->setBool("chargeLimitOn", true);
    ChargeLimiter limiter(*defaults, clock);

    sample(limiter, reading(79));
    EXPECT_EQ(chte(), "00000000");

    clock.advance(6);
    sample(limiter, reading(80));
    EXPECT_EQ(chte(), "01000000");
    EXPECT_TRUE(limiter.pausedByUs());
    EXPECT_TRUE(reopened()->boolean("chargePausedByUs"));
    EXPECT_TRUE(limiter.message().isEmpty()) << limiter.message().toStdString();

    clock.advance(6);
    sample(limiter, reading(78));
    EXPECT_EQ(chte(), "01000000");

    clock.advance(6);
    sample(limiter, reading(77));
    EXPECT_EQ(chte(), "00000000");
    EXPECT_FALSE(limiter.pausedByUs());
    EXPECT_FALSE(reopened()->boolean("chargePausedByUs"));
    EXPECT_TRUE(limiter.message().isEmpty()) << limiter.message().toStdString();
}

TEST_F(ChargeKestrelTest, APauseSurvivesARestartAndIsUndoneAtQuit) {
    useTable("chte.txt");
    defaults->setBool("chargeLimitOn", true);
    {
        ChargeLimiter limiter(*defaults, clock);
        sample(limiter, reading(85));
        EXPECT_EQ(chte(), "01000000");
    }
    auto stored = reopened();
    ChargeLimiter next(*stored, clock);
    EXPECT_TRUE(next.pausedByUs());
    next.resumeAtQuit();
    EXPECT_EQ(chte(), "00000000");
    EXPECT_FALSE(reopened()->boolean("chargePausedByUs"));
}

TEST_F(ChargeKestrelTest, AnUnconfirmedPauseIsStillUndone) {
    useTable("chte-unconfirmed.txt");
    defaults->setBool("chargeLimitOn", true);
    ChargeLimiter limiter(*defaults, clock);
    sample(limiter, reading(85));
    EXPECT_EQ(limiter.message(), QString::fromUtf8("充電控制失敗（代碼 3）"));
    EXPECT_TRUE(limiter.pausedByUs());
    EXPECT_TRUE(reopened()->boolean("chargePausedByUs"));

    // The key reads "charging allowed", so switching off resumes nothing; quit still does.
    limiter.setEnabled(false);
    clock.advance(6);
    sample(limiter, reading(85));
    EXPECT_TRUE(limiter.pausedByUs());
    limiter.resumeAtQuit();
    EXPECT_FALSE(limiter.pausedByUs());
    EXPECT_FALSE(reopened()->boolean("chargePausedByUs"));
}

}  // namespace
