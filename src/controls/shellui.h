#pragma once
// Desktop shell services that need the GUI: opening files with the desktop's
// default application and the icons of file types and volumes.
// GUI thread only.
#include <QIcon>
#include <QString>
#include <QStringView>

#include "platform/shellservices.h"

namespace tamvero::controls {

// Opens a file or folder with the desktop's default application (a folder in
// the file manager). The path is handed over as a file URL, never through a
// shell command line. false when the path does not exist or the desktop
// refused it.
bool openWithDefaultApplication(const QString& path);

// The icon of a file's type by its extension (MIME icon, then its generic
// icon, then the style's file icon); cached per extension key.
QIcon fileTypeIcon(QStringView fileName);
// The icon of a folder (open folder when `open`).
QIcon folderIcon(bool open = false);
// The icon of a volume of the "Computer" level by its kind.
QIcon volumeIcon(platform::VolumeKind kind);

}  // namespace tamvero::controls
