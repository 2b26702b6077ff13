/*
 * Works out what the panel's footer shows as plain data, apart from any widget. footerModel()
 * fills in labels, symbols and interval choices, then measures the result with footerWidth() and
 * shortens it in steps until it fits the room. menuBarToggles() reads the menu-bar settings into a
 * list whose flags setMenuBarFlag() takes to write one setting back.
 */
#include "panel/footer_model.h"

#include "core/l10n.h"
#include "core/prefs.h"
#include "kit/buttons.h"
#include "kit/fonts.h"

qreal footerWidth(const FooterModel& m) {
    qreal width = ChipButton::idealSize(m.intervalLabel).width() +
                  ChipButton::idealSize(m.menuBarLabel, m.menuBarSymbol, 11.5, Fonts::medium).width() +
                  ChipButton::idealSize(QString(), m.cupSymbol, 11, Fonts::medium).width() +
                  ChipButton::idealSize(QString(), m.settingsSymbol, 11.5, Fonts::medium).width() +
                  ChipButton::idealSize(m.quitLabel).width();
    // Five chips have four gaps between them; the update chip adds a fifth. At a spacing of 5 the
    // gaps take 20, and with an update at a spacing of 3 they take 15.
    int gaps = 4;
    if (m.updateVersion) {
        width += ChipButton::idealSize(m.updateLabel, QStringLiteral("arrow.down.circle.fill"), 10.5, Fonts::semibold, -2)
                     .width();
        ++gaps;
    }
    return width + gaps * m.spacing;
}

FooterModel footerModel(double interval, const std::optional<QString>& pending, bool sleepOn, qreal room) {
    FooterModel m;
    // Exactly 0.5 or 2; every other stored value reads as one second.
    m.intervalLabel = L10n::text(interval == 0.5 ? "每 0.5 秒" : interval == 2 ? "每 2 秒" : "每 1 秒");
    m.intervalTitle = L10n::text("更新頻率");
    // 0.5, 1 and 2 are exact in binary, so comparing them with == is reliable.
    for (const auto& [key, seconds] : {std::pair{"每 0.5 秒", 0.5}, std::pair{"每 1 秒", 1.0}, std::pair{"每 2 秒", 2.0}})
        m.intervals << IntervalChoice{L10n::text(key), seconds, interval == seconds};

    m.menuBarHelp = L10n::text("選單列");
    if (pending)
        m.menuBarSymbol = QStringLiteral("menubar.rectangle");
    else
        m.menuBarLabel = m.menuBarHelp;

    if (pending) {
        m.updateVersion = *pending;
        m.updateLabel = *pending;
        m.updateHelp = L10n::format(L10n::text("可更新到"), *pending) + QStringLiteral("・") +
                       L10n::text("點一下查看更新內容並安裝");
    }
    m.cupSymbol = sleepOn ? QStringLiteral("cup.and.saucer.fill") : QStringLiteral("cup.and.saucer");
    m.cupFilled = sleepOn;
    m.settingsSymbol = QStringLiteral("gearshape");
    m.settingsHelp = L10n::text("設定");
    m.quitLabel = L10n::text("結束");
    m.spacing = pending ? 3 : 5;
    // Too wide for the panel: first the tighter spacing of the update row, then
    // the menu-bar menu's symbol form, then the update chip without its version.
    if (footerWidth(m) <= room) return m;
    // Kept so that the symbol form is first tried at the normal spacing. Without an update, going
    // from 5 to 3 saves 4 × 2 = 8. With one, the spacing is 3 and the symbol is in use from the
    // start, so these steps change nothing and only the last one narrows the footer.
    const int spacing = m.spacing;
    m.spacing = 3;
    if (footerWidth(m) <= room) return m;
    m.spacing = spacing;
    m.menuBarLabel.clear();
    m.menuBarSymbol = QStringLiteral("menubar.rectangle");
    if (footerWidth(m) <= room) return m;
    m.spacing = 3;
    // updateVersion stays set, so the chip remains and is measured by its symbol alone. The result
    // is returned without another measurement and can still be wider than `room`.
    if (pending && footerWidth(m) > room) m.updateLabel.clear();
    return m;
}

QList<MenuBarToggle> menuBarToggles(const Prefs& p) {
    using enum MenuBarFlag;
    return {
        {QStringLiteral("CPU"), p.showCPU(), cpu},
        {QStringLiteral("GPU"), p.showGPU(), gpu},
        {L10n::text("溫度"), p.showTemp(), temp},
        {L10n::text("記憶體"), p.showRAM(), ram},
        {L10n::text("硬碟剩餘"), p.showDisk(), disk},
        {L10n::text("網路速度"), p.showNet(), net},
        {L10n::text("電池"), p.showBattery(), battery},
        {L10n::text("選單列精簡模式"), p.compactMenuBar(), compact, true},
    };
}

void setMenuBarFlag(Prefs& p, MenuBarFlag flag, bool on) {
    // No default case, so a compiler that checks enum switches can report a flag added without its
    // setter.
    switch (flag) {
    case MenuBarFlag::cpu: p.setShowCPU(on); break;
    case MenuBarFlag::gpu: p.setShowGPU(on); break;
    case MenuBarFlag::temp: p.setShowTemp(on); break;
    case MenuBarFlag::ram: p.setShowRAM(on); break;
    case MenuBarFlag::disk: p.setShowDisk(on); break;
    case MenuBarFlag::net: p.setShowNet(on); break;
    case MenuBarFlag::battery: p.setShowBattery(on); break;
    case MenuBarFlag::compact: p.setCompactMenuBar(on); break;
    }
}
