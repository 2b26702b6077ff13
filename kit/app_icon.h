#pragma once
// The application's own icon (data/icons), built into the program so that a copy
// run from its build folder shows it too.
#include <QIcon>

// Every size of the icon; the desktop theme's copy is not consulted, so the
// windows, About and onboarding show the same picture everywhere.
QIcon applicationIcon();
// Names the icon and the desktop entry for the running application.
void applyApplicationIdentity();

// The icon's name in icon themes and the desktop entry's id (without ".desktop").
inline constexpr const char* applicationIconName = "com.tamsel.pelorin";
