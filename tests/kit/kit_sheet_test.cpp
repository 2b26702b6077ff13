// One sheet with every small view and style in each state, in both schemes and
// two languages, for looking at.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "core/l10n.h"
#include "kit/bars.h"
#include "kit/big_number.h"
#include "kit/block.h"
#include "kit/buttons.h"
#include "kit/charts.h"
#include "kit/chip.h"
#include "kit/segmented.h"
#include "tests/kit/visual_env.h"

namespace {

// Depends on the index alone, so each run draws the same curve. Values stay within 4/3 of the
// swing around the base: 62 and 22 give at most 62 ± 29.3.
QList<double> wave(int n, double base, double swing) {
    QList<double> v;
    for (int i = 0; i < n; ++i) v.append(base + swing * std::sin(i / 7.0) + swing / 3 * std::sin(i / 2.3));
    return v;
}

// A plain widget holding a column of views, `spacing` apart.
QVBoxLayout* column(QWidget*& host, int spacing) {
    // The caller's pointer is overwritten with a new widget that has no parent yet, so the caller
    // must pass it on to an owner; the sheet hands it to a Block. The returned layout belongs to
    // the widget.
    host = new QWidget;
    auto* rows = new QVBoxLayout(host);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(spacing);
    return rows;
}

// A chip drawn with the paint helper, in the surrounding text colour.
class ChipLabel : public QWidget {
public:
    explicit ChipLabel(QString text) : text_(std::move(text)) {}
    // The layout reads this to give the chip its room, as the widget sets no size of its own.
    QSize sizeHint() const override { return Chip::size(text_).toSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Ink and scheme are looked up at each paint, so a scheme set after construction still
        // takes effect.
        Chip::paint(p, rect(), text_, Palette::color(Palette::ink, this), Palette::scheme(this));
    }

private:
    QString text_;
};

// The constructor builds the whole grid once, with texts in the language of that moment. Colours
// come later: colour() only records a role and a setter, and each paint runs the setters with the
// scheme then in force. So the scheme may change after construction, but the language may not.
class Sheet : public QWidget {
public:
    Sheet() {
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(12, 12, 12, 12);
        grid->setSpacing(10);

        auto* number = new QWidget;
        auto* numbers = new QHBoxLayout(number);
        numbers->setContentsMargins(0, 0, 0, 0);
        // The first tuple spells out the type because the braced entries after it cannot be
        // deduced on their own. The last field marks the value to be shown in the hot colour.
        for (auto [value, unit, hot] : {std::tuple{"42", "%", false}, {"87", "°C", true}, {"1.2", "GB/s", false}}) {
            auto* n = new BigNumber;
            n->setValue(value);
            n->setUnit(unit);
            // The pointer is captured by value: the setter runs long after this loop variable is
            // gone.
            colour(n, hot ? Palette::hot : Palette::ink, [n](const QColor& c) { n->setColor(c); });
            numbers->addWidget(n);
        }
        numbers->addStretch();
        auto* cpu = new Block(QStringLiteral("CPU"), number);
        cpu->setTrailing(QString("3.2 GHz"));
        grid->addWidget(cpu, 0, 0);

        QWidget* bars = nullptr;
        auto* barRows = column(bars, 6);
        // Fraction and reclaim: empty, half, full, a part to reclaim, and a reclaim larger than
        // the fraction itself.
        for (auto [f, reclaim] : {std::pair{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}, {0.7, 0.25}, {0.3, 0.6}}) {
            auto* bar = new HBar(nullptr, 6);
            bar->setFraction(f);
            bar->setReclaim(reclaim);
            barRows->addWidget(bar);
        }
        // The empty optional shows the bar without a limit.
        for (auto limit : {std::optional<double>(0.8), std::optional<double>()}) {
            auto* bar = new LimitBar;
            bar->setFraction(0.62);
            bar->setLimit(limit);
            barRows->addWidget(bar);
        }
        auto* memory = new Block(L10n::text("記憶體"), bars);
        grid->addWidget(memory, 0, 1);

        QWidget* charts = nullptr;
        auto* chartRows = column(charts, 6);
        // Three fillings: all 90 samples, half of them, and a chart that was never given values.
        auto* fullSpark = new Sparkline;
        fullSpark->setValues(wave(90, 45, 30));
        auto* halfSpark = new Sparkline;
        halfSpark->setValues(wave(45, 80, 25));
        colour(halfSpark, Palette::hot, [halfSpark](const QColor& c) { halfSpark->setColor(c); });
        chartRows->addWidget(fullSpark);
        chartRows->addWidget(halfSpark);
        chartRows->addWidget(new Sparkline);
        auto* load = new Block(QStringLiteral("GPU"), charts);
        grid->addWidget(load, 1, 0);

        QWidget* temps = nullptr;
        auto* tempRows = column(temps, 6);
        auto* fullTemp = new TempChart;
        // 360 values fill the chart, and the one added after it stays empty.
        fullTemp->setValues(wave(360, 62, 22));
        tempRows->addWidget(fullTemp);
        tempRows->addWidget(new TempChart);
        auto* temp = new Block(L10n::text("溫度"), temps);
        temp->setTrailing(QString("95 °C"));
        colour(temp, Palette::hot, [temp](const QColor& c) { temp->setTrailingColor(c); });
        grid->addWidget(temp, 1, 1);

        QWidget* controls = nullptr;
        auto* controlRows = column(controls, 8);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(6);
        chips->addWidget(new ChipButton(L10n::text("設定")));
        chips->addWidget(new ChipButton(L10n::text("全開"), true));
        auto* pressed = new ChipButton(L10n::text("自動"));
        // Sets the pressed look without a mouse. The filled variant gets the same below.
        pressed->setDown(true);
        chips->addWidget(pressed);
        auto* pressedFilled = new ChipButton(L10n::text("全開"), true);
        pressedFilled->setDown(true);
        chips->addWidget(pressedFilled);
        chips->addWidget(new ChipLabel(L10n::text("隱藏")));
        chips->addStretch();
        controlRows->addLayout(chips);
        auto* switches = new QHBoxLayout;
        auto* on = new DSSwitch;
        on->setChecked(true);
        switches->addWidget(on);
        switches->addWidget(new DSSwitch);
        switches->addStretch();
        controlRows->addLayout(switches);
        auto* seg = new Segmented;
        seg->setOptions({{L10n::text("跟隨系統"), 0}, {L10n::text("淺色"), 1}, {L10n::text("深色"), 2}});
        seg->setSelection(2);
        controlRows->addWidget(seg);
        auto* off = new Segmented;
        off->setOptions({{"1 s", 1}, {"2 s", 2}, {"5 s", 5}});
        off->setSelection(2);
        // Shows the disabled look, with a selection still set.
        off->setDisabled(true);
        controlRows->addWidget(off);
        auto* settings = new Block(L10n::text("外觀"), controls);
        // The controls take both columns of the last row.
        grid->addWidget(settings, 2, 0, 1, 2);
        // Must come last: the height is taken from the size hint, which counts only the blocks
        // already in the grid.
        resize(600, sizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The painter is a temporary that ends with this statement, so none is open on the sheet
        // while the setters below run.
        QPainter(this).fillRect(rect(), Palette::color(Palette::bg, this));
        for (auto& [role, apply] : colours_) apply(Palette::color(role, this));
    }

private:
    // A colour given to a view as a value follows the sheet's scheme.
    void colour(QWidget*, Palette::Role role, std::function<void(const QColor&)> apply) {
        // Nothing is applied yet: until the sheet's first paint the view keeps its own colour.
        colours_.push_back({role, std::move(apply)});
    }
    // The setters hold bare pointers to views inside the sheet, so a view must not be deleted
    // while the sheet can still paint.
    std::vector<std::pair<Palette::Role, std::function<void(const QColor&)>>> colours_;
};

TEST(KitSheet, EveryViewInEveryLook) {
    for (const auto& look : testsupport::allLooks) {
        // The sheet hands its views texts as values: looked up in the look's language.
        L10n::language = look.language;
        // A new sheet for each look, because the texts are fixed in the constructor.
        Sheet sheet;
        // Values handed to the views take the sheet's colours before drawing.
        Palette::setScheme(&sheet, look.scheme);
        testsupport::render(sheet, look);  // lays the sheet out and hands out its colours
        // Only this second picture is checked and saved; by now the views hold the colours handed
        // out in the first pass.
        const QImage image = testsupport::render(sheet, look);
        // The point (3, 3) lies inside the 12 pt margin, where no block covers the background.
        EXPECT_TRUE(testsupport::probe(image, {3, 3}, Palette::bg, look.scheme));
        EXPECT_FALSE(testsupport::savePicture(image, "kit", "kit", look).empty());
    }
}

}  // namespace
