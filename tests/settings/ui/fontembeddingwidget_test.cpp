// The Font Embedding page's widget over a fake font catalog: defaults and
// enabling rules, moving fonts into and out of the working list and on to
// the committed list, names that are not installed, and its place in the sheet.
#include "controls/fontlistbox.h"
#include "platform/fontregistry.h"
#include "platform/profilestore.h"
#include "settings/ui/fontembeddingsettingspagewidget.h"
#include "settings/ui/pdfsettingspropertysheet.h"
#include "support/isolatedxdg.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::settings;
using namespace tamvero::settings::ui;
using tamvero::platform::CFontRegistry;
using tamvero::platform::ReportedFont;

// The fake catalog: seven reports, among them "arial" and "Arial", which differ only in case, two
// "Noto Sans" entries that differ only in the numeric field, and "Bitmap Fixed", the only one
// whose last field is false.
std::vector<ReportedFont> fakeFonts()
{
    return {{u"Courier Prime"_s, 0x4, true}, {u"arial"_s, 0x4, true},     {u"Arial"_s, 0x4, true},
            {u"Noto Sans"_s, 0x20004, true}, {u"Bitmap Fixed"_s, 0x1, false}, {u"Zapf"_s, 0x4, true},
            {u"Noto Sans"_s, 0x4, true}};
}

// Each test gets a fresh profile file under the isolated root, a font page loaded from it, and a
// widget built over the fake catalog rather than the faces the system reports.
class FontEmbeddingWidgetTest : public tamvero::test::IsolatedXdgTest {
protected:
    using Page = CPDFSettingsFontOptionsPropertyPage;

    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        store = std::make_unique<tamvero::platform::ProfileStore>(root() + u"/profile.reg"_s);
        page = std::make_unique<Page>(*store);
        // The profile is new, so the page starts from its defaults; the test that persists reads
        // back through this same section and name.
        page->LoadSettings(u"Settings\\PDFFontEmbedOptions"_s, u"PDFFontEmbedOptions"_s);
    }

    std::unique_ptr<FontEmbeddingSettingsPageWidget> makeWidget()
    {
        // The widget gets the fixture's catalog, so every list and name check in these tests works
        // against fakeFonts.
        return std::make_unique<FontEmbeddingSettingsPageWidget>(*page, nullptr, &catalog);
    }

    // The registry is given the function itself as its font source, not a list of fonts.
    CFontRegistry catalog{fakeFonts};
    std::unique_ptr<tamvero::platform::ProfileStore> store;
    std::unique_ptr<Page> page;
};

// The defaults are embedding off, selected-fonts mode, and subsetting checked but disabled.
// Checking the embedding box enables the lists, the add button waits for a selection, and
// all-fonts mode disables the installed list again.
TEST_F(FontEmbeddingWidgetTest, FreshProfileKeepsListsAndButtonsDisabledUntilSelectedFontsMode)
{
    auto widget = makeWidget();
    EXPECT_FALSE(widget->embeddingCheck()->isChecked());
    EXPECT_TRUE(widget->selectedFontsRadio()->isChecked());
    EXPECT_TRUE(widget->subsettingCheck()->isChecked());
    EXPECT_FALSE(widget->subsettingCheck()->isEnabled());
    EXPECT_FALSE(widget->allFontsRadio()->isEnabled());
    EXPECT_FALSE(widget->trueTypeList()->isEnabled());
    EXPECT_FALSE(widget->addButton()->isEnabled());
    // The installed list shows exactly the catalog's face names, in the catalog's order.
    EXPECT_EQ(widget->trueTypeList()->texts(), catalog.faceNames());
    EXPECT_EQ(widget->selectedList()->count(), 0);

    widget->embeddingCheck()->click();
    EXPECT_TRUE(widget->subsettingCheck()->isEnabled());
    EXPECT_TRUE(widget->trueTypeList()->isEnabled());
    EXPECT_FALSE(widget->addButton()->isEnabled());  // nothing selected yet
    widget->trueTypeList()->selectRow(0);
    EXPECT_TRUE(widget->addButton()->isEnabled());
    // Remove stays disabled because only the installed list has a selection.
    EXPECT_FALSE(widget->removeButton()->isEnabled());

    widget->allFontsRadio()->click();
    EXPECT_FALSE(widget->trueTypeList()->isEnabled());
    EXPECT_FALSE(widget->addButton()->isEnabled());
    // storeToModel writes to the working values only; OnApply is not called, so the checks read
    // working().
    ASSERT_TRUE(widget->storeToModel());
    EXPECT_EQ(page->working().embeddingEnabled, 1);
    EXPECT_EQ(page->working().embeddingMode, Page::EmbedAllFonts);
}

