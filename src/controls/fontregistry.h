#pragma once
// The desktop's fonts for the process-wide font catalog
// (platform/fontregistry.h): the families of QFontDatabase (fontconfig),
// with smoothly scalable ones reported as outline fonts; and the faces in
// which the font lists draw a catalog entry.
#include "platform/fontregistry.h"

#include <QFont>

namespace tamvero::controls {

std::vector<platform::ReportedFont> desktopFonts();
// The catalog, made from the desktop's fonts unless another source was
// installed first (tests). GUI thread, after the QApplication exists.
platform::CFontRegistry& fontRegistry();

// The face of a catalog entry at a pixel height (0: the catalog's sample
// height): normal weight, no italic, antialiased. Kept per face name and
// made again only when another non-zero height is asked for, so drawing a
// list never builds the same face twice in a row. GUI thread.
QFont displayFont(const QString& faceName, int pixelHeight = 0);

}  // namespace tamvero::controls
