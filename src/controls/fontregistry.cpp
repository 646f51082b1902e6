#include "controls/fontregistry.h"

#include <QFontDatabase>
#include <QHash>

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

QFont displayFont(const QString& faceName, int pixelHeight)
{
    static QHash<QString, QFont> cache;
    const int height = pixelHeight > 0 ? pixelHeight : platform::CFontRegistry::kSampleFontHeight;
    auto it = cache.find(faceName);
    if (it != cache.end() && it->pixelSize() == height)
        return *it;
    QFont face(faceName);
    face.setPixelSize(height);
    face.setWeight(QFont::Normal);
    face.setItalic(false);
    face.setStyleStrategy(QFont::PreferAntialias);
    if (it != cache.end())
        *it = face;
    else
        cache.insert(faceName, face);
    return face;
}

}  // namespace tamvero::controls
