#pragma once
// Finding installed fonts (fontconfig) and the FreeType library of a Context.
//
// fontconfig is initialised once for the process, on first use, and queried
// under a lock; FreeType libraries are made per Context, so Contexts on
// different threads never share a FreeType object.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct FT_LibraryRec_* FT_Library;

namespace pdfengine::font {

struct FontFileRef {
    std::string path;
    int index = 0;  // face index inside a collection
    std::string family;
    bool operator<(const FontFileRef& other) const
    {
        return path < other.path || (path == other.path && index < other.index);
    }
};

// The regular face (or the face nearest to regular) of an installed TrueType or
// OpenType family whose family name, full name or PostScript name is `name`;
// nothing when fontconfig knows no such font (its substitutes do not count).
std::optional<FontFileRef> findInstalledFamily(std::string_view name);

// The installed face of `family` nearest to the asked weight and slant.
std::optional<FontFileRef> findInstalledFace(std::string_view family, bool bold, bool italic);

// fontconfig's best match for the generic sans-serif family (always some font
// when any TrueType or OpenType font is installed).
std::optional<FontFileRef> findDefaultFace(bool bold, bool italic);

// The face fontconfig ranks first, for the generic sans-serif family at the
// asked weight and slant, among the installed faces that have a glyph for
// `c`; nothing when no installed TrueType or OpenType font has one.
std::optional<FontFileRef> findFaceForCharacter(char32_t c, bool bold, bool italic);

class FreeTypeLibrary {
public:
    FreeTypeLibrary();
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    FT_Library get() const { return m_library; }

private:
    FT_Library m_library = nullptr;
};

}  // namespace pdfengine::font
