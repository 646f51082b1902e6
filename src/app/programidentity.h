#pragma once
// How the program presents itself to the desktop: its names, the desktop
// entry its windows belong to (tamveromanager.desktop, whose
// StartupWMClass is the program's file name) and its icon.
//
// On X11 a window's WM_CLASS holds two names, the instance (the program's
// file name) and the class (the application name). Desktops match the class
// against the entry's StartupWMClass to tie windows to their launcher, so
// the application name is the program's file name too; the long title is the
// main window's caption and the profile's key, never the class.
#include <QString>

namespace tamvero::app {

// The desktop entry's name without ".desktop".
QString desktopEntryName();
// The program's file name, "TamveroManager": the application name and the
// desktop entry's StartupWMClass.
QString programName();

// Sets the application's names, desktop entry and window icon. No display
// name is set on purpose: the platform would append a display name to every
// window's caption, and each window's caption is its own text as it stands.
void applyProgramIdentity();

}  // namespace tamvero::app
