#include <gtest/gtest.h>

#include <functional>

#include "core/l10n.h"
#include "settings/onboarding_state.h"
#include "settings/onboarding_view.h"
#include "settings/permission_card.h"
#include "settings/permission_card_model.h"
#include "tests/settings/onboarding_support.h"
#include "tests/support/text_fit.h"
#include "tests/support/view_pictures.h"

namespace {

using onboardingsupport::Sandbox;
using namespace testsupport;

class OnboardingViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guiApp("test_onboarding_view"); }
};

// Every state of the pictures in each look, with the colours the page fixes.
TEST_F(OnboardingViewTest, Pictures) {
    struct Case {
        const char* picture;
        bool makeHome;
        std::function<void(Sandbox&, OnboardingState&, Prefs&)> setUp;
    } cases[] = {
        {"onboarding", false, [](Sandbox&, OnboardingState&, Prefs&) {}},
        {"onboarding-done", true,
         [](Sandbox& box, OnboardingState& state, Prefs& prefs) {
             if (toolsupport::isRoot()) box.installReadyTool();
             prefs.setLaunchAtLogin(true);
             state.refresh();
         }},
        {"onboarding-installing", true, [](Sandbox&, OnboardingState& state, Prefs&) { state.install(); }},
        {"onboarding-error", true,
         [](Sandbox&, OnboardingState& state, Prefs&) {
             state.install();
             waitUntil([&] { return !state.installing(); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        Sandbox box(c.makeHome);
        Prefs& prefs = box.makePrefs();
        OnboardingState state;
        c.setUp(box, state, prefs);
        OnboardingView view(state, prefs, [] {});
        for (const Look look : allLooks) {
            L10n::language = look.language;
            view.rebuild();
            const QImage image = render(view, look);
            EXPECT_EQ(image.width(), OnboardingView::pageWidth);
            EXPECT_FALSE(savePicture(image, "onboarding", c.picture, look).empty());
            EXPECT_TRUE(probe(image, QPoint(3, 3), Palette::bg, look.scheme));
            const QRect card = view.card(0)->geometry();
            EXPECT_TRUE(probe(image, card.topLeft() + QPoint(80, 5), Palette::card, look.scheme));
        }
    }
    L10n::language = 0;
}

// A card's tag follows its title's last ink, also where the title wraps: it
// never floats off at the edge of the room the title had.
TEST_F(OnboardingViewTest, TagsSitBesideTheirTitles) {
    Sandbox box(false);
    Prefs& prefs = box.makePrefs();
    OnboardingState state;
    OnboardingView view(state, prefs, [] {});
    for (int language = 0; language < int(languageCodes.size()); ++language) {
        SCOPED_TRACE(languageCodes[language]);
        L10n::language = language;
        view.rebuild();
        render(view, Look{Palette::Scheme::light, language});  // lays the cards out
        const auto models = permissionCardModels(state, prefs);
        for (size_t i = 0; i < models.size(); ++i) {
            SCOPED_TRACE(models[i].title.toStdString());
            PermissionCard& card = *view.card(int(i));
            qreal titleRight = -1, tagLeft = -1;
            for (const TextBox& t : drawnTexts(card, language)) {
                if (t.text == models[i].tag) tagLeft = t.box.left();
                else if (!t.text.isEmpty() && models[i].title.contains(t.text.trimmed()))
                    titleRight = std::max(titleRight, t.box.right());
            }
            ASSERT_GE(titleRight, 0);
            ASSERT_GE(tagLeft, 0);
            // The spacing between them and the tag's own padding.
            EXPECT_GT(tagLeft, titleRight);
            EXPECT_LE(tagLeft - titleRight, 7 + 6 + 2);
        }
    }
    L10n::language = 0;
}

// The window manager draws the title bar above the page, so the header starts
// at the page's own top padding: no empty band left for a title bar inside.
TEST_F(OnboardingViewTest, HeaderStartsUnderTheTopPadding) {
    Sandbox box(false);
    Prefs& prefs = box.makePrefs();
    OnboardingState state;
    OnboardingView view(state, prefs, [] {});
    for (const Look look : allLooks) {
        L10n::language = look.language;
        view.rebuild();
        const QImage image = render(view, look);
        const QColor bg = Palette::color(Palette::bg, look.scheme);
        int first = -1;
        for (int y = 0; y < image.height() && first < 0; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue()) > 30) {
                    first = y;
                    break;
                }
            }
        EXPECT_GE(first, 16) << languageName(look.language);
        EXPECT_LT(first, 32) << languageName(look.language);
    }
    L10n::language = 0;
}

// The privacy note promises the update check only where there is a feed to
// check: drawn texts, in every language, with and without one.
TEST_F(OnboardingViewTest, PrivacyNoteNamesTheNetworkOnlyWithAnUpdateFeed) {
    Sandbox box(false);
    Prefs& prefs = box.makePrefs();
    OnboardingState state;
    OnboardingView view(state, prefs, [] {});
    EXPECT_FALSE(view.updateFeed()) << "this build has no update feed";
    for (bool feed : {false, true}) {
        view.setUpdateFeed(feed);
        for (int language = 0; language < 6; ++language) {
            L10n::language = language;
            view.rebuild();
            QString drawn;
            for (const TextBox& t : drawnTexts(view)) drawn += t.text;
            const QString withNetwork = L10n::text("隱私說明");
            const QString without = L10n::text("隱私說明不連網");
            EXPECT_TRUE(withNetwork.startsWith(without)) << language;
            EXPECT_NE(withNetwork, without);
            // Wrapped lines come as separate texts: compare without the breaks.
            drawn.remove(QLatin1Char(' '));
            // The note without the network is the first sentence of the one with it.
            EXPECT_EQ(drawn.contains(QString(withNetwork).remove(QLatin1Char(' '))), feed) << language;
            EXPECT_TRUE(drawn.contains(QString(without).remove(QLatin1Char(' ')))) << language;
        }
    }
    L10n::language = 0;
}

}  // namespace
