// The TIFF Options page's widget in the sheet, offscreen: enabled states,
// field checks of the from/to fields, the page-number warning and the
// convert mode that follows the General page's build mode.
#include "controls/numericedit.h"
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "settings/ui/generalsettingspagewidget.h"
#include "settings/ui/multipagetiffsettingspagewidget.h"
#include "settings/ui/pdfsettingspropertysheet.h"
#include "settings/ui/updownbuttons.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::platform;
using namespace tamvero::settings;
using namespace tamvero::settings::ui;

// This is TIFF Options' index in the sheet's tab order: the seventh tab, counting from 0.
constexpr int kTiffTab = 6;

// Each test gets a sheet over a fresh profile, loaded, shown, and given a turn of the event loop
// before use.
class TIFFWidgetTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        store = std::make_unique<ProfileStore>(root() + u"/profile.reg"_s);
        sheet = std::make_unique<CPDFSettingsPropertySheet>(*store);
        sheet->LoadAllSettings();
        sheet->show();
        // Pending events run so that the shown sheet is ready before pages are switched.
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // The sheet is destroyed before the base TearDown runs.
        sheet.reset();
        IsolatedXdgTest::TearDown();
    }

    // The widget is looked up on each call; pageWidget gives it only while the sheet is shown and
    // the tab has been made active, and the cast yields null otherwise.
    MultipageTIFFSettingsPageWidget* tiff()
    {
        return dynamic_cast<MultipageTIFFSettingsPageWidget*>(sheet->pageWidget(kTiffTab));
    }

    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<CPDFSettingsPropertySheet> sheet;
    tamvero::test::ScriptedMessageBoxes boxes;
};

TEST_F(TIFFWidgetTest, RadiosEnableTheirFields)
{
    ASSERT_TRUE(sheet->setActivePage(kTiffTab));
    ASSERT_NE(tiff(), nullptr);
    EXPECT_TRUE(tiff()->choiceRadio()->isChecked());
    // By default the choice radio is checked, with combo item 1 selected.
    EXPECT_EQ(tiff()->choiceCombo()->currentIndex(), 1);
    EXPECT_TRUE(tiff()->allPagesToOneFileRadio()->isChecked());
    EXPECT_FALSE(tiff()->fromEdit()->isEnabled());
    EXPECT_FALSE(tiff()->numbersEdit()->isEnabled());

    // From/to enables its fields and arrows and disables the choice combo.
    tiff()->fromToRadio()->click();
    EXPECT_TRUE(tiff()->fromEdit()->isEnabled());
    EXPECT_TRUE(tiff()->toUpDown()->isEnabled());
    EXPECT_FALSE(tiff()->choiceCombo()->isEnabled());

    tiff()->numbersRadio()->click();
    EXPECT_TRUE(tiff()->numbersEdit()->isEnabled());
    EXPECT_FALSE(tiff()->fromEdit()->isEnabled());
}

TEST_F(TIFFWidgetTest, FromFieldIsCheckedAgainstItsRangeAndTheListIsChecked)
{
    ASSERT_TRUE(sheet->setActivePage(kTiffTab));
    tiff()->fromToRadio()->click();
    // 65535 is the upper bound; the upper arrow still steps past it to 65536.
    tiff()->fromEdit()->setText(u"65535"_s);
    tiff()->fromUpDown()->upButton()->click();
    EXPECT_EQ(tiff()->fromEdit()->text(), u"65536"_s);
    // accept refuses with the range text and keeps the sheet open.
    sheet->accept();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, u"Please enter an integer between 1 and 65535."_s);
    EXPECT_TRUE(sheet->isVisible());

    tiff()->fromEdit()->setText(u"1"_s);
    // The down arrow stops at 1.
    tiff()->fromUpDown()->downButton()->click();
    EXPECT_EQ(tiff()->fromEdit()->text(), u"1"_s);

    tiff()->numbersRadio()->click();
    tiff()->numbersEdit()->setText(u"abc"_s);  // pasted junk reaches the parser
    sheet->accept();
    ASSERT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.last().caption, u"TIFF Image Options"_s);
    EXPECT_TRUE(sheet->isVisible());

    // The six comma-separated items all parse, including the reversed "8-2" and the open "-18" and
    // "6-", so the count is 6.
    tiff()->numbersEdit()->setText(u"1, 3, 6-20, 8-2, -18, 6-"_s);
    sheet->accept();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->settings().GetMultipageTIFFPage().GetPageRangeCount(), 6);
}

// Choosing all-to-one on the General page forces TIFF's one-file choice and disables one page per
// file.
TEST_F(TIFFWidgetTest, AllToOneBuildModeSelectsOneFileAndDisablesPerPageChoice)
{
    ASSERT_TRUE(sheet->setActivePage(kTiffTab));
    tiff()->onePagePerFileRadio()->click();
    EXPECT_TRUE(tiff()->onePagePerFileRadio()->isEnabled());
    ASSERT_TRUE(sheet->setActivePage(0));
    auto* general = dynamic_cast<GeneralSettingsPageWidget*>(sheet->pageWidget(0));
    general->allToOneRadio()->click();
    ASSERT_TRUE(sheet->setActivePage(kTiffTab));
    // Pending events run so the TIFF widget shows the General page's new build mode.
    QApplication::processEvents();
    EXPECT_TRUE(tiff()->allPagesToOneFileRadio()->isChecked());
    EXPECT_FALSE(tiff()->onePagePerFileRadio()->isEnabled());
}

}  // namespace
