#pragma once
// The "Font Embedding" page: whether fonts are embedded into the built PDF,
// all used fonts or only the selected ones, whether embedded fonts are
// subset, and the selected fonts (face names in the order they were added).
// Section "Settings\\PDFFontEmbedOptions", prefix "PDFFontEmbedOptions".
// No checks: OnApply always commits.
//
// Font names compare exactly (case included) everywhere on this page.
#include "settings/valuespage.h"

#include <QStringList>

namespace tamvero::settings {

// Declared ahead of the page's values, which use them; the page re-exports them.
namespace font_options {
enum EmbeddingMode { EmbedSelectedFonts = 0, EmbedAllFonts = 1 };
}  // namespace font_options

// The values the page's controls are bound to (the page's WorkingValues).
struct FontOptionsValues {
    int embeddingEnabled = 0;
    int embeddingMode = font_options::EmbedSelectedFonts;
    int subsettingEnabled = 1;
    QStringList selectedFonts;
    friend bool operator==(const FontOptionsValues&, const FontOptionsValues&) = default;
};

class CPDFSettingsFontOptionsPropertyPage : public ValuesPage<FontOptionsValues> {
    Q_OBJECT
public:
    using EmbeddingMode = font_options::EmbeddingMode;
    using enum font_options::EmbeddingMode;
    // The list styles of the two font lists (controls/fontlistbox.h) and
    // their recent-font list names.
    static constexpr quint32 kTrueTypeListStyle = 0x1607;
    static constexpr quint32 kSelectedListStyle = 0x11607;

    explicit CPDFSettingsFontOptionsPropertyPage(platform::ProfileStore& store);

    int GetFontEmbeddingEnabled() const { return m_committed.embeddingEnabled; }
    int GetFontEmbeddingMode() const { return m_committed.embeddingMode; }
    int GetFontSubsettingEnabled() const { return m_committed.subsettingEnabled; }
    const QStringList& GetSelectedFonts() const { return m_committed.selectedFonts; }

    // "Add >>": appends each name the working list does not hold yet.
    void addFonts(const QStringList& names);
    // "<< Remove": removes the first equal name of each.
    void removeFonts(const QStringList& names);

    // Enabling rules: the subsetting box and the radios follow the
    // embedding switch; the lists and buttons need embedding and the
    // "selected fonts" mode, and each button a selection in its list.
    static bool areOptionsEnabled(const WorkingValues& v) { return v.embeddingEnabled == 1; }
    static bool areListsEnabled(const WorkingValues& v)
    {
        return v.embeddingEnabled == 1 && v.embeddingMode == EmbedSelectedFonts;
    }

    static QString trueTypeListName() { return QStringLiteral("MruTest2"); }
    static QString selectedListName() { return QStringLiteral("MruTest3"); }

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;
};

}  // namespace tamvero::settings
