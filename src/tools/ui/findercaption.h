#pragma once
// The finder's name: its tab on the tools sheet, the title of its progress
// dialog and the caption of its message boxes.
#include <QString>

namespace tamvero::tools::ui {

inline const QString& finderCaption()
{
    static const QString caption = QStringLiteral("PDF Document Info Finder");
    return caption;
}

}  // namespace tamvero::tools::ui
