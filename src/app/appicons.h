#pragma once
// The program's icons. The main icon is the program's installed icon
// (resources/desktop/tamveromanager.svg, compiled in as
// ":/icons/tamveromanager.svg" and installed into the hicolor theme), so
// the windows, the notification area and the launcher show the same
// picture. The build icon, shown in the notification area while a build
// runs in the background, is the main icon with a running-build badge.
#include <QIcon>
#include <QString>

namespace tamvero::app {

// The compiled-in copy of the installed icon.
QString mainIconResource();
QIcon mainIcon();
QIcon buildTrayIcon();

}  // namespace tamvero::app
