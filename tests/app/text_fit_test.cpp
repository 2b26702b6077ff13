// Every view with fixed widths, laid out in each of the six languages with the
// application's fonts: no text runs past the room it is drawn in, none is
// elided where the view does not mean to elide, no two texts overlap, and none
// is a lookup key in place of its text.
#include <gtest/gtest.h>

#include "space/path_profile.h"
#include "space/safety_rules.h"
#include "spacewindow/node_tip.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "core/charge_limiter.h"
#include "core/energy_monitor.h"
#include "core/fan_control.h"
#include "core/l10n.h"
#include "diagnostics/fake_menu_bar.h"
#include "diagnostics/snapshot_samples.h"
#include "kit/fonts.h"
#include "panel/awake_card.h"
#include "panel/battery_card.h"
#include "panel/disk_flyout.h"
#include "panel/eject_flyout.h"
#include "panel/load_card.h"
#include "platform/runtime/paths.h"
#include "services/alerts/alert_toast.h"
#include "services/history/load_history.h"
#include "settings/onboarding_state.h"
#include "settings/onboarding_view.h"
#include "settings/settings_view.h"
#include "space/scan_store.h"
#include "spacewindow/space_model.h"
#include "spacewindow/space_view.h"
#include "tests/settings/onboarding_support.h"
#include "tests/settings/settings_env.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/text_fit.h"
#include "tests/support/view_pictures.h"

namespace {

using testsupport::drawnTexts;
using testsupport::fitFailures;
using testsupport::languageCodes;
using testsupport::TextBox;

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

// Each test passes its views to check(), which gathers what is wrong in failures_, and then calls
// expectAllFit() once at its end. check() by itself fails a test just for a view that draws
// nothing, so a test that leaves out the last call passes whatever was gathered.
class TextFit : public ::testing::Test {
protected:
    // The environment is set before guiApp(), so whatever the application starts already sees the
    // test's own folders and bus address.
    void SetUp() override {
        // Settings, histories and logs of this process stay in a folder of its own.
        static QTemporaryDir dir;
        // The folder is static, so one temporary directory serves all the tests of the process and
        // is removed at exit. Setting the same three values again for each test does no harm.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            setenv(name, dir.path().toLocal8Bit().constData(), 1);
        // Nothing listens at this address, so a connection to the session bus fails instead of
        // reaching the desktop of whoever runs the tests.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
        testsupport::guiApp("text-fit");
    }
    // The language is a global and check() leaves it at the last index, so it is put back to 0
    // before the next test starts.
    void TearDown() override { L10n::language = 0; }

    // Builds `make`'s view in every language and checks what it draws.
    void check(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make,
               const std::function<bool(const TextBox&)>& mayElide = {}, const QSet<QString>& outside = {}) {
        // One index serves both languageCodes and L10n::language, so the two must keep the same
        // order, or a failure would be reported under the wrong language.
        for (int language = 0; language < int(languageCodes.size()); ++language) {
            // The language has to be set before make() runs, because a builder may look up its
            // texts while it creates the view.
            L10n::language = language;
            std::unique_ptr<QWidget> view = make();
            settle();
            const QList<TextBox> texts = drawnTexts(*view);
            // An empty list has nothing that could be cut or overlap, so it would pass the checks
            // below unnoticed. As an EXPECT it still lets the remaining languages run.
            EXPECT_FALSE(texts.isEmpty()) << name.toStdString() << " " << languageCodes[language] << " drew no text";
            // With no mayElide given, every elided text counts as a failure; a view that shortens
            // a text on purpose passes a predicate that accepts just that text.
            failures_ << fitFailures(name, QString::fromLatin1(languageCodes[language]), texts, mayElide);
            failures_ << testsupport::rawKeyFailures(name, language, texts, outside);
        }
    }
    // One message lists the failures of all views and languages, so a single run shows everything
    // that has to be shortened. It belongs after the last check() of a test.
    void expectAllFit() { EXPECT_TRUE(failures_.isEmpty()) << joined(failures_).toStdString(); }

