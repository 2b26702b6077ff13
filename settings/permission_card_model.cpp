/*
 * Fills the three cards' models from the onboarding state and the settings. Nothing is kept
 * between calls: texts, notes and done flags are read each time, so a caller needs a new set after
 * a change. Fields left out keep the defaults of PermissionCardModel.
 */
#include "settings/permission_card_model.h"

#include "core/l10n.h"
#include "core/prefs.h"
#include "settings/onboarding_state.h"

std::array<PermissionCardModel, 3> permissionCardModels(const OnboardingState& state, const Prefs& prefs) {
    using L10n::text;
    PermissionCardModel folders;
    folders.symbol = "externaldrive.badge.checkmark";
    folders.title = text("完整磁碟取用權限");
    folders.tag = text("建議開啟");
    folders.strong = true;
    folders.purpose = text("權限FDA用途");
    folders.detail = text("權限FDA細節");
    folders.steps = text("權限FDA步驟");
    folders.done = state.fda();
    folders.doneText = text("已開啟");
    folders.action = PermissionCardModel::Action::openSettings;
    folders.actionText = text("打開系統設定");
    folders.actionFilled = true;

    PermissionCardModel tool;
    tool.symbol = "fanblades";
    tool.title = text("風扇控制元件");
    tool.tag = text("要控制風扇才需要");
    tool.purpose = text("權限風扇用途");
    // A note in the state replaces the default detail; the login card does the same with its own
    // note.
    tool.detail = state.helperNote().isEmpty() ? text("權限風扇細節") : state.helperNote();
    tool.done = state.helper();
    tool.doneText = text("已安裝");
    // The spinner has no text, so actionText stays empty. If done is already true the card shows
    // its done label whichever action is set here.
    if (state.installing()) {
        tool.action = PermissionCardModel::Action::spinner;
    } else {
        tool.action = PermissionCardModel::Action::install;
        tool.actionText = text("安裝");
    }

    PermissionCardModel login;
    login.symbol = "power";
    login.title = text("開機時自動啟動");
    login.tag = text("可選");
    login.purpose = text("權限登入用途");
    login.detail = prefs.loginNote().isEmpty() ? text("權限登入細節") : prefs.loginNote();
    login.done = prefs.launchAtLogin();
    login.doneText = text("已開啟");
    login.action = PermissionCardModel::Action::turnOnLogin;
    login.actionText = text("開啟");

    return {folders, tool, login};
}
