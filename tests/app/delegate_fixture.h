#pragma once
// The application delegate with real components over test seams: a manual
// clock, private XDG folders, an empty tool sandbox (the real kestrel on a key
// table once `installKestrel` ran), a charge tool that records its words, a
// scripted machine for the render watcher, in-memory histories, a fake
// inhibitor and a scan store whose scans the test finishes. Toasts are read
// from the delegate's AlertCenter as they are shown.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/alerts/alert_center.h"
#include "app/app_delegate.h"
#include "services/awake/auto_awake.h"
#include "services/history/battery_log.h"
#include "services/history/load_history.h"
#include "core/sampler_readers.h"
#include "platform/runtime/paths.h"
#include "space/scan_store.h"
#include "tests/app/delegate_components.h"
#include "tests/services/fake_inhibitor.h"
#include "tests/services/scripted_process_source.h"
#include "tests/core/tool_test_support.h"
#include "tests/support/view_pictures.h"

namespace delegatetest {

using testsupport::waitUntil;

// A scan that runs until the test finishes it with a result.
class HeldScanner final : public VolumeScanner {
public:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        VolumeScanPtr answer;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> started{false};
    };
    explicit HeldScanner(std::shared_ptr<State> s) : s_(std::move(s)) {}
    VolumeScanPtr scanVolume(const SpaceVolume&) override {
        s_->started = true;
        std::unique_lock lock(s_->m);
        s_->cv.wait(lock, [&] { return s_->done || s_->cancelled.load(); });
        return s_->cancelled ? nullptr : s_->answer;
    }
    void cancel() override {
        s_->cancelled = true;
        s_->cv.notify_all();
    }
    bool isCancelled() const override { return s_->cancelled; }
    int64_t files() const override { return 0; }
    uint64_t bytes() const override { return 0; }

private:
    std::shared_ptr<State> s_;
};

inline VolumeInfo volume(const QString& id, uint64_t total = 64'000'000'000, uint64_t free = 32'000'000'000) {
    VolumeInfo v;
    v.id = id;
    v.name = id.section('/', -1);
    v.total = total;
    v.free = free;
    return v;
}

// The two-fan table with both mode keys set: a run that was killed left them forced.
inline std::string forcedFansTable() {
    std::string keys = testsupport::readFile(std::string(PELORIN_FIXTURES) + "/smc-tool/two-fans.txt");
    for (const char* key : {"F0Md \"ui8 \" 1 00", "F1Md \"ui8 \" 1 00"}) {
        const auto at = keys.find(key);
        if (at != std::string::npos) keys.replace(at + std::string(key).size() - 2, 2, "01");
    }
    return keys;
}

// A finished scan of the volume with nothing in it.
inline VolumeScanPtr scanResult(const std::string& id) {
    return VolumeScan::make(id, id, SpaceNode::make(id, id, SpaceNode::Kind::dir, 0, 0));
}

// The sampler's view of a machine: the volumes and fans the test lists, nothing else.
class ScriptedReaders final : public SamplerReaders {
public:
    struct Machine {
        std::mutex m;
        std::vector<VolumeInfo> volumes;
        std::vector<FanInfo> fans;
    };
    explicit ScriptedReaders(std::shared_ptr<Machine> machine) : machine_(std::move(machine)) {}
    void readVolumes(Snapshot& s) override {
        std::lock_guard lock(machine_->m);
        s.volumes = machine_->volumes;
    }
    void readFans(Snapshot& s) override {
        std::lock_guard lock(machine_->m);
        s.fans = machine_->fans;
    }

private:
    std::shared_ptr<Machine> machine_;
};

class DelegateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        ASSERT_TRUE(home.isValid());
        const std::string root = home.path().toStdString();
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root + "/data-dirs").c_str(), 1);
        defaults = std::make_unique<Defaults>("delegate");
        history = std::make_unique<LoadHistory>(clock, std::nullopt, *defaults);
        batteries = std::make_unique<BatteryLog>(clock, std::nullopt);
        source = std::make_shared<testsupport::ScriptedSource>();
        source->add(testsupport::ScriptedSource::kCompositor, 1, "compositor");
    }
    void TearDown() override {
        d.reset();
        for (auto& s : scans) s->cancel();
        store.reset();
        unsetenv("PELORIN_SMC");
    }

    // Builds the delegate from the settings stored so far.
    void make() {
        d.reset();
        AppComponents c = testsupport::delegateComponents(*defaults, clock, home.path());
        c.inhibitor = &inhibitor;
        c.makeSampler = [this](double interval) {
            return std::make_unique<Sampler>(interval, std::make_unique<ScriptedReaders>(machine), clock);
        };
        c.chargeTool = [this] {
            ChargeTool t;
            t.ready = [] { return true; };
            t.run = [this](const QString& word) {
                std::lock_guard lock(chargeMutex);
                chargeWords << word;
                return ToolResult{chargeStatus, {}, {}};
            };
            t.install = [] { return std::optional<QString>(); };
            return t;
        };
        c.makeRenderWatcher = [this] {
            return std::make_unique<RenderWatcher>(source, clock, [this](const QString& line) {
                std::lock_guard lock(renderLogMutex);
                renderLog << line;
            });
        };
        c.loadHistory = history.get();
        c.batteryLog = batteries.get();
        c.autoAwake = &awake;
        store = std::make_unique<ScanStore>(
            [this] {
                auto state = std::make_shared<HeldScanner::State>();
                scanStates.push_back(state);
                auto scanner = std::make_shared<HeldScanner>(state);
                scans.push_back(scanner);
                return scanner;
            },
            clock);
        c.scanStore = store.get();
        c.systemScheme = [] { return Appearance::Scheme::light; };
        if (customize) customize(c);
        d = std::make_unique<AppDelegate>(std::move(c));
        QObject::connect(&d->alerts, &AlertCenter::toastShown, [this] { toasts.push_back(*d->alerts.shown()); });
    }

    // Installs the kestrel of this build as the ready tool over a copy of `table`
    // (a file in the fixtures' smc-tool folder), so fan and charge words really run.
    void installKestrel(const std::string& keys) {
        if (!toolsupport::isRoot()) GTEST_SKIP() << "a ready tool must belong to root";
        smcTable = box.root + "/smc.keys";
        toolsupport::writeFile(smcTable, keys);
        setenv("PELORIN_SMC", ("file:" + smcTable).c_str(), 1);
        box.installFake(testsupport::readFile(std::string(PELORIN_BINARY_DIR) + "/tool/kestrel"));
        ASSERT_TRUE(toolReady()) << toolProblem().toStdString();
    }
    // The stored bytes of a key in the table, as hex.
    std::string smcKey(const char* key) const {
        for (const QString& line : QString::fromStdString(testsupport::readFile(smcTable)).split('\n')) {
            if (!line.startsWith(QLatin1String(key) + ' ')) continue;
            const QStringList fields = line.mid(line.lastIndexOf('"') + 1).simplified().split(' ');
            return fields.size() >= 2 ? fields[1].toLower().toStdString() : std::string();
        }
        return "absent";
    }
    QStringList fanLog() const {
        return QString::fromStdString(testsupport::readFile(Paths::logs() + "/fan.log")).split('\n', Qt::SkipEmptyParts);
    }
    bool fanLogHas(const QString& text) const {
        for (const QString& line : fanLog())
            if (line.contains(text)) return true;
        return false;
    }
    QStringList chargeCalls() {
        std::lock_guard lock(chargeMutex);
        return chargeWords;
    }

    // Time passes; work the clock runs on the main queue is served meanwhile.
    void advance(double seconds) {
        std::atomic<bool> done{false};
        std::thread t([&] {
            clock.advance(seconds);
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        t.join();
        QCoreApplication::processEvents();
    }
    // Runs the main queue's pending turns.
    void turn() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Lets the delegate's tool checks and installs under way answer.
    void toolAnswered() {
        d->waitForToolChecks();
        turn();
    }
    // Lets fan commands under way finish, with their main-queue halves (and the
    // tool checks that may start one).
    void settleFans() {
        toolAnswered();
        d->fan.waitForToolRuns();
        ASSERT_TRUE(waitUntil([&] { return !d->fan.busy(); }));
        turn();
    }

    // The render watcher reports to the delegate, as at start-up.
    void watchLoads() {
        d->render->onChange = [this](bool active) { d->renderChanged(active); };
        d->render->setEnabled(true);
        source->add(500, 1, "Resolve");
        source->apps = {{500, "Resolve"}};
        source->load(0.1, 0);
        advance(1);
    }
    // A full GPU load on the application until the watcher calls it heavy.
    void startLoad() {
        for (int i = 0; i < 40 && !d->render->activeApp(); ++i) {
            source->load(0.2, 1.0, {}, {{500, 1.0}});
            advance(1);
        }
        ASSERT_TRUE(d->render->activeApp());
    }
    // The application rests until the load is over.
    void endLoad() {
        for (int i = 0; i < 60 && d->render->activeApp(); ++i) {
            source->load(0.05, 0);
            advance(1);
        }
        ASSERT_FALSE(d->render->activeApp());
        turn();
    }

    QTemporaryDir home;
    ManualClock clock;
    toolsupport::ToolSandbox box;
    std::string smcTable;
    std::unique_ptr<Defaults> defaults;
    testsupport::FakeInhibitor inhibitor;
    std::unique_ptr<LoadHistory> history;
    std::unique_ptr<BatteryLog> batteries;
    AutoAwake awake{clock, inhibitor};
    std::shared_ptr<testsupport::ScriptedSource> source;
    std::vector<std::shared_ptr<HeldScanner::State>> scanStates;
    std::vector<std::shared_ptr<HeldScanner>> scans;
    std::unique_ptr<ScanStore> store;
    std::mutex chargeMutex;
    QStringList chargeWords;
    int chargeStatus = 0;
    std::mutex renderLogMutex;
    QStringList renderLog;
    std::shared_ptr<ScriptedReaders::Machine> machine = std::make_shared<ScriptedReaders::Machine>();
    std::vector<AlertCenter::Shown> toasts;
    // Changes the components before the next make().
    std::function<void(AppComponents&)> customize;
    std::unique_ptr<AppDelegate> d;
};

}  // namespace delegatetest
