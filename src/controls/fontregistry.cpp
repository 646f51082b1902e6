/*
 * Reads the installed faces from fontconfig, turns them into the catalog's reported fonts and
 * builds the faces the lists draw entries in. desktopFonts collects each face's family names with
 * their languages, its format and whether it is scalable. reportedFonts maps these to names and
 * type flags, and fontRegistry sets desktopFonts as the default source before answering the
 * catalog. displayFont keeps one cached QFont per face name.
 */
#include "controls/fontregistry.h"

#include <QHash>

#include <fontconfig/fontconfig.h>

namespace tamvero::controls {

namespace {

// Outlines the PDF engine embeds or names: TrueType, and CFF (OpenType
// fonts with PostScript outlines).
quint32 typeFlagsOf(const InstalledFace& face)
{
    // TrueType and CFF carry the 0x4 bit that reportedFonts reads as outline; Type 1, bitmap faces
    // and any other format do not.
    if (!face.scalable)
        return 0x1u;  // a bitmap face
    if (face.format == u"TrueType")
        return 0x4u;
    if (face.format == u"CFF")
        return 0x10004u;
    if (face.format == u"Type 1")
        return 0x40000u;
    return 0;
}

QString stringOf(FcPattern* pattern, const char* object, int n)
{
    FcChar8* value = nullptr;
    // The string belongs to the fontconfig pattern, so it is copied into a QString here.
    if (FcPatternGetString(pattern, object, n, &value) == FcResultMatch && value)
        return QString::fromUtf8(reinterpret_cast<const char*>(value));
    return {};
}

}  // namespace

std::vector<platform::ReportedFont> reportedFonts(const std::vector<InstalledFace>& faces)
{
    std::vector<platform::ReportedFont> fonts;
    for (const InstalledFace& face : faces) {
        const quint32 flags = typeFlagsOf(face);
        const bool outline = (flags & 0x4u) != 0;
        bool named = false;
        // A face with several English names is reported once for each; names in other languages
        // are skipped.
        for (const auto& [name, language] : face.families) {
            if (!name.isEmpty() && language.startsWith(u"en")) {
                fonts.push_back({name, flags, outline});
                named = true;
            }
        }
        // The first name stands in only when no English name was found; a face without a family
        // name is dropped.
        if (!named && !face.families.empty() && !face.families.front().first.isEmpty())
            fonts.push_back({face.families.front().first, flags, outline});
    }
    return fonts;
}

std::vector<platform::ReportedFont> desktopFonts()
{
    std::vector<InstalledFace> faces;
    if (FcInit() != FcTrue)
        return {};
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FONTFORMAT, FC_SCALABLE, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, all, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* pattern = set->fonts[i];
            InstalledFace face;
            // Names are read by index until one is missing or empty; the language at the same
            // index goes with it, empty when absent.
            for (int n = 0;; ++n) {
                const QString name = stringOf(pattern, FC_FAMILY, n);
                if (name.isEmpty())
                    break;
                face.families.emplace_back(name, stringOf(pattern, FC_FAMILYLANG, n));
            }
            face.format = stringOf(pattern, FC_FONTFORMAT, 0);
            FcBool scalable = FcFalse;
            // A face whose scalable entry is missing counts as a bitmap face.
            face.scalable = FcPatternGetBool(pattern, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
            faces.push_back(std::move(face));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    return reportedFonts(faces);
}

platform::CFontRegistry& fontRegistry()
{
    // The default source is set before the catalog is fetched, so the catalog has a desktop source
    // on first use.
    platform::setDefaultFontSource(desktopFonts);
    return platform::GetFontRegistry();
}

QFont displayFont(const QString& faceName, int pixelHeight)
{
    static QHash<QString, QFont> cache;
    // A height of 0 or less means the catalog's sample height.
    const int height = pixelHeight > 0 ? pixelHeight : platform::CFontRegistry::kSampleFontHeight;
    auto it = cache.find(faceName);
    // One font is cached per name, so asking for another height rebuilds and replaces that entry;
    // alternating two heights rebuilds it every time.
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