TEST_F(FontEmbeddingWidgetTest, AddAndRemoveReachTheWorkingListAndOnlyOkCommitsThem)
{
    auto widget = makeWidget();
    widget->embeddingCheck()->click();
    auto* installed = widget->trueTypeList();
    auto* selected = widget->selectedList();
    // "Zapf", then shift-extended "arial" and "Arial": appended in list order.
    const int zapf = int(installed->texts().indexOf(u"Zapf"_s));
    installed->selectRow(zapf);
    widget->addSelectedFonts();
    installed->selectRow(0);
    installed->selectRow(1, true);
    // The button and addSelectedFonts both append to the working list.
    widget->addButton()->click();
    // The working list keeps the order of adding. The selected list (next line) sorts
    // case-sensitively, so "Arial" < "Zapf" < "arial".
    EXPECT_EQ(page->working().selectedFonts, (QStringList{u"Zapf"_s, u"Arial"_s, u"arial"_s}));
    EXPECT_EQ(selected->texts(), (QStringList{u"Arial"_s, u"Zapf"_s, u"arial"_s}));

    // Adding a font again changes nothing.
    installed->selectRow(zapf);
    widget->addSelectedFonts();
    // A name that is already in the working list with the same case is not added again, so both
    // counts stay at 3.
    EXPECT_EQ(page->working().selectedFonts.size(), 3);
    EXPECT_EQ(selected->count(), 3);

    // OnApply commits the working list, and GetSelectedFonts reads the committed one.
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(page->GetSelectedFonts(), (QStringList{u"Zapf"_s, u"Arial"_s, u"arial"_s}));

    // Removing "arial" (not "Arial") from the selected list.
    selected->selectRow(2);
    // Remove needs a selected row in the selected list.
    EXPECT_TRUE(widget->removeButton()->isEnabled());
    widget->removeButton()->click();
    // Removal matches the exact name, so "Arial" stays, and the other entries keep their order.
    EXPECT_EQ(page->working().selectedFonts, (QStringList{u"Zapf"_s, u"Arial"_s}));
    EXPECT_EQ(selected->texts(), (QStringList{u"Arial"_s, u"Zapf"_s}));

    // Enter in the installed list adds, Delete in the selected list removes.
    installed->selectRow(int(installed->texts().indexOf(u"Courier Prime"_s)));
    installed->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(installed, &enter);
    // Enter in the installed list appends to the end of the working list, as the add button does.
    EXPECT_EQ(page->working().selectedFonts.last(), u"Courier Prime"_s);
    selected->selectRow(int(selected->texts().indexOf(u"Courier Prime"_s)));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(selected, &del);
    EXPECT_FALSE(page->working().selectedFonts.contains(u"Courier Prime"_s));
    EXPECT_FALSE(selected->texts().contains(u"Courier Prime"_s));

    // Cancel restores the committed list and the widget shows it again.
    page->OnCancel();
    // Cancel goes back to the list committed by OnApply above, so "arial" returns and "Courier
    // Prime" stays out; the widget shows this without any call on the widget.
    EXPECT_EQ(page->working().selectedFonts, (QStringList{u"Zapf"_s, u"Arial"_s, u"arial"_s}));
    EXPECT_EQ(selected->texts(), (QStringList{u"Arial"_s, u"Zapf"_s, u"arial"_s}));

    // Saved and read back in the order of adding.
    page->SaveSettings();
    Page again(*store);
    again.LoadSettings(u"Settings\\PDFFontEmbedOptions"_s, u"PDFFontEmbedOptions"_s);
    EXPECT_EQ(again.GetSelectedFonts(), (QStringList{u"Zapf"_s, u"Arial"_s, u"arial"_s}));
}

