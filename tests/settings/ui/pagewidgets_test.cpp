// Offscreen tests of the Page Options, Image Layout, Security and Viewer
// Options widgets: preview and unit conversion, arrows, enabling rules and
// field checks.
#include "platform/profilestore.h"
#include "settings/ui/pageoptionssettingspagewidget.h"
#include "settings/ui/simplesettingspagewidgets.h"
#include "settings/ui/updownbuttons.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::settings;
using namespace tamvero::settings::ui;

// Each test gets a fresh profile; widgets are built without the sheet, so each test loads its page
// itself.
class PageWidgetsTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        store = std::make_unique<tamvero::platform::ProfileStore>(root() + u"/profile.reg"_s);
    }
    std::unique_ptr<tamvero::platform::ProfileStore> store;
    tamvero::test::ScriptedMessageBoxes boxes;
};

// setCurrentIndex alone does not emit activated, which is the signal the widgets react to, so
// choose emits it.
void choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

TEST_F(PageWidgetsTest, PageOptionsPreviewUnitConversionArrowsAndAutoSize)
{
    CPDFSettingsPageOptionsPropertyPage page(*store);
    page.LoadSettings(u"Settings\\PDFPageOptions"_s, u"PDFPageOptions"_s);
    PageOptionsSettingsPageWidget widget(page);
    using W = PageOptionsSettingsPageWidget;
    // The default preview is Letter in inches, with three decimals: 8.500 x 11.000.
    EXPECT_EQ(widget.preview()->text(), u"Letter: 8.500 x 11.000"_s);
    EXPECT_EQ(widget.lengthEdit(W::Width)->text(), u"2"_s);
    EXPECT_FALSE(widget.lengthEdit(W::Width)->isEnabled());

    choose(widget.unitCombo(), CPDFSettingsPageOptionsPropertyPage::Millimeters);
    // Converting to millimetres multiplies by 25.4: 2 in gives 50.8 and 8.5 x 11 gives 215.9 x
    // 279.4, with one decimal.
    EXPECT_EQ(widget.lengthEdit(W::Width)->text(), u"50.8"_s);
    EXPECT_EQ(widget.preview()->text(), u"Letter: 215.9 x 279.4"_s);
    choose(widget.unitCombo(), CPDFSettingsPageOptionsPropertyPage::Inches);
    // Back in inches the width is 2.000, with three decimals, not the "2" first loaded.
    EXPECT_EQ(widget.lengthEdit(W::Width)->text(), u"2.000"_s);
    choose(widget.unitCombo(), CPDFSettingsPageOptionsPropertyPage::Millimeters);

    widget.lengthEdit(W::Width)->setText(u"1.0"_s);
    widget.arrows(W::Width)->downButton()->click();
    // Width's lower arrow does not go below 1.0.
    EXPECT_EQ(widget.lengthEdit(W::Width)->text(), u"1.0"_s);
    widget.lengthEdit(W::MarginTop)->setText(u"1.0"_s);
    widget.arrows(W::MarginTop)->downButton()->click();
    // A margin steps by 1.0 down to 0.0 and back up.
    EXPECT_EQ(widget.lengthEdit(W::MarginTop)->text(), u"0.0"_s);
    widget.arrows(W::MarginTop)->upButton()->click();
    EXPECT_EQ(widget.lengthEdit(W::MarginTop)->text(), u"1.0"_s);

    // Standard item 0 is automatic sizing, which disables the lengths, the unit combo and the
    // images combo.
    choose(widget.standardCombo(), 0);
    EXPECT_EQ(widget.preview()->text(), u"Adjust to image size automatically"_s);
    EXPECT_FALSE(widget.lengthEdit(W::MarginLeft)->isEnabled());
    EXPECT_FALSE(widget.unitCombo()->isEnabled());
    EXPECT_FALSE(widget.imagesCombo()->isEnabled());
    // Custom size enables the lengths and units and disables the standard list.
    widget.customRadio()->click();
    EXPECT_TRUE(widget.lengthEdit(W::Width)->isEnabled());
    EXPECT_TRUE(widget.unitCombo()->isEnabled());
    EXPECT_FALSE(widget.standardCombo()->isEnabled());

    // 5080.1 exceeds the 0–5080 range given in millimetres.
    widget.lengthEdit(W::Width)->setText(u"5080.1"_s);
    EXPECT_FALSE(widget.storeToModel());
    EXPECT_EQ(boxes.last().text, u"Please enter a number between 0 and 5080."_s);
    widget.lengthEdit(W::Width)->setText(u"abc"_s);
    EXPECT_FALSE(widget.storeToModel());
    EXPECT_EQ(boxes.last().text, u"Please enter a number."_s);
    widget.lengthEdit(W::Width)->setText(u"100"_s);
    ASSERT_TRUE(widget.storeToModel());
    // The width is stored as typed, 100, with the unit recorded alongside it rather than
    // converted.
    EXPECT_FLOAT_EQ(page.working().customWidth, 100.0f);
    EXPECT_EQ(page.working().unitIndex, CPDFSettingsPageOptionsPropertyPage::Millimeters);
    EXPECT_EQ(page.working().sizeOption, CPDFSettingsPageOptionsPropertyPage::CustomSize);
}

