/*
 * Turns a snapshot into what the network and fan tiles draw. Each function fills a new model from
 * its arguments and keeps nothing between calls, so a tile can compare it with the model it
 * already shows.
 */
#include "panel/net_fan_models.h"

#include <QStringList>

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/number_text.h"

NetworkTileModel networkTileModel(const Snapshot& s) {
    NetworkTileModel m;
    m.title = L10n::text("網路");
    m.no = 0;
    m.trailing = TrailingText{s.netName.isEmpty() ? L10n::text("未連線") : s.netName, Palette::ink2};
    m.lines = {{QStringLiteral("arrow.down"), formatRate(s.netDown)}, {QStringLiteral("arrow.up"), formatRate(s.netUp)}};
    return m;
}

FanTileModel fanTileModel(const Snapshot& s, const FanTileState& fan, const std::optional<QString>& activeApp) {
    FanTileModel m;
    m.title = L10n::text("風扇");
    m.no = 0;
    m.isMax = fan.mode == FanControl::Mode::max;
    QStringList speeds;
    for (const FanInfo& f : s.fans) speeds << fixedNumberText(f.rpm, 0);
    m.speed = s.fans.empty() ? QStringLiteral("—") : speeds.join(QStringLiteral(" / "));
    m.unit = QStringLiteral("rpm");

    // First match wins: a heavy load, fans forced by someone else, our own message.
    if (activeApp) {
        // The key is the finished text including the app's name, so another app counts as a new
        // status and FanTile animates the change.
        m.statusKey = L10n::format(L10n::text("高負載標記"), *activeApp);
        m.statusRole = Palette::hot;
    } else if (fan.heldByOther) {
        m.statusKey = L10n::text("其他軟體控制中");
        m.statusRole = Palette::hot;
    } else {
        m.statusKey = fan.message;
        m.statusRole = Palette::ink3;
    }
    m.status = m.statusKey.isEmpty() ? QStringLiteral(" ") : m.statusKey;

    m.pill = L10n::text(m.isMax ? "全開" : "自動");
    // The pill keeps naming the mode even while a busy control or an empty fan list disables the
    // tile.
    m.enabled = !fan.busy && !s.fans.empty();
    m.help = L10n::text("點一下切換");
    return m;
}
