#include <gtest/gtest.h>

#include "services/load/heat_score.h"

namespace {

struct Step {
    double cpu, gpu;
    std::optional<double> temp;
};

struct Sequence {
    const char* what;
    std::vector<Step> before;  // steps fed first (history), not checked
    Step load;                 // then this load, repeatedly
    int steps;                 // how many load steps at most
    int firesAt;               // 1-based load step that returns true (0: never)
    std::vector<std::pair<int, double>> scores;  // load step -> score after it
    std::optional<bool> sudden;                   // after the last step
};

TEST(HeatScore, WorkedSequences) {
    std::vector<Sequence> table = {
        {"slow CPU: passes 100 at step 19 but fires only when hotCPU reaches 25", {}, {1.0, 0.2, {}}, 25, 25,
         {{1, 5.4}, {2, 10.8}, {18, 97.2}, {19, 102.6}, {24, 120}, {25, 120}}, false},
        {"sudden GPU after three quiet seconds: 12.6 per step, fires at step 10", {{0.2, 0, {}}, {0.2, 0, {}}, {0.2, 0, {}}},
         {0.2, 1.0, {}}, 10, 10, {{1, 12.6}, {8, 100.8}, {9, 113.4}, {10, 120}}, true},
        {"slow GPU: 5.4 per step, fires at step 19", {}, {0.2, 1.0, {}}, 19, 19, {{1, 5.4}, {19, 102.6}}, false},
        {"hot and idle at 96 °C: 1 per step, fires at step 100", {}, {0.3, 0.1, 96.0}, 100, 100,
         {{1, 1}, {50, 50}, {99, 99}, {100, 100}}, std::nullopt},
        {"92 °C with a small load: no bonus, nothing climbs", {}, {0.68, 0.1, 92.0}, 5, 0, {{1, 0}, {5, 0}},
         std::nullopt},
    };
    for (const auto& seq : table) {
        HeatScore h;
        double now = 100;
        for (const auto& s : seq.before) h.update(s.temp, ++now, 1, s.cpu, s.gpu);
        int fired = 0;
        for (int i = 1; i <= seq.steps; ++i) {
            bool f = h.update(seq.load.temp, ++now, 1, seq.load.cpu, seq.load.gpu);
            if (f && !fired) fired = i;
            for (const auto& [step, score] : seq.scores) {
                if (step != i) continue;
                EXPECT_NEAR(h.score, score, 1e-9) << seq.what << " step " << i;
            }
        }
        EXPECT_EQ(fired, seq.firesAt) << seq.what;
        EXPECT_EQ(h.sudden, seq.sudden) << seq.what;
    }
}

TEST(HeatScore, FallsBy25AndResetsItsStickyState) {
    HeatScore h;
    h.score = 60;
    h.sudden = true;
    h.risingSince = 10;
    h.hotGPU = 9;
    h.update(std::nullopt, 50, 1, 0.3, 0.1);  // h = 0
    EXPECT_DOUBLE_EQ(h.score, 35);
    EXPECT_EQ(h.sudden, true);  // unchanged while the score is above 0
    EXPECT_EQ(h.hotGPU, 0);
    h.update(std::nullopt, 51, 1, 0.3, 0.1);
    EXPECT_DOUBLE_EQ(h.score, 10);
    h.update(std::nullopt, 52, 1, 0.3, 0.1);
    EXPECT_DOUBLE_EQ(h.score, 0);
    EXPECT_FALSE(h.risingSince);
    EXPECT_FALSE(h.sudden);

    HeatScore one;
    one.score = 20;
    one.risingSince = 3;
    one.sudden = false;
    one.update(std::nullopt, 9, 1, 0.1, 0.1);
    EXPECT_EQ(one.score, 0);
    EXPECT_FALSE(one.risingSince);
    EXPECT_FALSE(one.sudden);
}

TEST(HeatScore, CountersNeedEveryStep) {
    // Score reached 100 with hotGPU 9 and hotCPU 24: not yet; the next loaded step fires.
    HeatScore h;
    h.score = 110;
    h.risingSince = 1;
    h.sudden = true;
    h.hotGPU = 8;
    h.hotCPU = 23;
    EXPECT_FALSE(h.update(std::nullopt, 20, 1, 1.0, 1.0));
    EXPECT_EQ(h.hotGPU, 9);
    EXPECT_EQ(h.hotCPU, 24);
    EXPECT_TRUE(h.update(std::nullopt, 21, 1, 1.0, 1.0));

    // One step below 70.5 % GPU resets hotGPU while the score stays high.
    HeatScore g;
    g.score = 110;
    g.risingSince = 1;
    g.sudden = true;
    g.hotGPU = 9;
    g.update(std::nullopt, 20, 1, 0.2, 0.70);
    EXPECT_EQ(g.hotGPU, 0);
    EXPECT_GT(g.score, 100);
    EXPECT_TRUE(g.risingSince);
}

TEST(HeatScore, RisingSinceAndTemperatureBonus) {
    HeatScore h;
    h.update(std::nullopt, 40, 1, 1.0, 0);
    EXPECT_EQ(h.risingSince, 39);
    h.update(std::nullopt, 41, 1, 1.0, 0);
    EXPECT_EQ(h.risingSince, 39);
    // Both bonuses: h > 0.15 at 95 °C adds 3 + 4 to the gross rate.
    HeatScore t;
    t.update(96.0, 40, 1, 1.0, 0);
    EXPECT_NEAR(t.rate, 12 * 0.7 + 7, 1e-9);
    EXPECT_EQ(t.hotTemp, 1);
    // History older than 6.5 s is dropped.
    HeatScore old;
    for (int i = 0; i < 20; ++i) old.update(std::nullopt, i, 1, 0.1, 0.1);
    EXPECT_LE(old.history.size(), 7u);
    EXPECT_EQ(old.history.front().t, 13);
}

}  // namespace
