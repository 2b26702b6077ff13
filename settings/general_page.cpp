/*
 * Builds the general settings page row by row. Each row is made with empty texts, added, and given
 * a follow callback that sets its texts in the current language and brings the control in line
 * with the preferences. User input goes the other way, through a setter, binding or signal into
 * Prefs. The closures keep a reference to prefs, which must therefore outlive the page.
 */
#include "services/app_notifications.h"
#include "services/backup_app.h"
#include "core/l10n.h"
#include "core/prefs.h"
#include "kit/buttons.h"
#include "kit/segmented.h"
#include "settings/icon_segmented.h"
#include "settings/language_picker.h"
#include "settings/page_parts.h"
#include "settings/setting_rows.h"
#include "settings/settings_pages.h"

#include <string_view>

namespace {

// The language names are shown as written, in the order of the language indices.
const QStringList languageNames{"繁體中文", "English", "简体中文", "日本語", "Español", "Português"};

QStringList themeTips() { return {L10n::text("跟隨系統"), L10n::text("淺色"), L10n::text("深色")}; }

// One switch row: two text keys and the preference it is bound to. The property name also becomes
// the row's object name.
struct Toggle {
    const char* title;
    const char* detail;
    const char* property;
};

}  // namespace

PageColumn* makeGeneralPage(Prefs& prefs) {
    auto* page = new PageColumn(prefs, 14);

    auto* language = new LanguagePicker;
    language->setObjectName("language");
    language->addItems(languageNames);
    language->setFixedWidth(150);
    // activated is sent for a user's choice, not for setCurrentIndex, so the follow callback below
    // can set the index without writing it back.
    QObject::connect(language, &QComboBox::activated, &prefs, [&prefs](int index) { prefs.setLanguage(index); });
    auto* languageRow = new LabeledRow(QString(), language);
    page->add(languageRow);
    page->follow([&prefs, language, languageRow] {
        languageRow->setTitle(L10n::text("語言"));
        if (language->currentIndex() != prefs.language()) language->setCurrentIndex(prefs.language());
    });

    // The position in the list is the appearance value: 0 follows the system, 1 is light and 2 is
    // dark, matching the order in themeTips().
    auto* theme = new IconSegmented({"laptopcomputer", "sun.max", "moon"}, themeTips(),
                                    {[&prefs] { return prefs.appearance(); }, [&prefs](int v) { prefs.setAppearance(v); }});
    theme->setObjectName("theme");
    theme->setFixedWidth(120);
    auto* themeRow = new LabeledRow(QString(), theme);
    page->add(themeRow);
    page->follow([theme, themeRow] {
        themeRow->setTitle(L10n::text("外觀"));
        // Tooltips are plain strings inside the control, so a language change needs them built
        // anew.
        theme->setTips(themeTips());
        theme->refresh();
    });

    auto* interval = new Segmented;
    interval->setObjectName("interval");
    // The second member is the value stored on selection: choosing "0.5s" calls
    // prefs.setInterval(0.5). The labels are not translated.
    interval->setOptions({{"0.5s", 0.5}, {"1s", 1.0}, {"2s", 2.0}});
    interval->setFixedWidth(150);
    interval->setOnSelect([&prefs](const QVariant& v) { prefs.setInterval(v.toDouble()); });
    auto* intervalRow = new LabeledRow(QString(), interval);
    page->add(intervalRow);
    page->follow([&prefs, interval, intervalRow] {
        intervalRow->setTitle(L10n::text("更新頻率"));
        interval->setSelection(prefs.interval());
    });

    page->add(new Divider);

    // Open at login asks the login-item service; the switch shows what it answers.
    auto* login = new ToggleRow(QString(), QString(),
                                {[&prefs] { return prefs.launchAtLogin(); }, [&prefs](bool on) { prefs.setLaunchAtLogin(on); }});
    login->setObjectName("openAtLogin");
    page->add(login);
    page->follow([&prefs, login] {
        login->setTitle(L10n::text("開機時自動啟動"));
        // A note from the login-item setting takes the place of the usual description while it is
        // not empty.
        login->setDetail(prefs.loginNote().isEmpty() ? L10n::text("登入後自動出現在選單列") : prefs.loginNote());
        login->refresh();
    });

    const Toggle toggles[] = {
        {"記住風扇設定", "重開後沿用上次的自動／全開", "rememberFan"},
        {"輸出時自動全開", "輸出時自動全開說明", "autoFanOnRender"},
        {"輸出完成提醒", "輸出完成提醒說明", "exportDoneAlert"},
        {"提醒通知", "提醒通知說明", "alertsOn"},
        {"插卡自動開啟Ferrowen", "插卡說明", "autoOpenBackup"},
    };
    // The order of the table is the order on the page.
    for (const Toggle& t : toggles) {
        // Offered only where the backup app is installed; the stored choice stays either way.
        if (std::string_view(t.property) == "autoOpenBackup" && !backupAppInstalled()) continue;
        auto* row = new ToggleRow(QString(), QString(), prefsFlag(prefs, t.property));
        row->setObjectName(t.property);
        page->add(row);
        // t is copied because the table is local to this function and the callback runs after it
        // returns; the literals it points to live on.
        page->follow([row, t] {
            row->setTitle(L10n::text(t.title));
            row->setDetail(L10n::text(t.detail));
            row->refresh();
        });
    }
    // Kept out of the table because its description has the key combination inserted, where the
    // others use their text as is.
    auto* hotkey = new ToggleRow(QString(), QString(), prefsFlag(prefs, "hotkeyOn"));
    hotkey->setObjectName("hotkeyOn");
    page->add(hotkey);
    page->follow([hotkey] {
        hotkey->setTitle(L10n::text("快捷鍵"));
        hotkey->setDetail(L10n::format(L10n::text("快捷鍵說明"), QString::fromLatin1(hotKeyText)));
        hotkey->refresh();
    });

    page->add(new Divider);

    auto* open = new ChipButton;
    open->setObjectName("permissions");
    // Opening is left to whoever listens for this notification, so the page needs no knowledge of
    // the onboarding window.
    QObject::connect(open, &QAbstractButton::clicked, [] { AppNotifications::shared().post(QStringLiteral("openOnboarding")); });
    auto* permissionsRow = new LabeledRow(QString(), open);
    page->add(permissionsRow);
    page->follow([open, permissionsRow] {
        permissionsRow->setTitle(L10n::text("權限與說明"));
        open->setText(L10n::text("打開"));
    });
    return page;
}