// Names the catalog lacks stay in the working list but are not shown in the selected list.
TEST_F(FontEmbeddingWidgetTest, NamesNotInstalledStayInTheListUnseen)
{
    // The values are set on the page and committed before the widget is built, so the widget
    // starts from them.
    Page::WorkingValues v = page->working();
    v.embeddingEnabled = 1;
    v.selectedFonts = {u"Gone Font"_s, u"Noto Sans"_s, u"ARIAL"_s};
    page->setWorking(v);
    ASSERT_TRUE(page->OnApply());
    auto widget = makeWidget();
    // Only "Noto Sans" is shown, once, although the catalog reports it twice. "ARIAL" matches
    // neither "Arial" nor "arial", because the match respects case.
    EXPECT_EQ(widget->selectedList()->texts(), QStringList{u"Noto Sans"_s});

    widget->trueTypeList()->selectRow(0);  // "Arial" sorts before "arial"
    // "Arial" is appended even though "ARIAL" is already present: the duplicate check also
    // respects case.
    widget->addSelectedFonts();
    EXPECT_EQ(page->working().selectedFonts,
              (QStringList{u"Gone Font"_s, u"Noto Sans"_s, u"ARIAL"_s, u"Arial"_s}));
    widget->selectedList()->selectRow(int(widget->selectedList()->texts().indexOf(u"Noto Sans"_s)));
    // Removing the shown name leaves the unseen names where they were.
    widget->removeSelectedFonts();
    EXPECT_EQ(page->working().selectedFonts, (QStringList{u"Gone Font"_s, u"ARIAL"_s, u"Arial"_s}));
    ASSERT_TRUE(page->OnApply());
    page->SaveSettings();
    Page again(*store);
    again.LoadSettings(u"Settings\\PDFFontEmbedOptions"_s, u"PDFFontEmbedOptions"_s);
    // The unseen names also survive a save and a reload.
    EXPECT_EQ(again.GetSelectedFonts(), (QStringList{u"Gone Font"_s, u"ARIAL"_s, u"Arial"_s}));
}

TEST_F(FontEmbeddingWidgetTest, TheSheetShowsThisWidgetOnTheFontEmbeddingTab)
{
    // The platform font source is set to the fake faces before the sheet builds its page widgets.
    tamvero::platform::setFontSource(fakeFonts);
    CPDFSettingsPropertySheet sheet(*store);
    sheet.LoadAllSettings();
    sheet.show();
    const auto& pages = sheet.settings().pagesInTabOrder();
    // The font page is found by its place in the tab order, not by a fixed index.
    const auto at = std::find(pages.begin(), pages.end(), &sheet.settings().GetFontOptionsPage());
    ASSERT_NE(at, pages.end());
    const int index = int(at - pages.begin());
    // The sheet is shown and the page made active before pageWidget is asked for it.
    ASSERT_TRUE(sheet.setActivePage(index));
    auto* widget = dynamic_cast<FontEmbeddingSettingsPageWidget*>(sheet.pageWidget(index));
    ASSERT_NE(widget, nullptr);
    EXPECT_GT(widget->trueTypeList()->count(), 0);
    // The sheet is rejected, so nothing is committed.
    sheet.reject();
}

}  // namespace
