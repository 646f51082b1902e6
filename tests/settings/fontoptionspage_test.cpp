// The Font Embedding page's values in the profile: defaults, stored names,
// a shorter stored list, and stored values a hand-edited profile may hold.
#include "platform/profilestore.h"
#include "settings/pdfsettingsfontoptionspropertypage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using tamvero::platform::ProfileStore;
using tamvero::settings::CPDFSettingsFontOptionsPropertyPage;
using FontOptionsPage = CPDFSettingsFontOptionsPropertyPage;

// The section is a backslash-separated key path in the profile, and the prefix is joined to every
// value name stored inside it.
const QString kFontOptionsSection = u"Settings\\PDFFontEmbedOptions"_s;
const QString kFontOptionsPrefix = u"PDFFontEmbedOptions"_s;

// name(u"SelectedFontMruCount") gives "PDFFontEmbedOptions_SelectedFontMruCount", the same value
// name the page uses, so the test can read and write the profile behind the page's back.
QString name(const char16_t* key)
{
    return kFontOptionsPrefix + u'_' + QString::fromUtf16(key);
}

TEST(FontOptionsPage, DefaultsStoredNamesAndAShorterListReadBack)
{
    // Each test gets its own profile file in a temporary folder, so no stored value carries over
    // between tests.
    QTemporaryDir dir;
    ProfileStore store(dir.filePath(u"p.reg"_s));
    FontOptionsPage page(store);
    page.LoadSettings(kFontOptionsSection, kFontOptionsPrefix);
    EXPECT_EQ(page.GetFontEmbeddingEnabled(), 0);
    EXPECT_EQ(page.GetFontEmbeddingMode(), FontOptionsPage::EmbedSelectedFonts);
    EXPECT_EQ(page.GetFontSubsettingEnabled(), 1);
    EXPECT_TRUE(page.GetSelectedFonts().isEmpty());

    // Duplicates are dropped only on an exact match: the second "Arial" goes, but "arial" differs
    // in case and stays, so the list is Zapf, Arial, arial.
    page.addFonts({u"Zapf"_s, u"Arial"_s, u"arial"_s, u"Arial"_s});
    EXPECT_TRUE(page.GetSelectedFonts().isEmpty());  // working only until applied
    ASSERT_TRUE(page.OnApply());
    page.SaveSettings();
    // The entries are numbered from 0, so with three entries "arial" lands in SelectedFontMru2.
    EXPECT_EQ(store.getProfileInt(kFontOptionsSection, name(u"SelectedFontMruCount"), -1), 3);
    EXPECT_EQ(store.getProfileString(kFontOptionsSection, name(u"SelectedFontMru2"), QString()), u"arial"_s);

    // A shorter list leaves its stale tail in the profile; the count decides.
    page.removeFonts({u"Arial"_s, u"Zapf"_s});
    ASSERT_TRUE(page.OnApply());
    page.SaveSettings();
    FontOptionsPage again(store);
    again.LoadSettings(kFontOptionsSection, kFontOptionsPrefix);
    // Only the first count entries are read, so Mru1 and Mru2 left over from the three-entry save
    // are ignored.
    EXPECT_EQ(again.GetSelectedFonts(), QStringList{u"arial"_s});
    EXPECT_EQ(again.working().selectedFonts, QStringList{u"arial"_s});
}

TEST(FontOptionsPage, HandEditedValuesFallBackToDefaults)
{
    QTemporaryDir dir;
    ProfileStore store(dir.filePath(u"p.reg"_s));
    // Each stored value is outside what the page accepts (7 for a flag, 5 for the mode, -1 for a
    // flag, a negative count), and each reads back as the fresh-profile default.
    store.writeProfileInt(kFontOptionsSection, name(u"EnableFontEmbedStatus"), 7);
    store.writeProfileInt(kFontOptionsSection, name(u"FontEmbedIntoPDFDocMode"), 5);
    store.writeProfileInt(kFontOptionsSection, name(u"EnableFontSubsettingStatus"), -1);
    store.writeProfileInt(kFontOptionsSection, name(u"SelectedFontMruCount"), -4);
    FontOptionsPage page(store);
    page.LoadSettings(kFontOptionsSection, kFontOptionsPrefix);
    EXPECT_EQ(page.GetFontEmbeddingEnabled(), 0);
    EXPECT_EQ(page.GetFontEmbeddingMode(), FontOptionsPage::EmbedSelectedFonts);
    EXPECT_EQ(page.GetFontSubsettingEnabled(), 1);
    EXPECT_TRUE(page.GetSelectedFonts().isEmpty());
}

}  // namespace
