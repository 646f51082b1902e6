/*
 * Keeps the font embedding page's switches and its selected-font list. addFonts and removeFonts
 * edit the working list. The list is written with writeTextList and read back entry by entry under
 * the same count and entry names.
 */
#include "settings/pdfsettingsfontoptionspropertypage.h"

#include "settings/storedindex.h"

#include <algorithm>

namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

constexpr auto kEnabled = u"EnableFontEmbedStatus";
constexpr auto kMode = u"FontEmbedIntoPDFDocMode";
constexpr auto kSubsetting = u"EnableFontSubsettingStatus";
constexpr auto kEntry = u"SelectedFontMru";
constexpr auto kCount = u"SelectedFontMruCount";
// A hostile profile cannot make the page read more names than this.
constexpr int kMaximumStoredFonts = 100000;

}  // namespace

using FontOptionsPage = CPDFSettingsFontOptionsPropertyPage;

FontOptionsPage::CPDFSettingsFontOptionsPropertyPage(platform::ProfileStore& store)
    : ValuesPage(u"Font Embedding"_s, u"Font Embedding"_s, store)
{
}

void FontOptionsPage::addFonts(const QStringList& names)
{
    // The check runs against the growing working list, so a name repeated in names is added once.
    for (const QString& name : names)
        if (!m_working.selectedFonts.contains(name, Qt::CaseSensitive))
            m_working.selectedFonts.append(name);
}

void FontOptionsPage::removeFonts(const QStringList& names)
{
    for (const QString& name : names) {
        // A name not in the list is skipped. A name given twice removes two equal entries if there
        // are two.
        const qsizetype at = m_working.selectedFonts.indexOf(name);
        if (at >= 0)
            m_working.selectedFonts.removeAt(at);
    }
}

void FontOptionsPage::readValues(const PageProfile& profile)
{
    WorkingValues v;
    v.embeddingEnabled = readStoredSwitch(profile, kEnabled, 0);
    v.embeddingMode = readStoredIndex(profile, kMode, EmbedSelectedFonts, 2);
    v.subsettingEnabled = readStoredSwitch(profile, kSubsetting, 1);
    // A negative count reads as none, and a count above kMaximumStoredFonts stops at it.
    const int count = std::clamp(profile.readInt(kCount, 0), 0, kMaximumStoredFonts);
    for (int i = 0; i < count; ++i)
        v.selectedFonts.append(profile.readText(QString(QStringView(kEntry).toString() + QString::number(i))));
    takeReadValues(v);
}

void FontOptionsPage::writeValues(PageProfile& profile) const
{
    profile.writeInt(kEnabled, m_committed.embeddingEnabled);
    profile.writeInt(kMode, m_committed.embeddingMode);
    profile.writeInt(kSubsetting, m_committed.subsettingEnabled);
    profile.writeTextList(kCount, kEntry, m_committed.selectedFonts);
}

}  // namespace tamvero::settings
