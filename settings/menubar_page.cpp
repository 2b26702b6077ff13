/*
 * Builds the page of switches for the menu bar: the compact mode first, then one row per figure
 * from a table. Rows are created without titles; the callbacks given to follow() fill in the texts
 * and refresh the switches, so wording and state are updated in one place.
 */
#include "core/l10n.h"
#include "core/prefs.h"
#include "kit/fonts.h"
#include "settings/page_parts.h"
#include "settings/setting_rows.h"
#include "settings/settings_pages.h"

PageColumn* makeMenuBarPage(Prefs& prefs) {
    auto* page = new PageColumn(prefs, 12);
    auto* compact = new ToggleRow(QString(), QString(), prefsFlag(prefs, "compactMenuBar"));
    compact->setObjectName("compactMenuBar");
    page->add(compact);
    page->follow([compact] {
        compact->setTitle(L10n::text("選單列精簡模式"));
        compact->setDetail(L10n::text("精簡模式說明"));
        compact->refresh();
    });
    page->add(new Divider);
    page->add(new PageText([] { return L10n::text("選單列顯示"); }, Fonts::ui(11.5, Fonts::semibold), Palette::ink2, false),
              false);
    // property serves both as the settings key and as the row's object name. lookUp is false for
    // titles shown as they stand, such as CPU.
    struct Figure {
        const char* title;
        bool lookUp;
        const char* property;
    };
    const Figure figures[] = {
        {"CPU", false, "showCPU"},       {"GPU", false, "showGPU"},      {"溫度", true, "showTemp"},
        {"記憶體", true, "showRAM"},     {"硬碟剩餘", true, "showDisk"}, {"網路速度", true, "showNet"},
        {"電池", true, "showBattery"},
    };
    for (const Figure& f : figures) {
        auto* row = new ToggleRow(QString(), std::nullopt, prefsFlag(prefs, f.property));
        row->setObjectName(f.property);
        page->add(row);
        // f is captured by value because the table is gone once the page is returned; its pointers
        // stay good, being string literals.
        page->follow([row, f] {
            row->setTitle(f.lookUp ? L10n::text(f.title) : QString::fromUtf8(f.title));
            row->refresh();
        });
    }
    return page;
}
