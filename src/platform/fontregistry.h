#pragma once
// The one process-wide catalog of installed fonts that every font list of
// the program draws from (the font list boxes of the Font Embedding page and
// the font name combos of the header, footer and watermark pages).
//
// Faces come from a FontSource (the desktop's font database in the program,
// a fake in tests), are enumerated once, kept once per exact face name (a
// face reported again, e.g. for another character set, only adds its kind
// bits) and sorted by name without case, with an exact comparison of the
// character codes as the tie-break, so the order never depends on the order
// the source reports in. Names compare exactly everywhere else.
//
// Recent-font lists: list boxes register under a list of their own, the
// global list "$$GLOBALMRULIST$$" or a named list shared by every list box
// that registers the same name. Nothing adds fonts to them yet; they exist so
// that list boxes sharing a name share one list.
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tamvero::platform {

struct FontEntry {
    QString faceName;
    // Type bits: 0x4 TrueType outlines, 0x10000 PostScript OpenType,
    // 0x20000 TrueType OpenType, 0x40000 Type 1.
    quint32 typeFlags = 0;
    int kind = 1;
    // The cell of the glyph strip drawn before the name; 255 for none.
    int glyphIndex = 255;
};

struct ReportedFont {
    QString faceName;
    quint32 typeFlags = 0;
    bool outline = true;  // scalable outlines (TrueType-like)
};

using FontSource = std::function<std::vector<ReportedFont>()>;

// The glyph cell of a font's type bits.
int glyphIndexForFlags(quint32 typeFlags);
// Name order of the catalog: case-insensitive, exact codes as the tie-break.
bool fontNameLess(const QString& a, const QString& b);
// The family of a face name that the desktop's font database made for a
// family kept by several foundries, and that earlier font lists stored
// ("C059 [UKWN]": "C059"); an empty text for any other name.
QString familyOfFoundryName(const QString& name);

class CFontRegistry {
public:
    static constexpr int kSampleFontHeight = 16;
    static inline const QString kGlobalListName = QStringLiteral("$$GLOBALMRULIST$$");

    // Enumerates `source` once. With outlineOnly, fonts without outlines are skipped.
    explicit CFontRegistry(const FontSource& source, bool outlineOnly = true);

    const std::vector<FontEntry>& entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    // The entry of an exact face name, or null.
    const FontEntry* find(const QString& faceName) const;
    // Face names in catalog order.
    QStringList faceNames() const;

    // Recent-font lists. owner identifies the list box; name empty: a list
    // of its own; kGlobalListName: the global list; else the named list.
    using ListId = const void*;
    void registerList(ListId owner, const QString& name);
    void unregisterList(ListId owner);
    // The recent fonts of the owner's list (empty while nothing adds to it).
    QStringList recentFonts(ListId owner) const;
    // Whether two owners share one recent-font list.
    bool sharesList(ListId a, ListId b) const;
    int recentListCount() const { return int(m_lists.size()); }

private:
    struct RecentList {
        QString name;  // empty for a list of one owner
        QStringList fonts;
    };
    std::vector<FontEntry> m_entries;
    QHash<QString, int> m_byName;
    std::vector<std::shared_ptr<RecentList>> m_lists;
    QHash<ListId, std::shared_ptr<RecentList>> m_registrations;
};

// The process's registry, made on first use from the source installed with
// setFontSource (the program installs the desktop's font database at start).
CFontRegistry& GetFontRegistry();
void setFontSource(FontSource source);
// Installs `source` only when none was installed yet.
void setDefaultFontSource(FontSource source);
// Process-wide switch read when the registry is made (default on).
void SetTrueTypeFontsOnly(int outlineOnly);

}  // namespace tamvero::platform
