#pragma once
// The program's icons, drawn in code so that the program needs no image
// files: the main icon (a page with a red "PDF" band) and the build icon
// that a background build shows in the notification area.
#include <QIcon>

namespace tamvero::app {

QIcon mainIcon();
QIcon buildTrayIcon();

}  // namespace tamvero::app
