// The Page Options page's model: defaults and stored values, the size
// preview and unit conversion, the arrow rule, the checks with their texts
// and the pages-per-sheet test.
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "settings/pdfsettingspageoptionspropertypage.h"
#include "support/isolatedxdg.h"
#include "support/localescope.h"
#include "support/scriptedmessageboxes.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::platform;
using PageOptionsPage = tamvero::settings::CPDFSettingsPageOptionsPropertyPage;

// This section is shared by load() and by every direct store read and write.
const QString kPageOptionsSection = u"Settings\\PDFPageOptions"_s;

// The page is built in SetUp but not loaded, so a test can write profile values first and then
// call load().
class PageOptionsTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        store = std::make_unique<ProfileStore>(root() + u"/profile.reg"_s);
        page = std::make_unique<PageOptionsPage>(*store);
    }
    void load() { page->LoadSettings(kPageOptionsSection, u"PDFPageOptions"_s); }

    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<PageOptionsPage> page;
    tamvero::test::ScriptedMessageBoxes boxes;
};

TEST_F(PageOptionsTest, DefaultsAreSavedUnderTheirNamesTypesAndOrder)
{
    // With nothing stored, the page has size option 0 and standard size 9, the Letter row in the
    // preview table below. The custom size is 2 x 2, units are 2 and images per sheet is the first
    // row. These defaults must pass OnApply without any box.
    load();
    EXPECT_EQ(page->GetPageSizeOption(), 0);
    EXPECT_EQ(page->GetStandardSizeIndex(), 9);
    EXPECT_FLOAT_EQ(page->GetCustomWidth(), 2.0f);
    EXPECT_FLOAT_EQ(page->GetCustomHeight(), 2.0f);
    EXPECT_EQ(page->GetUnitsIndex(), 2);
    EXPECT_EQ(page->GetImagesPerSheetIndex(), 0);
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(boxes.count(), 0u);

    page->SaveSettings();
    // Whole-number choices are dwords. Sizes, crop box and margins are strings with three
    // decimals, so 2 is saved as "2.000".
    const auto dword = [](int v) { return RegistryValue::fromDword(v); };
    const auto text = [](const char16_t* v) { return RegistryValue::fromString(QString::fromUtf16(v)); };
    const std::vector<std::pair<QString, RegistryValue>> expected = {
        {u"PDFPageOptions_PageSizeOptions"_s, dword(0)},
        {u"PDFPageOptions_PageSizeStandard_ComboIndex"_s, dword(9)},
        {u"PDFPageOptions_PageSizeCustomWidth"_s, text(u"2.000")},
        {u"PDFPageOptions_PageSizeCustomHeight"_s, text(u"2.000")},
        {u"PDFPageOptions_PageSizeUnits_ComboIndex"_s, dword(2)},
        {u"PDFPageOptions_PageCropMode"_s, dword(0)},
        {u"PDFPageOptions_PageCropBoxTop"_s, text(u"0.000")},
        {u"PDFPageOptions_PageCropBoxLeft"_s, text(u"0.000")},
        {u"PDFPageOptions_PageCropBoxBottom"_s, text(u"0.000")},
        {u"PDFPageOptions_PageCropBoxRight"_s, text(u"0.000")},
        {u"PDFPageOptions_PageSizeMarginTop"_s, text(u"0.000")},
        {u"PDFPageOptions_PageSizeMarginLeft"_s, text(u"0.000")},
        {u"PDFPageOptions_PageSizeMarginBottom"_s, text(u"0.000")},
        {u"PDFPageOptions_PageSizeMarginRight"_s, text(u"0.000")},
        {u"PDFPageOptions_ImagesPerPageImages_ComboIndex"_s, dword(0)},
        {u"PDFPageOptions_ImagesPerPageOrders_ComboIndex"_s, dword(0)},
    };
    QStringList names;
    for (const auto& [name, value] : expected) {
        names.append(name);
        EXPECT_EQ(store->value(kPageOptionsSection, name), value) << name.toStdString();
    }
    EXPECT_EQ(store->valueNames(kPageOptionsSection), names);
}

