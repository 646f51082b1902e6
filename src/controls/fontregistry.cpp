#include "controls/fontregistry.h"

#include <QFontDatabase>

namespace tamvero::controls {

std::vector<platform::ReportedFont> desktopFonts()
{
    std::vector<platform::ReportedFont> fonts;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        platform::ReportedFont font;
        font.faceName = family;
        font.outline = QFontDatabase::isSmoothlyScalable(family) && !QFontDatabase::isBitmapScalable(family);
        font.typeFlags = font.outline ? 0x4u : 0x1u;
        fonts.push_back(font);
    }
    return fonts;
}

platform::CFontRegistry& fontRegistry()
{
    platform::setDefaultFontSource(desktopFonts);
    return platform::GetFontRegistry();
}

}  // namespace tamvero::controls
