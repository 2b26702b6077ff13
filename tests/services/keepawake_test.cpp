/*
 * Runs the automatic keep-awake logic and the manual switch against one fake inhibitor, on a
 * manual clock so that minutes pass instantly. Tables of steps feed samples one second apart, and
 * after each step the states, the shown reason, the number of requests and the held assertions are
 * compared. A `Cause` serves twice: `sample` turns it into input, and `reasonOf` into the text
 * expected on display.
 */
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/awake/auto_awake.h"
#include "services/awake/sleep_guard.h"
#include "core/l10n.h"
#include "platform/runtime/clock.h"
#include "platform/desktop/power_inhibitor.h"
#include "tests/services/fake_inhibitor.h"

namespace {

using testsupport::FakeInhibitor;

enum class Cause { idle, exportAndWrite, write, upload, exactLimits, disabled };

const QString kApp = QStringLiteral("Resolve");

// Idle, exact limits and disabled share the default branch: none of them is a reason to stay
// awake.
std::optional<QString> reasonOf(Cause c) {
    switch (c) {
    case Cause::exportAndWrite: return L10n::format(L10n::text("不睡原因輸出"), kApp);
    case Cause::write: return L10n::text("不睡原因寫入");
    case Cause::upload: return L10n::text("不睡原因上傳");
    default: return std::nullopt;
    }
}

// The limits are 30,000,000 for writing and 2,000,000 for uploading, and only values above them
// count as busy; hence the samples that exceed them by one and the one that meets both exactly.
// `exportAndWrite` is over the write limit too, so it shows that the app wins as the reason.
// `disabled` carries busy values, so only the false flag can explain a release.
void sample(AutoAwake& a, Cause c) {
    switch (c) {
    case Cause::idle: return a.update(true, std::nullopt, 1e6, 1e5);
    case Cause::exportAndWrite: return a.update(true, kApp, 50e6, 0);
    case Cause::write: return a.update(true, std::nullopt, 30'000'001, 0);
    case Cause::upload: return a.update(true, std::nullopt, 0, 2'000'001);
    case Cause::exactLimits: return a.update(true, std::nullopt, 30'000'000, 2'000'000);
    case Cause::disabled: return a.update(false, kApp, 50e6, 5e6);
    }
}

// Distinct names let `held` show which of the two owners has an assertion.
const std::string kAuto = AutoAwake::assertionName;
const std::string kManual = SleepGuard::assertionName;

// `samples` samples one second apart (after the switch is set when `manual`
// says so), then the state expected after the last of them.
struct Step {
    Cause cause;
    int samples;
    bool active;
    Cause reason;  // the cause whose text is shown (idle: none)
    // Requests since the scenario began, refused ones included, not just those of this step.
    int creates;
    std::vector<std::string> held;
    // Left empty, the switch is not touched in this step; `manualOn` must still give its expected
    // state.
    std::optional<bool> manual = std::nullopt;
    bool manualOn = false;
};

struct Scenario {
    const char* name;
    // Applies to the whole scenario: the inhibitor turns down each request.
    bool refuse;
    std::vector<Step> steps;
};

using C = Cause;

// Becoming active takes a busy run of 10 s, so 10 samples (0 to 9 s) are too few and the 11th
// starts it. Letting go takes 180 s of idleness: 180 idle samples span only 179 s, and one more
// releases.
TEST(KeepAwake, StateMachine) {
    const std::vector<Scenario> scenarios = {
        {"9 s busy, one idle sample, busy again",
         false,
         {{C::write, 10, false, C::idle, 0, {}},  // t 0..9
          {C::idle, 1, false, C::idle, 0, {}},
          {C::write, 10, false, C::idle, 0, {}},  // t 11..20: 9 s into the new run
          {C::write, 1, true, C::write, 1, {kAuto}}}},
        {"export while writing heavily: the app is the reason, then the reason follows",
         false,
         {{C::exportAndWrite, 11, true, C::exportAndWrite, 1, {kAuto}},
          {C::write, 1, true, C::write, 1, {kAuto}},
          {C::upload, 1, true, C::upload, 1, {kAuto}}}},
        {"exactly at the limits is idle", false, {{C::exactLimits, 30, false, C::idle, 0, {}}}},
        {"179 s idle then one busy sample restarts the idle run",
         false,
         {{C::upload, 11, true, C::upload, 1, {kAuto}},
          {C::idle, 180, true, C::upload, 1, {kAuto}},  // 179 s after the first idle sample
          {C::upload, 1, true, C::upload, 1, {kAuto}},
          {C::idle, 180, true, C::upload, 1, {kAuto}},
          {C::idle, 1, false, C::idle, 1, {}}}},
        {"turning the setting off releases at once and forgets the busy run",
         false,
         {{C::write, 11, true, C::write, 1, {kAuto}},
          {C::disabled, 1, false, C::idle, 1, {}},
          {C::write, 10, false, C::idle, 1, {}},
          {C::write, 1, true, C::write, 2, {kAuto}}}},
        {"a refused assertion is asked for again at every busy sample",
         true,
         {{C::write, 11, false, C::idle, 1, {}}, {C::write, 2, false, C::idle, 3, {}}}},
        {"the switch twice on holds one assertion; off while off releases nothing",
         false,
         {{C::idle, 1, false, C::idle, 1, {kManual}, true, true},
          {C::idle, 1, false, C::idle, 1, {kManual}, true, true},
          {C::idle, 1, false, C::idle, 1, {}, false, false},
          {C::idle, 1, false, C::idle, 1, {}, false, false}}},
        {"manual and automatic held together; the switch off keeps the automatic one",
         false,
         {{C::upload, 11, true, C::upload, 2, {kAuto, kManual}, true, true},
          {C::upload, 1, true, C::upload, 2, {kAuto}, false, false}}},
        {"a refused switch stays off", true, {{C::idle, 1, false, C::idle, 1, {}, true, false}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        ManualClock clock;
        // Declared before `awake` and `guard`, so it outlives both when the scenario ends.
        FakeInhibitor inhibitor;
        inhibitor.refuse = s.refuse;
        AutoAwake awake(clock, inhibitor);
        SleepGuard guard(inhibitor);
        std::vector<bool> switchSignals;
        QObject::connect(&guard, &SleepGuard::onChanged, [&](bool on) { switchSignals.push_back(on); });
        int stepIndex = 0;
        for (const Step& step : s.steps) {
            SCOPED_TRACE("step " + std::to_string(stepIndex++));
            // Read before the switch is set; afterwards, one already on would look the same as one
            // just turned on.
            const bool wasOn = guard.on();
            if (step.manual) {
                switchSignals.clear();
                guard.set(*step.manual);
            }
            for (int i = 0; i < step.samples; ++i) {
                // The first sample of a scenario is taken at time zero. `stepIndex` has already
                // been incremented above, so it exceeds 1 from the second step on: after 10
                // samples at 0 to 9 s, the next step begins at 10 s.
                if (i > 0 || stepIndex > 1) clock.advance(1);
                sample(awake, step.cause);
            }
            EXPECT_EQ(awake.active(), step.active);
            EXPECT_EQ(awake.reason(), reasonOf(step.reason));
            EXPECT_EQ(inhibitor.creates, step.creates);
            EXPECT_EQ(inhibitor.heldNames(), step.held);
            EXPECT_EQ(guard.on(), step.manualOn);
            // A switch turned on hears back, granted or refused; one already on hears nothing.
            if (step.manual && *step.manual && !wasOn) {
                EXPECT_EQ(switchSignals, std::vector<bool>{step.manualOn});
            }
        }
        // Covers all steps together, including the second switch-off, which has nothing to let go.
        EXPECT_EQ(inhibitor.strayReleases, 0);
    }
}

// `activate` takes effect without any samples, and repeating it makes no new request: one for the
// switch and one for the automatic side give two creates.
TEST(KeepAwake, QuitReleasesBoth) {
    ManualClock clock;
    FakeInhibitor inhibitor;
    AutoAwake awake(clock, inhibitor);
    SleepGuard guard(inhibitor);
    guard.set(true);
    awake.activate();
    awake.activate();
    EXPECT_EQ(inhibitor.held.size(), 2u);
    guard.set(false);
    awake.release();
    EXPECT_TRUE(inhibitor.held.empty());
    EXPECT_FALSE(awake.active());
    EXPECT_EQ(inhibitor.creates, 2);
}

}  // namespace
