#pragma once
// How the program presents itself to the desktop: its names, the desktop
// entry its windows belong to (tamveromanager.desktop, whose
// StartupWMClass is the program's file name) and its icon.
#include <QString>

namespace tamvero::app {

// The desktop entry's name without ".desktop".
QString desktopEntryName();

// Sets the application's names, desktop entry and window icon. No display
// name is set on purpose: the platform would append a display name to every
// window's caption, and each window's caption is its own text as it stands.
void applyProgramIdentity();

}  // namespace tamvero::app