TEST_F(PageWidgetsTest, SecurityBoxesFollowLevelAndEachOther)
{
    CPDFSettingsPDFSecurityPropertyPage page(*store);
    page.LoadSettings(u"Settings\\PDFSecurity"_s, u"PDFSecurity"_s);
    SecuritySettingsPageWidget widget(page);
    EXPECT_FALSE(widget.userCheck()->isEnabled());
    EXPECT_FALSE(widget.ownerCheck()->isEnabled());
    EXPECT_FALSE(widget.showCheck()->isEnabled());
    // The eight permission boxes are all disabled at level 0.
    for (int p = 0; p < 8; ++p)
        EXPECT_FALSE(widget.permissionCheck(p)->isEnabled());

    // Level 1 enables the user and show boxes; DisablePrint stays disabled until the user box is
    // checked.
    choose(widget.levelCombo(), 1);
    EXPECT_TRUE(widget.userCheck()->isEnabled());
    EXPECT_TRUE(widget.showCheck()->isEnabled());
    EXPECT_FALSE(widget.permissionCheck(CPDFSettingsPDFSecurityPropertyPage::DisablePrint)->isEnabled());
    widget.userCheck()->click();
    // Checking the user box also checks the owner box, and the password edits 0 and 3 become
    // enabled.
    EXPECT_TRUE(widget.ownerCheck()->isChecked());
    EXPECT_TRUE(widget.passwordEdit(0)->isEnabled());
    EXPECT_TRUE(widget.passwordEdit(3)->isEnabled());
    EXPECT_TRUE(widget.permissionCheck(CPDFSettingsPDFSecurityPropertyPage::DisablePrint)->isEnabled());
    // DisableAssemble is enabled only at level 2.
    EXPECT_FALSE(widget.permissionCheck(CPDFSettingsPDFSecurityPropertyPage::DisableAssemble)->isEnabled());
    choose(widget.levelCombo(), 2);
    EXPECT_TRUE(widget.permissionCheck(CPDFSettingsPDFSecurityPropertyPage::DisableAssemble)->isEnabled());

    widget.ownerCheck()->click();  // unchecking the owner box unchecks the user box
    EXPECT_FALSE(widget.userCheck()->isChecked());
    EXPECT_FALSE(widget.passwordEdit(0)->isEnabled());

    // The show box switches edit 2 between password and normal echo.
    EXPECT_EQ(widget.passwordEdit(2)->echoMode(), QLineEdit::Password);
    widget.showCheck()->click();
    EXPECT_EQ(widget.passwordEdit(2)->echoMode(), QLineEdit::Normal);
    widget.showCheck()->click();
    EXPECT_EQ(widget.passwordEdit(2)->echoMode(), QLineEdit::Password);
}

TEST_F(PageWidgetsTest, ViewerAndImageLayoutEnablingAndRanges)
{
    CPDFSettingsPDFViewerOptionsPropertyPage viewer(*store);
    viewer.LoadSettings(u"Settings\\PDFViewerOptions"_s, u"PDFViewerOptions"_s);
    ViewerOptionsSettingsPageWidget viewerWidget(viewer);
    EXPECT_TRUE(viewerWidget.layoutCombo()->isEnabled());
    EXPECT_FALSE(viewerWidget.effectCombo()->isEnabled());
    // Page mode 3 disables the layout and enables the duration; duration item 8 enables the custom
    // edit.
    choose(viewerWidget.pageModeCombo(), 3);
    EXPECT_FALSE(viewerWidget.layoutCombo()->isEnabled());
    EXPECT_TRUE(viewerWidget.durationCombo()->isEnabled());
    EXPECT_FALSE(viewerWidget.customEdit()->isEnabled());
    choose(viewerWidget.durationCombo(), 8);
    EXPECT_TRUE(viewerWidget.customEdit()->isEnabled());
    // 501 exceeds the custom range of 1–500.
    viewerWidget.customEdit()->setText(u"501"_s);
    EXPECT_FALSE(viewerWidget.storeToModel());
    EXPECT_EQ(boxes.last().text, u"Please enter an integer between 1 and 500."_s);

    CPDFSettingsImageLayoutPropertyPage layout(*store);
    layout.LoadSettings(u"Settings\\ImageLayout"_s, u"ImageLayout"_s);
    ImageLayoutSettingsPageWidget layoutWidget(layout);
    EXPECT_FALSE(layoutWidget.factorEdit()->isEnabled());
    EXPECT_FALSE(layoutWidget.customResolutionEdit()->isEnabled());
    layoutWidget.customResolutionEdit()->setText(u"71"_s);  // refused while disabled
    EXPECT_FALSE(layoutWidget.storeToModel());
    // The range is 72–6400, and it is checked even though the field is disabled.
    EXPECT_EQ(boxes.last().text, u"Please enter an integer between 72 and 6400."_s);
    layoutWidget.customResolutionEdit()->setText(u"72"_s);
    // The scaling-factor button enables the factor edit; resolution item 14 enables the custom
    // field, and item 8 disables it.
    layoutWidget.fitGroup()->button(CPDFSettingsImageLayoutPropertyPage::SetScalingFactor)->click();
    choose(layoutWidget.resolutionCombo(), 14);
    EXPECT_TRUE(layoutWidget.customResolutionEdit()->isEnabled());
    choose(layoutWidget.resolutionCombo(), 8);
    EXPECT_FALSE(layoutWidget.customResolutionEdit()->isEnabled());
    layoutWidget.factorEdit()->setText(u"1"_s);
    layoutWidget.factorArrows()->downButton()->click();
    // The factor's lower arrow stops at 1, but the upper arrow passes 6400, which storeToModel
    // then refuses.
    EXPECT_EQ(layoutWidget.factorEdit()->text(), u"1"_s);
    layoutWidget.factorEdit()->setText(u"6400"_s);
    layoutWidget.factorArrows()->upButton()->click();
    EXPECT_EQ(layoutWidget.factorEdit()->text(), u"6401"_s);
    EXPECT_FALSE(layoutWidget.storeToModel());
    EXPECT_EQ(boxes.last().text, u"Please enter an integer between 1 and 6400."_s);
}

}  // namespace