    // Grows over all check() calls of a test and is never cleared. GoogleTest makes a new fixture
    // object for each test, so it starts empty there.
    QStringList failures_;
};

// The checker itself: a model's text past its rectangle, a view's cut and
// elided labels, and two labels over each other.
TEST_F(TextFit, FindsCutElidedAndOverlappingTexts) {
    const QFont font = Fonts::ui(13);
    const QString text = QStringLiteral("Frecuencia de actualización");
    // The text's own advance in this font is the measure for both boxes below: 10 less is too
    // narrow, 1 more is just enough.
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    // The first box is 10 too narrow and must be reported. The second has 1 to spare and starts at
    // y 30, below the first one's end at 20, so it adds neither a cut nor an overlap.
    const QStringList model = fitFailures(
        "model", "es", {testsupport::laidOut(text, font, QRectF(0, 0, width - 10, 20)),
                        testsupport::laidOut(text, font, QRectF(0, 30, width + 1, 20), Qt::AlignRight | Qt::AlignVCenter)});
    // An ASSERT, because the lines below index model[0].
    ASSERT_EQ(model.size(), 1) << joined(model).toStdString();
    EXPECT_TRUE(model[0].startsWith(QStringLiteral("model es: \"Frecuencia de actualización\" is cut: ")))
        << model[0].toStdString();
    EXPECT_TRUE(model[0].contains(QStringLiteral("pt right"))) << model[0].toStdString();

    QWidget view;
    view.setFixedSize(200, 60);
    // A QLabel does not shorten its text by itself, so at 80 pixels the end of the text is simply
    // lost: the cut case. The view owns the labels and deletes them.
    auto* cut = new QLabel(text, &view);
    cut->setFont(font);
    cut->setGeometry(0, 0, 80, 20);
    // Here the string is shortened to the label's 80 pixels beforehand. It fits its room and ends
    // in an ellipsis, so it has to be reported as elided and not as cut.
    auto* elided = new QLabel(QFontMetrics(font).elidedText(text, Qt::ElideRight, 80), &view);
    elided->setFont(font);
    elided->setGeometry(0, 20, 80, 20);
    // This label covers x 100 to 200 and the next one x 110 to 200, both in the rows 40 to 60, so
    // the two texts collide. The pairs above lie in rows of their own.
    auto* under = new QLabel(QStringLiteral("General"), &view);
    under->setFont(font);
    under->setGeometry(100, 40, 100, 20);
    auto* over = new QLabel(QStringLiteral("Acerca"), &view);
    over->setFont(font);
    over->setGeometry(110, 40, 90, 20);
    const QList<TextBox> texts = drawnTexts(view);
    // The checks below count on the texts coming in the order the labels were made; texts[1] is
    // the elided one.
    ASSERT_EQ(texts.size(), 4);
    const QStringList found = fitFailures("view", "es", texts);
    // Three failures from four labels: one cut, one elided, and one for the overlapping pair, in
    // that order.
    ASSERT_EQ(found.size(), 3) << joined(found).toStdString();
    EXPECT_TRUE(found[0].contains(QStringLiteral("is cut: "))) << found[0].toStdString();
    EXPECT_TRUE(found[1].endsWith(QStringLiteral("(QLabel) is elided"))) << found[1].toStdString();
    EXPECT_TRUE(found[2].contains(QStringLiteral("\"General\" (QLabel) overlaps \"Acerca\""))) << found[2].toStdString();
    // An elided text the view means to elide passes.
    EXPECT_EQ(fitFailures("view", "es", {texts[1]}, [](const TextBox&) { return true; }), QStringList());
}

TEST_F(TextFit, Panel) {
    // One panel to lay out: the prefix of its failure messages, the readings it shows, and whether
    // a newer version is announced.
    struct Machine {
        const char* name;
        Snapshot snapshot;
        bool update;
    };
    // Every row expanded, the start-up volume with both purgeable lines.
    Snapshot expanded = testsupport::desktopSnapshot();
    expanded.volumes[0].purgeable = 48'200'000'000;
    expanded.volumes[0].snapshots = 3;
    Snapshot purgeable = testsupport::laptopSnapshot();
    purgeable.volumes[0].purgeable = 12'500'000'000;
    const Machine machines[] = {{"panel-desktop", expanded, false},
                                {"panel-laptop", purgeable, false},
                                {"panel-update", testsupport::desktopSnapshot(), true}};
    for (const Machine& m : machines) {
        // A new rig for each machine keeps the expanded disks and the readings of one case out of
        // the next.
        testsupport::PanelRig rig("textfit-panel");
        QSet<QString> ids;
        for (const VolumeInfo& v : m.snapshot.volumes) ids << v.id;
        // Every volume's id is stored as expanded before a panel is built, so the rows' details
        // are part of what is measured.
        rig.app->prefs.setExpandedDisks(ids);
        testsupport::feed(rig.app->sampler(), rig.clock, m.snapshot);
        // UpdateState is shared by the whole process, not part of the rig, so this version stays
        // pending until it is cleared after the check.
        if (m.update) UpdateState::shared().setPending(QStringLiteral("1.12.3"));
        // The builder captures by reference. That holds because check() calls it before returning,
        // while m and rig are still alive.
        check(QString::fromLatin1(m.name), [&]() -> std::unique_ptr<QWidget> {
            // check() sets only the global language; the preferences get the same index so that
            // the two agree while the panel is built.
            rig.app->prefs.setLanguage(L10n::language);
            auto panel = rig.makePanel();
            panel->reduceMotion = true;
            settle();
            // The size hint is read after settle(), when pending layout work is done, so the panel
            // gets the height this language's texts need.
            panel->resize(panel->sizeHint());
            return panel;
        });
        // Cleared for the next machine and the next test. Failures inside check() do not stop the
        // test, so this line is reached after them too.
        UpdateState::shared().setPending(std::nullopt);
    }
    expectAllFit();
}

// The charge limiter's notes in the battery block's status line, which wraps.
TEST_F(TextFit, ChargeNotes) {
    testsupport::PanelRig rig("textfit-charge");
    rig.app->charge.setEnabledValue(true);
    testsupport::feed(rig.app->sampler(), rig.clock, testsupport::laptopSnapshot());
    check(QStringLiteral("panel-charge-unsupported"), [&]() -> std::unique_ptr<QWidget> {
        rig.app->prefs.setLanguage(L10n::language);
        // The note is looked up inside the builder, once per language. Set once outside, it would
        // stay in the language that was current then.
        rig.app->charge.setMessage(L10n::text("不支援充電控制"));
        auto panel = rig.makePanel();
        panel->reduceMotion = true;
        settle();
        panel->resize(panel->sizeHint());
        return panel;
    });
    expectAllFit();
}

TEST_F(TextFit, Cards) {
    namespace S = SnapshotSamples;
    // The title is the volume's own name (with its size): a long name is cut at the end of its one line.
    const auto name = [](const char* volume) {
        // The pointer is captured by value because the returned predicate outlives this call. It
        // compares just the start of the text, since the size may follow the name.
        return [volume](const TextBox& t) { return t.text.startsWith(QString::fromUtf8(volume)); };
    };
    // The predicate lets the title alone be elided; a shortened text elsewhere on the card still
    // fails.
    check("card-disk", [] { return std::make_unique<DiskFlyout>(S::startup(), [] {}); }, name(S::startupName));
    check("card-disk-external", [] { return std::make_unique<DiskFlyout>(S::editingDrive(), [] {}); },
          name(S::editingDriveName));
    check("card-battery",
          [] { return std::make_unique<BatteryFlyout>(*testsupport::laptopSnapshot().battery); });
    // The awake card is built on this rig's preferences, so the rig has to outlive the check that
    // uses it.
    testsupport::PanelRig rig("textfit-cards");
    check("card-awake", [&] { return std::make_unique<AwakeFlyout>(rig.app->prefs); });
    check("card-load", [] { return std::make_unique<LoadFlyout>(); });
    check("card-eject", [] {
        return std::make_unique<EjectFlyout>(
            std::vector<DiskUsers::User>{DiskUsers::User{1, QStringLiteral("Corvid Cut"), std::nullopt},
                                         DiskUsers::User{2, QStringLiteral("rsync"), std::nullopt}},
            QStringLiteral("Vela SSD 剪輯用"));
    });
    expectAllFit();
}

TEST_F(TextFit, Toasts) {
    // The title is looked up within the builder and so changes with the language, while the detail
    // is the same string in all of them.
    check("toast-short", [] {
        return std::make_unique<AlertToast>(QStringLiteral("exclamationmark.triangle.fill"), L10n::text("硬碟快滿"),
                                            QStringLiteral("Debian 88.6 GB"), true, [] {});
    });
    // The detail mixes Chinese, which can break between characters, with English, which breaks at
    // blanks, so both kinds of wrapping occur in one text.
    check("toast-long", [] {
        return std::make_unique<AlertToast>(
            QStringLiteral("checkmark.seal.fill"), L10n::text("偵測到記憶卡"),
            QStringLiteral("持續約 12 分鐘，風扇已回到自動。這是一段比較長的說明文字，用來測試換行。 A longer detail "
                           "that has to wrap over several lines of the card."),
            false, [] {});
    });
    expectAllFit();
}

TEST_F(TextFit, SettingsPages) {
    // With the backup app installed, so that its switch is on the General page too.
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    // The path lies in the temporary data folder from SetUp(), so no real application entry is
    // touched.
    ASSERT_TRUE(QDir().mkpath(apps));
    QFile entry(apps + "/com.tamsel.ferrowen.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Ferrowen\nExec=/bin/true\n");
    // Closing writes the buffered entry to disk before the first page looks for it.
    entry.close();
    // Each tab is laid out without and with the helper; tab 0 gives the names "settings-tab0" and
    // "settings-tab0-helper".
    for (int tab = 0; tab < settingsTabCount; ++tab)
        for (const bool helper : {false, true}) {
            settingstest::Store store;
            check(QStringLiteral("settings-tab%1%2").arg(tab).arg(helper ? "-helper" : ""), [&]() -> std::unique_ptr<QWidget> {
                store.prefs->setLanguage(L10n::language);
                auto view = std::make_unique<SettingsView>(*store.prefs, nullptr, [] {}, std::function<void(int)>(),
                                                           std::function<void()>(), std::nullopt, tab, helper);
                // The width is fixed, so longer texts wrap and need more height. Asking
                // heightForWidth() gives each language the height it needs at that width.
                view->resize(SettingsView::viewWidth, view->heightForWidth(SettingsView::viewWidth));
                return view;
            });
        }
    expectAllFit();
}

TEST_F(TextFit, Onboarding) {
    onboardingsupport::Sandbox box;
    Prefs& prefs = box.makePrefs();
    OnboardingState state;
    // The view is checked with the update feed off and on, under separate names so that a failure
    // tells which of the two it came from.
    for (bool feed : {false, true})
        check(feed ? "onboarding-update-feed" : "onboarding", [&] {
            prefs.setLanguage(L10n::language);
            auto view = std::make_unique<OnboardingView>(state, prefs, [] {});
            view->setUpdateFeed(feed);
            // Rebuilt after setUpdateFeed(), so that the contents are made with the value just
            // set.
            view->rebuild();
            return view;
        });
    expectAllFit();
}

// The key check itself: a lookup language out of range draws the keys, and the
// check names them; the same view in English shows none.
TEST_F(TextFit, FindsKeysShownInPlaceOfTexts) {
    onboardingsupport::Sandbox box;
    Prefs& prefs = box.makePrefs();
    OnboardingState state;
    OnboardingView view(state, prefs, [] {});
    view.rebuild();
    // The view is already built at this point, so the keys can only show up if its texts are
    // looked up when they are drawn.
    L10n::language = 99;
    // The 1 is just the language to report, which gives the "en" in the message; the lookup itself
    // still runs with 99.
    const QStringList found = testsupport::rawKeyFailures("onboarding", 1, drawnTexts(view));
    // Restored before the expectations, so that the second drawing below finds real English texts
    // in the same view.
    L10n::language = 1;
    EXPECT_TRUE(found.join('\n').contains(QStringLiteral("onboarding en: the key \"歡迎說明\" is shown"))) << joined(found).toStdString();
    EXPECT_EQ(testsupport::rawKeyFailures("onboarding", 1, drawnTexts(view)), QStringList());
}

TEST_F(TextFit, SpaceWindow) {
    namespace S = SnapshotSamples;
    const SampleStartupTree tree = sampleStartupTree(Paths::home());
    // The store is shared by the process. Both results are in it before a model or view is made,
    // so the views find finished scans.
    ScanStore::shared().setResult(sampleStartupScan(tree));
    ScanStore::shared().setResult(sampleCardScan());
    std::unique_ptr<Sampler> sampler =
        sampleSampler(testsupport::desktopSnapshot(), {S::startup(), S::largeExternal(), S::cameraCard()});
    // The sample's folder names are a Chinese user's, and the names the scan gave
    // its own nodes stay as it made them: outside texts, not keys.
    QSet<QString> names;
    // A std::function and not auto, because the lambda has to call itself by name to walk down the
    // tree.
    const std::function<void(const SpaceNode&)> collect = [&](const SpaceNode& node) {
        // The length is passed along with the data, so the conversion does not depend on a
        // terminating zero.
        names << QString::fromUtf8(node.name().data(), qsizetype(node.name().size()));
        for (const SpaceNodePtr& child : node.children) collect(*child);
    };
    collect(*tree.root);
    for (const SpaceModel::Tab tab : {SpaceModel::Tab::map, SpaceModel::Tab::top, SpaceModel::Tab::dups}) {
        // One model serves the views of all languages in turn. It is declared outside the builder
        // because each view refers to it until check() destroys that view.
        SpaceModel model(*sampler);
        model.setTab(tab);
        check(QStringLiteral("space-tab%1").arg(int(tab)), [&]() -> std::unique_ptr<QWidget> {
            auto view = std::make_unique<SpaceView>(model, ScanStore::shared(), model.dups());
            view->resize(1080, 680);
            view->show();
            settle();
            return view;
        }, {}, names);
    }
    expectAllFit();
}

// The hover cards of the system's places whose verdicts explain themselves at length.
TEST_F(TextFit, SystemPlaceCards) {
    for (const char* path : {"/usr/local", "/var/cache/apt", "/root", "/var/lib/containers"}) {
        // The slashes become dashes to give a plain name: "/usr/local" is reported as
        // "node-tip-usr-local".
        check(QStringLiteral("node-tip%1").arg(QString::fromUtf8(path)).replace('/', '-'), [&]() -> std::unique_ptr<QWidget> {
            auto tip = std::make_unique<NodeTip>();
            // Made anew in each language, with a user's verdict whoever runs the test.
            const std::string_view name = std::string_view(path).substr(std::string_view(path).rfind('/') + 1);
            // The name is what follows the last slash: "apt" for "/var/cache/apt" and "root" for
            // "/root". Each path in the list has a slash, so rfind() always finds one.
            SpaceNodePtr node = SpaceNode::make(name, path, SpaceNode::Kind::dir, 2'900'000'000, 120);
            // The verdict is put on the node before the card gets it. The profile names a fixed
            // home folder, so the result does not depend on the account running the test.
            node->presetSafety(SafetyRules::forLinux(linuxProfile("/home/ann")).info(path, name));
            tip->setNode(node, std::nullopt);
            tip->show();
            return tip;
        });
    }
    expectAllFit();
}

TEST_F(TextFit, MenuBarTitle) {
    testsupport::PanelRig rig("textfit-title");
    rig.app->prefs.setShowGPU(true);
    rig.app->prefs.setShowTemp(true);
    rig.app->prefs.setShowRAM(true);
    rig.app->prefs.setShowBattery(true);
    check("status-title", [&] {
        rig.app->prefs.setLanguage(L10n::language);
        // The last argument turns compact mode off, so the title carries the figures that are
        // switched on and not just those with a warning.
        return std::make_unique<StatusTitleLabel>(menuBarTitle(testsupport::laptopSnapshot(), rig.app->prefs, false));
    });
    expectAllFit();
}

}  // namespace
