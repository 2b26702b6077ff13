#pragma once
// What each of the onboarding window's three permission cards draws, from the
// onboarding state and the settings. Texts are looked up in the current language.
#include <QString>

#include <array>
#include <optional>

class OnboardingState;
class Prefs;

struct PermissionCardModel {
    // The control that grants the permission.
    enum class Action {
        openSettings,  // the desktop's permission settings
        install,       // install the fan and charge tool
        spinner,       // an install is under way
        turnOnLogin,   // open at login
    };

    const char* symbol = "";
    QString title;
    QString tag;
    bool strong = false;
    QString purpose;
    QString detail;
    std::optional<QString> steps;  // shown only while not done
    bool done = false;
    QString doneText;
    Action action = Action::openSettings;
    QString actionText;  // empty for the spinner
    bool actionFilled = false;

    bool showsSteps() const { return steps.has_value() && !done; }
};

// Folder access, the fan and charge tool, open at login, in that order.
std::array<PermissionCardModel, 3> permissionCardModels(const OnboardingState& state, const Prefs& prefs);
