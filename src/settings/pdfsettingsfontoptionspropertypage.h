#pragma once
// The "Font Embedding" page: whether fonts are embedded into the built PDF,
// all used fonts or only the selected ones, whether embedded fonts are
// subset, and the selected fonts (face names in the order they were added).
// Section "Settings\\PDFFontEmbedOptions", prefix "PDFFontEmbedOptions".
// No checks: OnApply always commits.
//
// Font names compare exactly (case included) everywhere on this page.
#include "settings/settingspage.h"

#include <QStringList>

namespace tamvero::settings {

class CPDFSettingsFontOptionsPropertyPage : public SettingsPage {
    Q_OBJECT
public:
    enum EmbeddingMode { EmbedSelectedFonts = 0, EmbedAllFonts = 1 };
    // The list styles of the two font lists (controls/fontlistbox.h) and
    // their recent-font list names.
    static constexpr quint32 kTrueTypeListStyle = 0x1607;
    static constexpr quint32 kSelectedListStyle = 0x11607;

    struct WorkingValues {
        int embeddingEnabled = 0;
        int embeddingMode = EmbedSelectedFonts;
        int subsettingEnabled = 1;
        QStringList selectedFonts;
        friend bool operator==(const WorkingValues&, const WorkingValues&) = default;
    };

    explicit CPDFSettingsFontOptionsPropertyPage(platform::ProfileStore& store);

    int GetFontEmbeddingEnabled() const { return m_committed.embeddingEnabled; }
    int GetFontEmbeddingMode() const { return m_committed.embeddingMode; }
    int GetFontSubsettingEnabled() const { return m_committed.subsettingEnabled; }
    const QStringList& GetSelectedFonts() const { return m_committed.selectedFonts; }

    const WorkingValues& working() const { return m_working; }
    WorkingValues& working() { return m_working; }
    void setWorking(const WorkingValues& values) { m_working = values; }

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

    bool OnApply() override;
    void OnCancel() override;

    static QString trueTypeListName() { return QStringLiteral("MruTest2"); }
    static QString selectedListName() { return QStringLiteral("MruTest3"); }

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;

private:
    WorkingValues m_committed;
    WorkingValues m_working;
};

}  // namespace tamvero::settings
