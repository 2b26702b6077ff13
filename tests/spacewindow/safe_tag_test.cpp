// The verdict's capsule and symbol: how the verdicts look apart, the pixels the design fixes, the pictures.
#include "spacewindow/safe_tag.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdlib>
#include <vector>

#include "core/l10n.h"
#include "kit/fonts.h"
#include "space/safety_rules.h"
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

// Pixels of `image` within 24 of `colour` in every channel.
int pixelsNear(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= 24 && std::abs(c.green() - colour.green()) <= 24 &&
                 std::abs(c.blue() - colour.blue()) <= 24;
        }
    return n;
}

// Where `image` differs from the window's background, as a mask on a fixed canvas.
QImage inkMask(const QImage& image, const QColor& bg) {
    QImage mask(32, 32, QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 0; y < std::min(32, image.height()); ++y)
        for (int x = 0; x < std::min(32, image.width()); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue());
            if (d > 40) mask.setPixel(x, y, 255);
        }
    return mask;
}

int differingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// What may go (ok, app) stands out in the hot colour, in tag and symbol alike;
// the other verdicts never use it. Each verdict but "your call" has a symbol of
// its own that the list rows show.
TEST_F(SafeTagTest, WhatMayGoIsHotAndEachVerdictHasItsOwnSymbol) {
    for (const Palette::Scheme scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        SCOPED_TRACE(testsupport::schemeName(scheme));
        const QColor bg = Palette::color(P::bg, scheme);
        const QColor hot = testsupport::over(Palette::color(P::hot, scheme), bg);
        std::vector<QImage> symbols;
        const QImage blank = inkMask(QImage(), bg);
        for (const Safety s : allVerdicts) {
            SCOPED_TRACE(int(s));
            const bool mayGo = s == Safety::ok || s == Safety::app;
            SafeTag tag(s);
            const QImage tagImage = spacetest::renderOverBackground(tag, {scheme, testsupport::en});
            if (mayGo) {
                EXPECT_GE(pixelsNear(tagImage, hot), 40);
            } else {
                EXPECT_EQ(pixelsNear(tagImage, hot), 0);
            }

            SafeIcon icon(s);
            icon.setFont(Fonts::ui(12));
            const QImage iconImage = spacetest::renderOverBackground(icon, {scheme, testsupport::en});
            if (mayGo) {
                EXPECT_GE(pixelsNear(iconImage, hot), 10);
            } else {
                EXPECT_EQ(pixelsNear(iconImage, hot), 0);
            }
            const QImage mask = inkMask(iconImage, bg);
            if (s == Safety::maybe) {
                EXPECT_EQ(differingPixels(mask, blank), 0) << "no symbol";
                continue;
            }
            EXPECT_GE(differingPixels(mask, blank), 20) << "a symbol that shows";
            for (const QImage& other : symbols) EXPECT_GE(differingPixels(mask, other), 10) << "two symbols alike";
            symbols.push_back(mask);
        }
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
            // The words the rest of the window shows for the verdict.
            const QString text = safetyLabel(s);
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
        EXPECT_EQ(icon.toolTip(), safetyLabel(s));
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
