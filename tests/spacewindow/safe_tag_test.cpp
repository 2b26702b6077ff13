// The verdict's capsule and symbol: the table, the pixels the design fixes, the pictures.
#include "spacewindow/safe_tag.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/l10n.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "tests/spacewindow/view_backdrop.h"
#include "tests/support/view_pictures.h"
#include "tests/support/text_fit.h"

namespace {

using P = Palette::Role;
using testsupport::Look;

class SafeTagTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::guiApp("test_safetag"); }
};

constexpr Safety allVerdicts[] = {Safety::ok, Safety::app, Safety::maybe, Safety::keep, Safety::auto_};

TEST_F(SafeTagTest, VerdictTable) {
    const struct {
        Safety s;
        const char* key;
        P text;
        std::optional<P> fill, border;
        bool dashed;
        std::string_view symbol;
        std::optional<P> icon;
    } rows[] = {
        {Safety::ok, "可以刪", P::hot, std::nullopt, P::hot, false, "trash", P::hot},
        {Safety::app, "到原 App 刪", P::hot, std::nullopt, P::hot, true, "arrow.up.forward.app", P::hot},
        {Safety::maybe, "看情況", P::ink2, std::nullopt, P::ink3, false, "", std::nullopt},
        {Safety::keep, "不要刪", P::ink2, P::track, std::nullopt, false, "lock.fill", P::ink3},
        {Safety::auto_, "系統自己管", P::ink3, P::track, std::nullopt, false, "clock.arrow.circlepath", P::ink3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        const SafeTagStyle tag = safeTagStyle(r.s);
        EXPECT_STREQ(tag.labelKey, r.key);
        EXPECT_EQ(tag.text, r.text);
        EXPECT_EQ(tag.fill, r.fill);
        EXPECT_EQ(tag.border, r.border);
        EXPECT_EQ(tag.dashed, r.dashed);
        const SafeIconStyle icon = safeIconStyle(r.s);
        EXPECT_STREQ(icon.labelKey, r.key);
        EXPECT_EQ(icon.symbol, r.symbol);
        EXPECT_EQ(icon.color, r.icon);
        if (!r.symbol.empty()) {
            EXPECT_TRUE(Symbols::has(r.symbol));
        }
        // Every label has its own text in every language.
        for (int language = 1; language < 6; ++language) {
            L10n::language = language;
            EXPECT_NE(L10n::text(r.key), QString::fromUtf8(r.key)) << language;
        }
        L10n::language = 0;
    }
}

TEST_F(SafeTagTest, KeepTagIsFilledWithoutBorder) {
    for (const Palette::Scheme scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        SafeTag tag(Safety::keep);
        const QImage image = spacetest::renderOverBackground(tag, {scheme, testsupport::en});
        const QColor bg = Palette::color(Palette::bg, scheme);
        ASSERT_EQ(image.height(), 16);
        // Left of the text, inside the capsule, and on its top edge: only the fill.
        EXPECT_TRUE(testsupport::probe(image, {4, 8}, P::track, scheme, bg));
        EXPECT_TRUE(testsupport::probe(image, {image.width() / 2, 0}, P::track, scheme, bg));
    }
}

TEST_F(SafeTagTest, AppTagBorderIsDashed) {
    for (const Palette::Scheme scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        SCOPED_TRACE(testsupport::schemeName(scheme));
        // Four pixels per point: the 1-point line covers rows 0 to 3 and each dash is 10 pixels.
        SafeTag tag(Safety::app);
        const QImage image = spacetest::renderOverBackground(tag, {scheme, testsupport::en}, 4);
        const QColor hot = testsupport::over(Palette::color(P::hot, scheme), Palette::color(P::bg, scheme));
        const QColor bg = Palette::color(P::bg, scheme);
        int runs = 0, onPixels = 0, offPixels = 0;
        bool wasOn = false;
        // Along the straight part of the top edge, away from the rounded ends.
        for (int x = 40; x < image.width() - 40; ++x) {
            const bool on = testsupport::probe(image, {x, 1}, hot);
            const bool off = testsupport::probe(image, {x, 1}, bg);
            onPixels += on;
            offPixels += off;
            if (on && !wasOn) ++runs;
            if (on || off) wasOn = on;
        }
        EXPECT_GE(runs, 3);
        EXPECT_GT(onPixels, offPixels);
        EXPECT_GT(offPixels, 0);
        // Solid borders have no gaps.
        SafeTag ok(Safety::ok);
        const QImage solid = spacetest::renderOverBackground(ok, {scheme, testsupport::en}, 4);
        for (int x = 40; x < solid.width() - 40; ++x) EXPECT_TRUE(testsupport::probe(solid, {x, 1}, hot)) << x;
    }
}

TEST_F(SafeTagTest, SizeFollowsTheText) {
    for (const int language : {0, 1, 4}) {
        L10n::language = language;
        for (const Safety s : allVerdicts) {
            SafeTag tag(s);
            const QString text = L10n::text(safeTagStyle(s).labelKey);
            const int width = int(std::ceil(QFontMetricsF(Fonts::ui(10)).horizontalAdvance(text))) + 12;
            EXPECT_EQ(tag.sizeHint(), QSize(width, 16)) << text.toStdString();
            // Its container neither stretches it nor gets narrower than it.
            QWidget box;
            auto* row = new QHBoxLayout(&box);
            row->setContentsMargins(0, 0, 0, 0);
            auto* t = new SafeTag(s);
            row->addWidget(t);
            box.resize(400, 60);
            row->activate();
            EXPECT_EQ(t->size(), QSize(width, 16));
            EXPECT_EQ(box.minimumSizeHint().width(), width);
        }
    }
    L10n::language = 4;
    const int spanish = SafeTag(Safety::app).sizeHint().width();
    L10n::language = 0;
    EXPECT_GT(spanish, SafeTag(Safety::app).sizeHint().width());
}

TEST_F(SafeTagTest, IconSizeAndTooltip) {
    L10n::language = 1;
    for (const Safety s : allVerdicts) {
        SafeIcon icon(s);
        icon.setFont(Fonts::ui(12));
        EXPECT_EQ(icon.toolTip(), L10n::text(safeIconStyle(s).labelKey));
        if (s == Safety::maybe) {
            EXPECT_EQ(icon.sizeHint(), QSize(1, 1));
        } else {
            EXPECT_GE(icon.sizeHint().height(), 10);
            EXPECT_LE(icon.sizeHint().height(), 16);
        }
    }
    L10n::language = 0;
}

// The five tags over the window background, and the four icons at font 12.
class Sheet final : public QWidget {
public:
    Sheet() {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(10);
        auto* tags = new QHBoxLayout;
        auto* icons = new QHBoxLayout;
        tags->setSpacing(8);
        icons->setSpacing(14);
        for (const Safety s : allVerdicts) {
            tags->addWidget(new SafeTag(s));
            auto* icon = new SafeIcon(s);
            icon->setFont(Fonts::ui(12));
            icons->addWidget(icon);
        }
        tags->addStretch();
        icons->addStretch();
        column->addLayout(tags);
        column->addLayout(icons);
    }
};

TEST_F(SafeTagTest, Pictures) {
    for (const Look look : testsupport::allLooks) {
        L10n::language = look.language;
        Sheet sheet;
        sheet.adjustSize();
        EXPECT_FALSE(testsupport::savePicture(spacetest::renderOverBackground(sheet, look, 3), "spacewindow", "safetag", look).empty());
        EXPECT_TRUE(testsupport::textsFit(sheet, "safetag", look.language));
    }
    L10n::language = 0;
}

}  // namespace
