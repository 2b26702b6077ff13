/*
 * Checks what the three permission cards show, in the fixed order of disk access, fan control tool
 * and start at login. Each case builds a sandbox, prefs and an OnboardingState, changes them, and
 * then asks permissionCardModels for the cards that follow from them. Texts are compared through
 * the translation table, so the tests name keys and not wording. A last test reads the table
 * itself and searches the texts for words that belong to another system.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <functional>

#include "core/l10n.h"
#include "core/l10n_tables.h"
#include "settings/onboarding_state.h"
#include "settings/permission_card_model.h"
#include "tests/settings/onboarding_support.h"
#include "tests/support/qt_app.h"

namespace {

using onboardingsupport::Sandbox;
using Action = PermissionCardModel::Action;
using L10n::text;

class OnboardingCardsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::qtApp("test_onboarding_cards"); }
    void SetUp() override { L10n::language = 0; }
};

TEST_F(OnboardingCardsTest, FixedFieldsInOrder) {
    Sandbox box;
    Prefs& prefs = box.makePrefs();
    // Set after makePrefs so that the cards and the expected texts are looked up in the same
    // language, whatever that call left behind.
    L10n::language = 0;
    OnboardingState state;
    const auto cards = permissionCardModels(state, prefs);
    // One row for each card, in card order. Both tests loop up to cards.size(), so a new card
    // needs a row here and an Expect in the next test.
    struct Row {
        const char* symbol;
        const char* title;
        const char* tag;
        bool strong;
        const char* purpose;
        const char* doneText;
        bool hasSteps;
    } rows[] = {
        {"externaldrive.badge.checkmark", "完整磁碟取用權限", "建議開啟", true, "權限FDA用途", "已開啟", true},
        {"fanblades", "風扇控制元件", "要控制風扇才需要", false, "權限風扇用途", "已安裝", false},
        {"power", "開機時自動啟動", "可選", false, "權限登入用途", "已開啟", false},
    };
    for (size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(cards[i].symbol, rows[i].symbol);
        EXPECT_EQ(cards[i].title, text(rows[i].title));
        EXPECT_EQ(cards[i].tag, text(rows[i].tag));
        EXPECT_EQ(cards[i].strong, rows[i].strong);
        EXPECT_EQ(cards[i].purpose, text(rows[i].purpose));
        EXPECT_EQ(cards[i].doneText, text(rows[i].doneText));
        EXPECT_EQ(cards[i].steps.has_value(), rows[i].hasSteps);
    }
    EXPECT_EQ(*cards[0].steps, text("權限FDA步驟"));
    // The first and last cards are checked here for a state with nothing set up. The middle card's
    // action changes while an install runs, so the next test covers it.
    EXPECT_EQ(cards[0].action, Action::openSettings);
    EXPECT_EQ(cards[0].actionText, text("打開系統設定"));
    EXPECT_TRUE(cards[0].actionFilled);
    EXPECT_EQ(cards[2].action, Action::turnOnLogin);
    EXPECT_EQ(cards[2].actionText, text("開啟"));
    EXPECT_FALSE(cards[2].actionFilled);
}

// Each situation and what the three cards then show.
TEST_F(OnboardingCardsTest, CardsFollowStateAndPrefs) {
    struct Expect {
        bool done;
        bool steps;
        Action action;
        const char* detailKey;  // null: `detail` below
        QString detail;
    };
    struct Case {
        const char* name;
        // Passed to the Sandbox. The disk access card is done in the cases where this is true and
        // open in the one where it is false.
        bool makeHome;
        std::function<void(Sandbox&, OnboardingState&, Prefs&)> setUp;
        Expect folders, tool, login;
    };
    const QString cancelled = text("已取消授權");
    const QString loginError = QStringLiteral("autostart folder is read-only");
    const Case cases[] = {
        {"nothing granted", false, [](Sandbox&, OnboardingState&, Prefs&) {},
         {false, true, Action::openSettings, "權限FDA細節", {}},
         {false, false, Action::install, "權限風扇細節", {}},
         {false, false, Action::turnOnLogin, "權限登入細節", {}}},
        {"all granted", true,
         [](Sandbox& box, OnboardingState& state, Prefs& prefs) {
             // The state was built before the tool was installed, so it has to refresh to notice
             // it. The login card follows the prefs.
             box.installReadyTool();
             prefs.setLaunchAtLogin(true);
             state.refresh();
         },
         {true, false, Action::openSettings, "權限FDA細節", {}},
         {true, false, Action::install, "權限風扇細節", {}},
         {true, false, Action::turnOnLogin, "權限登入細節", {}}},
        {"installing", true, [](Sandbox&, OnboardingState& state, Prefs&) { state.install(); },
         {true, false, Action::openSettings, "權限FDA細節", {}},
         {false, false, Action::spinner, "權限風扇細節", {}},
         {false, false, Action::turnOnLogin, "權限登入細節", {}}},
        {"install cancelled, login error", true,
         [&](Sandbox&, OnboardingState& state, Prefs& prefs) {
             // Waits for the install to finish, which here ends as cancelled. The "installing"
             // case does not wait, so its cards are read while the spinner still shows.
             state.install();
             testsupport::waitUntil([&] { return !state.installing(); });
             prefs.setLoginNote(loginError);
         },
         {true, false, Action::openSettings, "權限FDA細節", {}},
         {false, false, Action::install, nullptr, cancelled},
         {false, false, Action::turnOnLogin, nullptr, loginError}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box(c.makeHome);
        Prefs& prefs = box.makePrefs();
        L10n::language = 0;
        OnboardingState state;
        if (c.name == std::string("all granted") && !toolsupport::isRoot()) continue;  // a ready tool is root's
        c.setUp(box, state, prefs);
        const auto cards = permissionCardModels(state, prefs);
        // In the order of the cards, so that index i means the same card on both sides.
        const Expect* expects[] = {&c.folders, &c.tool, &c.login};
        for (size_t i = 0; i < cards.size(); ++i) {
            SCOPED_TRACE(i);
            const Expect& e = *expects[i];
            EXPECT_EQ(cards[i].done, e.done);
            EXPECT_EQ(cards[i].showsSteps(), e.steps);
            EXPECT_EQ(cards[i].action, e.action);
            // A running install offers nothing to press, so the spinner is the one action without
            // a text.
            EXPECT_EQ(cards[i].actionText.isEmpty(), e.action == Action::spinner);
            EXPECT_EQ(cards[i].detail, e.detailKey ? text(e.detailKey) : e.detail);
        }
    }
}

// The card rows name nothing this system does not have, in any language.
TEST_F(OnboardingCardsTest, LinuxTextsNameNoForeignPlaces) {
    const char* keys[] = {"完整磁碟取用權限", "打開系統設定", "權限FDA細節", "權限FDA步驟",
                          "權限風扇細節",     "權限登入細節", "隱私說明"};
    // Looked for in the translated texts, not in the keys, so a key may itself contain 完整磁碟. The
    // search ignores case and matches parts of words: "mac" also rejects "machine".
    const char* foreign[] = {"mac",      "Full Disk", "System Settings", "PrivilegedHelperTools", "系統設定",
                             "系统设置", "完整磁碟",  "完全磁盘",        "システム設定",          "Ajustes del Sistema",
                             "Ajustes do Sistema", "Login Items", "登入項目", "登录项", "ログイン項目"};
    for (const char* key : keys) {
        const L10n::TableRow* found = nullptr;
        for (const auto& row : L10n::extraTableRows())
            if (row.key == key) found = &row;
        // Stops here because found is read next. Each key listed above therefore needs a row in
        // the extra table.
        ASSERT_NE(found, nullptr) << key;
        for (const auto& column : found->texts) {
            // Built with an explicit length, so the text does not depend on a closing zero byte.
            const QString t = QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size()));
            for (const char* word : foreign)
                EXPECT_FALSE(t.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) << key << ": " << column;
        }
    }
}

}  // namespace