TEST_F(PageOptionsTest, StoredValuesRoundTripInTheCLocaleWhateverTheUserLocale)
{
    // German formatting uses a decimal comma. Activation is asserted so that the checks really run
    // under a comma locale.
    const tamvero::test::LocaleScope german("de_DE.UTF-8");
    ASSERT_TRUE(german.active());
    store->writeProfileInt(kPageOptionsSection, u"PDFPageOptions_PageSizeOptions"_s, 1);
    store->writeProfileInt(kPageOptionsSection, u"PDFPageOptions_PageSizeUnits_ComboIndex"_s, 0);
    store->writeProfileString(kPageOptionsSection, u"PDFPageOptions_PageSizeCustomWidth"_s, u"210.5mm"_s);
    store->writeProfileString(kPageOptionsSection, u"PDFPageOptions_PageSizeCustomHeight"_s, {});
    store->writeProfileString(kPageOptionsSection, u"PDFPageOptions_PageSizeMarginLeft"_s, u"12.25"_s);
    // "x" has no leading number and reads as 0.
    store->writeProfileString(kPageOptionsSection, u"PDFPageOptions_PageCropBoxTop"_s, u"x"_s);
    // 11 is the last of the twelve images-per-sheet rows, so it is kept.
    store->writeProfileInt(kPageOptionsSection, u"PDFPageOptions_ImagesPerPageImages_ComboIndex"_s, 11);
    load();
    EXPECT_EQ(page->GetPageSizeOption(), 1);
    EXPECT_EQ(page->GetUnitsIndex(), 0);
    EXPECT_FLOAT_EQ(page->GetCustomWidth(), 210.5f);   // leading number taken
    EXPECT_FLOAT_EQ(page->GetCustomHeight(), 2.0f);    // empty keeps the default
    EXPECT_FLOAT_EQ(page->GetMarginLeft(), 12.25f);
    EXPECT_FLOAT_EQ(page->GetCropBoxTop(), 0.0f);
    EXPECT_EQ(page->GetImagesPerSheetIndex(), 11);
    // Saving writes a point and three decimals despite the German locale: 210.5 becomes "210.500"
    // and 12.25 becomes "12.250".
    page->SaveSettings();
    EXPECT_EQ(store->getProfileString(kPageOptionsSection, u"PDFPageOptions_PageSizeCustomWidth"_s),
              u"210.500"_s);
    EXPECT_EQ(store->getProfileString(kPageOptionsSection, u"PDFPageOptions_PageSizeMarginLeft"_s),
              u"12.250"_s);
}

// Each stored index lies outside its list, and each falls back to its default. Size option 2
// becomes 0, standard 17 becomes 9, units 3 become 2, images -1 becomes 0 and orders 8 becomes 0.
TEST_F(PageOptionsTest, StoredIndexesWithoutARowFallBackToTheirDefaults)
{
    const std::vector<std::pair<QString, int>> stored = {
        {u"PageSizeOptions"_s, 2},         {u"PageSizeStandard_ComboIndex"_s, 17},
        {u"PageSizeUnits_ComboIndex"_s, 3}, {u"ImagesPerPageImages_ComboIndex"_s, -1},
        {u"ImagesPerPageOrders_ComboIndex"_s, 8},
    };
    for (const auto& [key, value] : stored)
        store->writeProfileInt(kPageOptionsSection, u"PDFPageOptions_"_s + key, value);
    load();
    EXPECT_EQ(page->GetPageSizeOption(), 0);
    EXPECT_EQ(page->GetStandardSizeIndex(), 9);
    EXPECT_EQ(page->GetUnitsIndex(), 2);
    EXPECT_EQ(page->GetImagesPerSheetIndex(), 0);
    EXPECT_EQ(page->GetImagesPerSheetOrderIndex(), 0);
}

