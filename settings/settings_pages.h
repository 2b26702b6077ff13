#pragma once
// The four pages of the settings window. Every control acts on Prefs at once;
// the pages follow any change of Prefs through PageColumn::refresh. Widgets a
// caller may look for carry an object name (given beside each builder).
#include <QString>

#include <functional>

#include "settings/page_column.h"

class Prefs;
class ChipLookButton;
class PageText;

// "language" (LanguagePicker), "theme" (IconSegmented), "interval" (Segmented),
// "openAtLogin" (ToggleRow), "permissions" (ChipButton).
PageColumn* makeGeneralPage(Prefs& prefs);
// "editor" (PanelEditor), "hiddenHeading" (PageText), "hiddenChips" (QWidget
// holding a HiddenChip per hidden item), "resetPanel" (ChipLookButton).
PageColumn* makePanelPage(Prefs& prefs);
PageColumn* makeMenuBarPage(Prefs& prefs);

// The panel's default layout: every item in declared order, none hidden.
void resetPanelLayout(Prefs& prefs);

// The hot key as the General page names it.
inline constexpr const char* hotKeyText = "Ctrl+Alt+M";

// "checkUpdates", "removeHelper", "quit" (buttons), "helperStatus", "helperNote" (PageText).
class AboutPage : public PageColumn {
public:
    AboutPage(Prefs& prefs, std::function<void()> onQuit, std::function<void()> onCheckUpdates, bool helperInstalled,
              QWidget* parent = nullptr);

    bool helperInstalled() const { return helperInstalled_; }
    const QString& helperNote() const { return helperNote_; }
    // Reads whether the tool is ready (a child process, bounded by the tool client's timeout).
    void readToolStatus();
    void removeHelper();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool helperInstalled_;
    QString helperNote_;
    ChipLookButton* remove_ = nullptr;
};
