#pragma once
// The desktop's fonts for the process-wide font catalog
// (platform/fontregistry.h): the families of QFontDatabase (fontconfig),
// with smoothly scalable ones reported as outline fonts.
#include "platform/fontregistry.h"

namespace tamvero::controls {

std::vector<platform::ReportedFont> desktopFonts();
// The catalog, made from the desktop's fonts unless another source was
// installed first (tests). GUI thread, after the QApplication exists.
platform::CFontRegistry& fontRegistry();

}  // namespace tamvero::controls