// For standard sizes, previewText ignores width and height (passed as 0 here) and formats by unit:
// inches with three decimals, millimeters and points with one. Standard index 0 gives the
// automatic text instead of a size. Index 99, past the list, still yields the Envelope #10 line.
// Custom sizes use the given numbers, so 100.25 mm shows as 100.2.
TEST(PageOptionsRules, PreviewTexts)
{
    struct Case {
        bool standard;
        int index;
        int unit;
        double width, height;
        QString text;
    };
    const std::vector<Case> cases = {
        {true, 9, PageOptionsPage::Inches, 0, 0, u"Letter: 8.500 x 11.000"_s},
        {true, 5, PageOptionsPage::Millimeters, 0, 0, u"A4: 209.9 x 297.0"_s},
        {true, 5, PageOptionsPage::Points, 0, 0, u"A4: 595.0 x 842.0"_s},
        {true, 0, PageOptionsPage::Points, 0, 0, u"Adjust to image size automatically"_s},
        {true, 12, PageOptionsPage::Points, 0, 0, u"11\"x17\": 792.0 x 1224.0"_s},
        {true, 14, PageOptionsPage::Points, 0, 0, u"Executive: 521.0 x 755.0"_s},
        {true, 99, PageOptionsPage::Points, 0, 0, u"Envelope #10: 683.0 x 296.0"_s},
        {false, 9, PageOptionsPage::Inches, 2, 3.5, u"Custom Size: 2.000 x 3.500"_s},
        {false, 9, PageOptionsPage::Millimeters, 100.25, 50, u"Custom Size: 100.2 x 50.0"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageOptionsPage::previewText(c.standard, c.index, c.unit, c.width, c.height), c.text)
            << c.text.toStdString();
    // The combo row texts are separate from the preview labels: row 12 uses two apostrophes where
    // the preview uses double quotes.
    EXPECT_EQ(PageOptionsPage::standardSizeComboTexts().at(12), u"11''x17''"_s);
    EXPECT_EQ(PageOptionsPage::standardSizeComboTexts().at(14), u"Excutive"_s);
    // There are twelve rows, so index 11, "32 pages", is the last.
    EXPECT_EQ(PageOptionsPage::imagesPerSheetComboTexts().size(), 12);
    EXPECT_EQ(PageOptionsPage::imagesPerSheetComboTexts().last(), u"32 pages"_s);
}

TEST(PageOptionsRules, UnitConversionAndFieldTexts)
{
    // The value passes through float, as a stored field would, and is then multiplied by the
    // factor between the two units. unitFieldText formats by the target unit. For example, 2
    // inches gives 50.8 mm with one decimal, 72 points gives 1.000 inch, and a same-unit
    // conversion keeps 3 as "3.0".
    const auto convert = [](double value, int from, int to) {
        return PageOptionsPage::unitFieldText(double(float(value) * PageOptionsPage::conversionFactor(from, to)), to);
    };
    EXPECT_EQ(convert(2, PageOptionsPage::Inches, PageOptionsPage::Millimeters), u"50.8"_s);
    EXPECT_EQ(convert(50.8, PageOptionsPage::Millimeters, PageOptionsPage::Inches), u"2.000"_s);
    EXPECT_EQ(convert(72, PageOptionsPage::Points, PageOptionsPage::Inches), u"1.000"_s);
    EXPECT_EQ(convert(1, PageOptionsPage::Inches, PageOptionsPage::Points), u"72.0"_s);
    EXPECT_EQ(convert(10, PageOptionsPage::Millimeters, PageOptionsPage::Points), u"28.3"_s);
    EXPECT_EQ(convert(100, PageOptionsPage::Points, PageOptionsPage::Millimeters), u"35.3"_s);
    EXPECT_EQ(convert(3, PageOptionsPage::Points, PageOptionsPage::Points), u"3.0"_s);
    // fieldText drops trailing zeros, so 2.0 shows as "2" and 8.5 as "8.5".
    EXPECT_EQ(PageOptionsPage::fieldText(2.0f), u"2"_s);
    EXPECT_EQ(PageOptionsPage::fieldText(8.5f), u"8.5"_s);
}

TEST(PageOptionsRules, ArrowSteps)
{
    // A direction of 1 subtracts one and -1 adds one, so 2.5 becomes 3.5. With the flag true, the
    // result must stay above 0, and 1.0 is left at 1.0. With the flag false, 1.0 may reach 0.0,
    // but 0.5 is left unchanged rather than going negative.
    EXPECT_DOUBLE_EQ(PageOptionsPage::stepLength(1.0, 1, true), 1.0);    // width stays above 0
    EXPECT_DOUBLE_EQ(PageOptionsPage::stepLength(1.0, 1, false), 0.0);   // margin may reach 0
    EXPECT_DOUBLE_EQ(PageOptionsPage::stepLength(0.5, 1, false), 0.5);
    EXPECT_DOUBLE_EQ(PageOptionsPage::stepLength(2.5, -1, true), 3.5);
    // Auto size applies only to a standard size at index 0.
    EXPECT_TRUE(PageOptionsPage::isAutoSize(true, 0));
    EXPECT_FALSE(PageOptionsPage::isAutoSize(false, 0));
    EXPECT_FALSE(PageOptionsPage::isAutoSize(true, 5));
}

// The cases show the custom size limits: 0.079 to 200 inches, 2 to 5080 millimeters (both ends
// pass) or 5.7 to 14400 points. A height of 5.6 points fails even with a valid width, and unit 7
// is refused outright.
TEST(PageOptionsRules, ChecksInOrderWithTheirTexts)
{
    // This is the expected text when the chosen size and margins cannot hold the chosen number of
    // images per page.
    const QString imagesText =
        u"Current page size and page margin settings is not suitable\nfor your \"Images per "
        u"Page\" setting, you can:\n(1) Increase current page size, or decrease page "
        u"margins.\n(2) Decrease quantities of image you want to place on one PDF page."_s;
    using V = PageOptionsPage::WorkingValues;
    struct Case {
        const char* name;
        std::function<void(V&)> edit;
        QString problem;
    };
    // Cases start from default WorkingValues: Letter in inches, custom 2 x 2, no margins and no
    // crop. Margins of 4.25 + 4.25 equal the 8.5-inch width and fail, and a top margin of 11
    // equals the height. A left crop of 9 exceeds the width, and a negative bottom crop fails. At
    // standard index 0, margins and image count go unchecked. Under size option 1, margins are
    // held against the custom width, so 2 + 1 = 3 fails.
    const std::vector<Case> cases = {
        {"defaults pass", [](V&) {}, {}},
        {"custom width checked while a standard size is chosen",
         [](V& v) { v.standardIndex = 5; v.customWidth = 0.05f; },
         u"Page size must between 0.079 inches and 200 inches"_s},
        {"2 mm passes", [](V& v) { v.unitIndex = PageOptionsPage::Millimeters; v.customWidth = v.customHeight = 2.0f; }, {}},
        {"5080 mm passes", [](V& v) { v.unitIndex = PageOptionsPage::Millimeters; v.customWidth = 5080.0f; v.customHeight = 2.0f; }, {}},
        {"1.9 mm refused", [](V& v) { v.unitIndex = PageOptionsPage::Millimeters; v.customWidth = 1.9f; v.customHeight = 2.0f; },
         u"Page size must between 2mm and 5080mm"_s},
        {"points range", [](V& v) { v.unitIndex = PageOptionsPage::Points; v.customHeight = 5.6f; v.customWidth = 5.7f; },
         u"Page size must between 5.7 points and 14400.0 points"_s},
        {"bad unit", [](V& v) { v.unitIndex = 7; v.customWidth = v.customHeight = 1.0f; },
         u"Page size unit is invalid"_s},
        {"margins as wide as the page", [](V& v) { v.marginLeft = 4.25f; v.marginRight = 4.25f; },
         u"Left or right page margin is invalid, please enter again!"_s},
        {"top and bottom margins", [](V& v) { v.marginTop = 11.0f; },
         u"Top or bottom page margin is invalid, please enter again!"_s},
        {"crop left and right", [](V& v) { v.cropLeft = 9.0f; },
         u"Left or right page cropping size is invalid, please enter again!"_s},
        {"crop top and bottom", [](V& v) { v.cropBottom = -1.0f; },
         u"Top or bottom page cropping size is invalid, please enter again!"_s},
        {"auto size skips margins and images",
         [](V& v) { v.standardIndex = 0; v.marginLeft = 100.0f; v.imagesIndex = 11; }, {}},
        {"custom size margins against the custom width",
         [](V& v) { v.sizeOption = 1; v.customWidth = 3.0f; v.marginLeft = 2.0f; v.marginRight = 1.0f; },
         u"Left or right page margin is invalid, please enter again!"_s},
        {"32 images on A6 pass",
         [](V& v) { v.unitIndex = PageOptionsPage::Points; v.standardIndex = 7; v.imagesIndex = 11; v.customWidth = v.customHeight = 10.0f; }, {}},
        {"32 images on A6 with tall margins",
         [](V& v) { v.unitIndex = PageOptionsPage::Points; v.standardIndex = 7; v.imagesIndex = 11;
                    // Thirty-two images fit A6 with no margins, but adding 170-point top and
                    // bottom margins makes the same layout fail with the images text.
                    v.customWidth = v.customHeight = 10.0f; v.marginTop = v.marginBottom = 170.0f; },
         imagesText},
    };
    for (const Case& c : cases) {
        // Each case edits a fresh default-constructed value set, so no edit carries over to the
        // next case.
        V values;
        c.edit(values);
        // validationProblem returns an empty string when the values pass; otherwise it returns the
        // text of the first failed check.
        EXPECT_EQ(PageOptionsPage::validationProblem(values), c.problem) << c.name;
    }
}

// OnApply refuses a top margin of 11 inches with one warning box and leaves the committed margin
// at 0. A valid 1 is then committed, and OnCancel discards the working 3, restoring the committed
// 1.
TEST_F(PageOptionsTest, RefusalShowsTheBoxAndCommitsNothingCancelRestores)
{
    load();
    PageOptionsPage::WorkingValues values = page->working();
    values.marginTop = 11.0f;
    page->setWorking(values);
    EXPECT_FALSE(page->OnApply());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, u"PDF Page Options"_s);
    EXPECT_EQ(boxes.last().icon, MessageBoxIcon::Warning);
    EXPECT_FLOAT_EQ(page->GetMarginTop(), 0.0f);

    values.marginTop = 1.0f;
    page->setWorking(values);
    EXPECT_TRUE(page->OnApply());
    EXPECT_FLOAT_EQ(page->GetMarginTop(), 1.0f);
    values.marginTop = 3.0f;
    page->setWorking(values);
    page->OnCancel();
    EXPECT_FLOAT_EQ(page->working().marginTop, 1.0f);
}

}  // namespace
