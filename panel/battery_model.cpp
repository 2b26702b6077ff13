/*
 * Turns a battery reading, the limiter's state and a ranking of energy users into the finished
 * texts, colour roles and numbers of the battery block. batteryTrailing picks the single power
 * line of the title; batteryBlockModel puts it in the model, fills in the rest and returns early
 * when there is no charge method. Nothing computed is kept between calls, so equal inputs in one
 * language give equal models, and the view can skip those.
 */
#include "panel/battery_model.h"

#include <QStringList>

#include <algorithm>

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/number_text.h"

namespace {

const QString dot = QStringLiteral(" · ");

// " %.1fW" above 0.5 W, " 0W" otherwise; empty without a figure.
QString wattsText(const BatteryInfo& b) {
    if (!b.watts) return QString();
    if (*b.watts > 0.5) return QLatin1Char(' ') + fixedNumberText(*b.watts, 1) + QLatin1Char('W');
    return QStringLiteral(" 0W");
}

// An empty optional, not an empty text, marks a missing input figure: batteryTrailing branches on
// it.
std::optional<QString> inputText(const BatteryInfo& b) {
    if (!b.inputWatts) return std::nullopt;
    return L10n::format(QStringLiteral("%@ %.0fW"), L10n::text("輸入"), *b.inputWatts);
}

// Empty at 0.5 W or less, which makes batteryTrailing fall back to pausedOrPlugged even while the
// battery counts as charging.
QString chargeText(const BatteryInfo& b) {
    if (!b.watts || *b.watts <= 0.5) return QString();
    return L10n::format(QStringLiteral("%@ %.0fW"), L10n::text("充"), *b.watts);
}

QString pausedOrPlugged(const BatteryInfo& b) { return L10n::text(b.chargeInhibited == 1 ? "已暫停充電" : "接電源"); }

}  // namespace

// The order decides: full beats charging, charging beats plugged. With an input figure the second
// half describes the battery, so 60 W in and 0.3 W of charge reads "輸入 60W · 接電源".
QString batteryTrailing(const BatteryInfo& b) {
    if (const auto input = inputText(b)) {
        if (b.full) return *input + dot + L10n::text("已充飽");
        const QString charge = chargeText(b);
        if (b.charging && !charge.isEmpty()) return *input + dot + charge;
        return *input + dot + pausedOrPlugged(b);
    }
    if (b.full) return L10n::text("已充飽") + wattsText(b);
    if (b.charging) return L10n::text("充電中") + wattsText(b);
    if (b.plugged) return pausedOrPlugged(b) + wattsText(b);
    if (!b.minutesLeft) return L10n::text("使用電池");
    return L10n::text("剩餘") + QLatin1Char(' ') + formatMinutes(*b.minutesLeft);
}

BatteryBlockModel batteryBlockModel(const BatteryInfo& b, const ChargeLimitState& limiter,
                                    const std::vector<EnergyEntry>& top) {
    BatteryBlockModel m;
    m.title = L10n::text("電池");
    m.no = 5;
    m.trailing = TrailingText{batteryTrailing(b), Palette::ink2};

    // Exactly 20 % still counts as low, but only off the charger; number and bar share this test.
    const bool low = b.percent <= 20 && !b.plugged;
    m.percent = fixedNumberText(b.percent, 0);
    m.percentUnit = QStringLiteral("%");
    m.percentRole = low ? Palette::hot : Palette::ink;
    // The colour compares the measured health, never the rounded text.
    const QString health = b.health ? fixedNumberText(std::min(*b.health, 100.0), 0) + QLatin1Char('%')
                                    : QStringLiteral("—");
    const QString cycles = b.cycles ? integerText(*b.cycles) : QStringLiteral("—");
    m.health = L10n::text("健康度") + QLatin1Char(' ') + health + dot + L10n::text("循環") + QLatin1Char(' ') + cycles;
    // Health is capped at 100 for the text only. A measured 79.6 prints as "80%" and is still hot.
    m.healthRole = b.health && *b.health < 80 ? Palette::hot : Palette::ink2;
    if (!b.plugged && !top.empty()) {
        QStringList entries;
        for (const EnergyEntry& e : top) entries << e.id + QLatin1Char(' ') + fixedNumberText(e.watts, 1) + QLatin1Char('W');
        m.energy = L10n::text("最耗電") + QStringLiteral("：") + entries.join(dot);
    }

    m.fraction = b.percent / 100;
    // The mark goes away during a top-up, when the limit does not apply.
    if (limiter.enabled && !limiter.topUp) m.limitMark = limiter.limit / 100.0;
    m.barRole = low ? Palette::hot : Palette::graph;

    m.supported = b.chargeMethod != 0;
    m.limitLabel = L10n::text("充電上限");
    // The early return leaves the control fields at their defaults: switch off, no limit value, no
    // status.
    if (!m.supported) {
        m.unsupportedHint = L10n::text("請用系統內建");
        m.settingsLabel = L10n::text("系統設定");
        return m;
    }
    m.limitOn = limiter.enabled;
    if (limiter.enabled)
        m.limitValue = limiter.topUp ? TrailingText{L10n::text("充飽一次"), Palette::hot}
                                     : TrailingText{integerText(limiter.limit) + QLatin1Char('%'), Palette::ink};
    // Clamping first keeps the step within the slider's 10 to 20, and the division rounds down: 83
    // gives 16, 30 gives 10.
    m.sliderStep = std::clamp(limiter.limit, 50, 100) / 5;
    m.topUpLabel = L10n::text("充飽一次");
    m.topUpEnabled = b.plugged && !limiter.topUp;
    // A message shows even with the limiter off and replaces the explanation, which names the
    // limit and 3 below it, such as 80 and 77.
    m.statusIsMessage = !limiter.message.isEmpty();
    if (m.statusIsMessage)
        m.status = TrailingText{limiter.message, Palette::hot};
    else if (limiter.enabled)
        m.status = TrailingText{L10n::format(L10n::text("到上限說明"), limiter.limit, limiter.limit - 3), Palette::ink3};
    return m;
}
