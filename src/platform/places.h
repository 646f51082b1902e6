#pragma once
// Well-known folders of the user, after the XDG base-directory rules.
// Each call reads the environment afresh, so tests that move HOME and the
// XDG variables see their own folders. No folder is created here.
#include <QString>

namespace tamvero::platform {

// $XDG_CONFIG_HOME (default ~/.config).
QString configHome();
// $XDG_DATA_HOME (default ~/.local/share); the counterpart of the roaming
// application-data folder: per-user files the program keeps, key files,
// temporary copies of sources during a build.
QString dataHome();
// $XDG_CACHE_HOME (default ~/.cache).
QString cacheHome();
// The user's home folder.
QString homeFolder();
// The desktop folder (xdg-user-dirs' DESKTOP); the home folder when that
// folder does not exist.
QString desktopFolder();
// The folder for short-lived temporary files ($TMPDIR, else /tmp).
QString tempFolder();

}  // namespace tamvero::platform
