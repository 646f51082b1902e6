/*
 * Finds installed font files through fontconfig and returns each one as a FontFileRef of path,
 * face index and family. Every fontconfig query runs under one process-wide mutex after a one-time
 * FcInit, and the lookups return nullopt when fontconfig cannot start or no TrueType or CFF face
 * fits. Lookups by name list exactly matching faces and keep the one nearest in weight, slant and
 * width. The default and per-character lookups walk fontconfig's sorted list for sans-serif
 * instead. FreeTypeLibrary starts and ends the FreeType library that FontProgram uses.
 */
#include "pdfengine/font/fontsystem.h"

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "pdfengine/error.h"
#include "pdfengine/font/fonterrors.h"

namespace pdfengine::font {

namespace {

std::mutex& fontconfigMutex()
{
    // A function-local static, built on first use; each lookup below holds it for all of its
    // fontconfig calls, and listNearest relies on its callers holding it.
    static std::mutex mutex;
    return mutex;
}

// Initialises fontconfig once; answers false when it cannot be used.
bool fontconfigReady()
{
    static std::once_flag once;
    static bool ready = false;
    // The result of FcInit is kept, so a failed start is never retried.
    std::call_once(once, [] { ready = FcInit() == FcTrue; });
    return ready;
}

// `n` picks among several values of the object; an absent value gives an empty string.
std::string stringOf(FcPattern* pattern, const char* object, int n = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) == FcResultMatch && value)
        return reinterpret_cast<const char*>(value);
    return {};
}

int intOf(FcPattern* pattern, const char* object, int fallback)
{
    int value = 0;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

// Only scalable fonts that can be embedded as TrueType or CFF outlines.
bool usableFormat(FcPattern* pattern)
{
    std::string format = stringOf(pattern, FC_FONTFORMAT);
    FcBool scalable = FcFalse;
    FcPatternGetBool(pattern, FC_SCALABLE, 0, &scalable);
    // Faces that are not scalable, or whose format is anything other than TrueType or CFF, are
    // skipped.
    return scalable && (format == "TrueType" || format == "CFF");
}

double distance(FcPattern* pattern, int weight, int slant)
{
    // Italic and oblique stand in for each other, before any upright face.
    int own = intOf(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Example: asking for italic, an oblique face costs 10 and a roman one 1000. The weight gap
    // adds directly (fontconfig's regular 80 against bold 200 costs 120), and any width away from
    // normal counts double.
    double slantPenalty = own == slant ? 0 : (own != FC_SLANT_ROMAN) == (slant != FC_SLANT_ROMAN) ? 10 : 1000;
    return std::fabs(intOf(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR) - weight) + slantPenalty +
           std::fabs(intOf(pattern, FC_WIDTH, FC_WIDTH_NORMAL) - FC_WIDTH_NORMAL) * 2;
}

// Lists the installed faces whose `object` equals `name` and picks the nearest.
std::optional<FontFileRef> listNearest(const char* object, std::string_view name, int weight, int slant)
{
    std::string value(name);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(value.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_FONTFORMAT, FC_SCALABLE, FC_WEIGHT,
                                            FC_SLANT, FC_WIDTH, nullptr);
    // FcFontList does no substitution, so only faces that really carry the name are candidates.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::optional<FontFileRef> best;
    double bestDistance = std::numeric_limits<double>::max();
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            if (!usableFormat(font))
                continue;
            double d = distance(font, weight, slant);
            std::string file = stringOf(font, FC_FILE);
            if (file.empty())
                continue;
            // Ties go to the smaller path, so that the choice is stable.
            if (d < bestDistance || (d == bestDistance && best && file < best->path)) {
                bestDistance = d;
                // A face without an index is taken as face 0.
                best = FontFileRef{file, intOf(font, FC_INDEX, 0), stringOf(font, FC_FAMILY)};
            }
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return best;
}

int weightFor(bool bold) { return bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR; }
int slantFor(bool italic) { return italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN; }

// The first usable face in fontconfig's ranking for sans-serif at the asked
// weight and slant that `accept` (when given) takes.
std::optional<FontFileRef> firstSortedFace(bool bold, bool italic, const std::function<bool(FcPattern*)>& accept)
{
    if (!fontconfigReady())
        return std::nullopt;
    std::lock_guard lock(fontconfigMutex());
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, weightFor(bold));
    FcPatternAddInteger(pattern, FC_SLANT, slantFor(italic));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration and default substitutions complete the pattern the way fontconfig does for
    // a match, before sorting.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::optional<FontFileRef> result;
    FcResult status = FcResultNoMatch;
    // With trim off, the sorted list keeps every font, so the character test can reach faces
    // further down.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &status);
    if (sorted) {
        for (int i = 0; i < sorted->nfont && !result; ++i) {
            if (accept && !accept(sorted->fonts[i]))
                continue;
            // Merges the request into the candidate, so that file, index and format are read from
            // the prepared pattern.
            FcPattern* font = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]);
            if (!font)
                continue;
            std::string file = stringOf(font, FC_FILE);
            if (usableFormat(font) && !file.empty())
                result = FontFileRef{file, intOf(font, FC_INDEX, 0), stringOf(font, FC_FAMILY)};
            FcPatternDestroy(font);
        }
        FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(pattern);
    return result;
}

}  // namespace

std::optional<FontFileRef> findInstalledFamily(std::string_view name)
{
    // Names longer than 255 characters are refused. Family name, full name and PostScript name are
    // tried in that order, each at regular upright, and the first that finds any usable face wins.
    if (name.empty() || name.size() > 255 || !fontconfigReady())
        return std::nullopt;
    std::lock_guard lock(fontconfigMutex());
    for (const char* object : {FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME})
        if (auto found = listNearest(object, name, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN))
            return found;
    return std::nullopt;
}

std::optional<FontFileRef> findInstalledFace(std::string_view family, bool bold, bool italic)
{
    if (family.empty() || !fontconfigReady())
        return std::nullopt;
    std::lock_guard lock(fontconfigMutex());
    // The family must match exactly; weight and slant only choose among its faces.
    return listNearest(FC_FAMILY, family, weightFor(bold), slantFor(italic));
}

std::optional<FontFileRef> findDefaultFace(bool bold, bool italic)
{
    return firstSortedFace(bold, italic, nullptr);
}

std::optional<FontFileRef> findFaceForCharacter(char32_t c, bool bold, bool italic)
{
    // Values beyond the Unicode range never have a face.
    if (c > 0x10FFFF)
        return std::nullopt;
    return firstSortedFace(bold, italic, [c](FcPattern* font) {
        FcCharSet* charset = nullptr;
        return FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch && charset &&
               FcCharSetHasChar(charset, static_cast<FcChar32>(c)) == FcTrue;
    });
}

FreeTypeLibrary::FreeTypeLibrary()
{
    // Throws FontUnreadable when FreeType cannot start; the destructor frees only a library that
    // was created.
    if (FT_Init_FreeType(&m_library) != 0)
        throw Error(errc::FontUnreadable, "The font library cannot be started");
}

FreeTypeLibrary::~FreeTypeLibrary()
{
    if (m_library)
        FT_Done_FreeType(m_library);
}

}  // namespace pdfengine::font
