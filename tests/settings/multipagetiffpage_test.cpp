// The TIFF Options page's model: defaults and profile values, the
// page-number check with its warning, commit and cancel, the parsed table
// kept with the committed text, and the convert-mode rule.
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "settings/pdfsettingsmultipagetiffimagepropertypage.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::platform;
using MultipageTiffPage = tamvero::settings::CPDFSettingsMultipageTIFFImagePropertyPage;

// The section and prefix are shared by makePage and by the direct store reads.
const QString kTiffSection = u"Settings\\MultipageTiffImageOptions"_s;
const QString kTiffPrefix = u"MultipageTiffImageOptions"_s;

// Each test gets its own profile and a page already loaded from it. The page reads the build mode
// through a callback, and a recorder keeps every message box the page shows, reachable through
// count() and last().
class MultipageTIFFPageTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        store = std::make_unique<ProfileStore>(root() + u"/profile.reg"_s);
        page = makePage();
    }

    std::unique_ptr<MultipageTiffPage> makePage()
    {
        auto made = std::make_unique<MultipageTiffPage>(*store);
        // The callback reads buildMode when it is called, not when it is installed, so a test can
        // change buildMode between OnSetActive calls. It is installed before LoadSettings.
        made->setBuildModeSource([this] { return buildMode; });
        made->LoadSettings(kTiffSection, kTiffPrefix);
        return made;
    }

    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<MultipageTiffPage> page;
    int buildMode = 0;
    tamvero::test::ScriptedMessageBoxes boxes;
};

TEST_F(MultipageTIFFPageTest, DefaultsAndSavedValuesRoundTrip)
{
    // With nothing stored, the page uses the range choice, first page, pages 1 to 1, all pages to
    // one file and an empty table. Only the choice combo is enabled.
    EXPECT_EQ(page->GetConvertRangeOption(), MultipageTiffPage::kRangeChoice);
    EXPECT_EQ(page->GetPageRangeIndex(), MultipageTiffPage::kFirstPage);
    EXPECT_EQ(page->GetFromPage(), 1);
    EXPECT_EQ(page->GetToPage(), 1);
    EXPECT_EQ(page->GetConvertModeOption(), MultipageTiffPage::kAllPagesToOneFile);
    EXPECT_EQ(page->GetPageRangeCount(), 0);
    EXPECT_FALSE(page->isFromToEnabled());
    EXPECT_TRUE(page->isChoiceEnabled());
    EXPECT_FALSE(page->isPageNumbersEnabled());

    // Every field is changed, then committed with OnApply and written by SaveSettings. OnApply
    // must pass here because "2, 5-7" is a valid list.
    MultipageTiffPage::WorkingValues values = page->working();
    values.rangeOption = MultipageTiffPage::kRangeNumbers;
    values.fromPage = 3;
    values.toPage = 9;
    values.rangeIndex = MultipageTiffPage::kEvenPages;
    values.pageNumbers = u"2, 5-7"_s;
    values.convertMode = MultipageTiffPage::kOnePagePerFile;
    page->setWorking(values);
    ASSERT_TRUE(page->OnApply());
    page->SaveSettings();

    // kRangeNumbers is stored as dword 2, and the list is stored as its raw text.
    EXPECT_EQ(store->value(kTiffSection, kTiffPrefix + u"_TIFFConvertRangeOptions"_s),
              RegistryValue::fromDword(2));
    EXPECT_EQ(store->value(kTiffSection, kTiffPrefix + u"_TIFFImageConvert_PageNumber"_s),
              RegistryValue::fromString(u"2, 5-7"_s));

    // A fresh page reads the values and parses the stored text at once.
    const auto again = makePage();
    EXPECT_EQ(again->GetConvertRangeOption(), MultipageTiffPage::kRangeNumbers);
    EXPECT_EQ(again->GetFromPage(), 3);
    EXPECT_EQ(again->GetToPage(), 9);
    EXPECT_EQ(again->GetPageRangeIndex(), MultipageTiffPage::kEvenPages);
    EXPECT_EQ(again->GetConvertModeOption(), MultipageTiffPage::kOnePagePerFile);
    // "2" becomes the entry {"2","2"}, and "5-7" becomes {"5","7"}.
    EXPECT_EQ(again->GetPageRangeTable(),
              (std::vector<PAGERANGETEXT>{{"2", "2"}, {"5", "7"}}));
}

// ",,," yields no entries. Under kRangeNumbers, OnApply refuses with one warning box and commits
// nothing. Under kRangeFromTo, the same text is committed with no check and no box, and the table
// stays empty.
TEST_F(MultipageTIFFPageTest, InvalidListIsRefusedWithTheWarningOnlyForTheListOption)
{
    MultipageTiffPage::WorkingValues values = page->working();
    values.rangeOption = MultipageTiffPage::kRangeNumbers;
    values.pageNumbers = u",,,"_s;
    page->setWorking(values);
    EXPECT_FALSE(page->OnApply());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, u"Tiff page numbers you want to convert is invalid, please enter again."_s);
    EXPECT_EQ(boxes.last().caption, u"TIFF Image Options"_s);
    EXPECT_EQ(boxes.last().icon, MessageBoxIcon::Warning);
    EXPECT_EQ(page->GetConvertRangeOption(), MultipageTiffPage::kRangeChoice);  // nothing committed

    // The same text under another option is committed unchecked.
    values.rangeOption = MultipageTiffPage::kRangeFromTo;
    page->setWorking(values);
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_EQ(page->GetPageNumbers(), u",,,"_s);
    EXPECT_EQ(page->GetPageRangeCount(), 0);
}

// OnCancel brings back the committed values loaded at SetUp: from page 1 and an empty list.
TEST_F(MultipageTIFFPageTest, CancelRestoresCommittedValues)
{
    MultipageTiffPage::WorkingValues values = page->working();
    values.fromPage = 40;
    values.pageNumbers = u"7"_s;
    page->setWorking(values);
    page->OnCancel();
    EXPECT_EQ(page->working().fromPage, 1);
    EXPECT_EQ(page->working().pageNumbers, QString());
}

TEST_F(MultipageTIFFPageTest, AllToOneBuildForcesOneFileAndDisablesThePerPageChoice)
{
    MultipageTiffPage::WorkingValues values = page->working();
    values.convertMode = MultipageTiffPage::kOnePagePerFile;
    page->setWorking(values);

    // Build mode 0 leaves the per-file choice as set and enabled. Mode 1 makes OnSetActive switch
    // the working mode to kAllPagesToOneFile and disable the per-page choice.
    buildMode = 0;
    page->OnSetActive();
    EXPECT_EQ(page->working().convertMode, MultipageTiffPage::kOnePagePerFile);
    EXPECT_TRUE(page->isOnePagePerFileEnabled());

    buildMode = 1;
    page->OnSetActive();
    EXPECT_EQ(page->working().convertMode, MultipageTiffPage::kAllPagesToOneFile);
    EXPECT_FALSE(page->isOnePagePerFileEnabled());
}

}  // namespace
