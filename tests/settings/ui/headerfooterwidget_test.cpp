// The Page Header & Footer and Watermarks widgets: enabling by type, typed
// text kept across a type switch and a token append, the stored font found
// again by name (a font not installed shown as such and kept until another
// is picked; without a name, at its stored position), and the colour
// reaching the page at apply.
#include "controls/colorpicker.h"
#include "controls/fontnamecombobox.h"
#include "controls/fontregistry.h"
#include "controls/historycombowithtooltip.h"
#include "platform/profilestore.h"
#include "settings/ui/decorationpagewidgets.h"
#include "settings/ui/updownbuttons.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero;
using settings::ui::HeaderFooterSettingsPageWidget;
using settings::ui::WatermarksSettingsPageWidget;

// The fixture adds nothing; each test opens its own profile under the isolated root.
class DecorationWidgetsTest : public test::IsolatedXdgTest {};

TEST_F(DecorationWidgetsTest, HeaderTypeSwitchTokensAndApply)
{
    platform::ProfileStore store(root() + u"/profile.reg"_s);
    settings::CPDFSettingsPDFPageHeaderFooterPropertyPage page(store);
    page.LoadSettings(u"Settings\\PDFPageHeader&Footer"_s, u"PDFPageHeader&Footer"_s);
    HeaderFooterSettingsPageWidget widget(page);
    // The widget's controls are filled from the page's working values.
    widget.loadFromModel();
    using P = settings::CPDFSettingsPDFPageHeaderFooterPropertyPage;
    // controlsOf gives the header's set of controls: type, content, font, fit options and colour.
    const auto& c = widget.controlsOf(P::Header);
    // Type 0 enables the font and disables the fit options; type 1, below, reverses both.
    EXPECT_TRUE(c.font->isEnabled());
    EXPECT_FALSE(c.fitOptions->isEnabled());

    c.content->setEditText(u"Page "_s);
    // Token 0 is appended after the text already typed, so "Page " becomes "Page #[PageNumber]".
    widget.appendToken(P::Header, 0);
    EXPECT_EQ(c.content->currentText(), u"Page #[PageNumber]"_s);

    c.content->setEditText(u"typed"_s);
    // setCurrentIndex does not emit activated, so the test emits it, as a user's choice would.
    c.type->setCurrentIndex(1);
    Q_EMIT c.type->activated(1);
    EXPECT_FALSE(c.font->isEnabled());
    EXPECT_TRUE(c.fitOptions->isEnabled());
    c.type->setCurrentIndex(0);
    Q_EMIT c.type->activated(0);
    // The text typed before the switch comes back when the type returns to 0.
    EXPECT_EQ(c.content->currentText(), u"typed"_s);

    // The asserts read green 255 and blue 0, so in this value blue is the highest of the three
    // bytes and green the middle one.
    c.color->SetColor(0x00FF80u);
    ASSERT_TRUE(widget.storeToModel());
    // Both steps are needed: storeToModel fills the working values, and OnApply commits them for
    // the Get calls.
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(page.GetHeaderText(), u"typed"_s);
    EXPECT_EQ(page.GetHeaderTextColorGreen(), 255);
    EXPECT_EQ(page.GetHeaderTextColorBlue(), 0);
    // The stored font name is the font combo's current text.
    EXPECT_EQ(page.GetHeaderFontName(), c.font->currentText());
}

// In the watermark widget, type 0 is text and type 1 is image; each type enables only its own
// controls.
TEST_F(DecorationWidgetsTest, WatermarkEnablingAndRotationRange)
{
    platform::ProfileStore store(root() + u"/profile.reg"_s);
    settings::CPDFSettingsPDFWatermarksPropertyPage page(store);
    page.LoadSettings(u"Settings\\Watermarks"_s, u"Watermarks"_s);
    WatermarksSettingsPageWidget widget(page);
    widget.loadFromModel();
    // In text mode the image browse button is disabled.
    EXPECT_FALSE(widget.browseButton()->isEnabled());
    EXPECT_TRUE(widget.textRotationEdit()->isEnabled());
    widget.typeCombo()->setCurrentIndex(1);
    Q_EMIT widget.typeCombo()->activated(1);
    EXPECT_TRUE(widget.browseButton()->isEnabled());
    EXPECT_FALSE(widget.textRotationEdit()->isEnabled());
    EXPECT_FALSE(widget.colorPicker()->isEnabled());
    // Each rotation has its own arrows, and only those of the active type are enabled.
    EXPECT_FALSE(widget.textRotationArrows()->isEnabled());
    EXPECT_TRUE(widget.imageRotationArrows()->isEnabled());
    widget.imageRotationEdit()->setText(u"90"_s);
    ASSERT_TRUE(widget.storeToModel());
    // storeToModel puts the image rotation into the working values without an OnApply.
    EXPECT_EQ(page.working().ImageRotation, 90);
}

TEST_F(DecorationWidgetsTest, WatermarkRotationArrowsStepWithoutAnUpperStop)
{
    // Message boxes are recorded instead of shown, so the test can count them and read their text.
    test::ScriptedMessageBoxes boxes;
    platform::ProfileStore store(root() + u"/profile.reg"_s);
    settings::CPDFSettingsPDFWatermarksPropertyPage page(store);
    page.LoadSettings(u"Settings\\Watermarks"_s, u"Watermarks"_s);
    WatermarksSettingsPageWidget widget(page);
    widget.loadFromModel();
    EXPECT_TRUE(widget.textRotationArrows()->isEnabled());
    EXPECT_FALSE(widget.imageRotationArrows()->isEnabled());

    // The lower arrow stops at 0; the upper one passes 360 and the range
    // check speaks when the fields are next taken, while the step goes on.
    widget.textRotationArrows()->downButton()->click();
    // The lower arrow does not go below 0.
    EXPECT_EQ(widget.textRotationEdit()->text(), u"0"_s);
    widget.textRotationEdit()->setText(u"360"_s);
    widget.textRotationArrows()->upButton()->click();
    // The first upper click reads 360, which is in range, and writes 361; no box yet.
    EXPECT_EQ(widget.textRotationEdit()->text(), u"361"_s);
    EXPECT_EQ(boxes.count(), 0u);
    widget.textRotationArrows()->upButton()->click();
    EXPECT_EQ(widget.textRotationEdit()->text(), u"362"_s);
    // The second click reads 361, which is outside 0–360, so one box appears; the step still
    // writes 362.
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, u"Please enter an integer between 0 and 360."_s);
    // 362 is refused when the fields are taken for the model.
    EXPECT_FALSE(widget.storeToModel());

    // The image rotation has arrows of its own.
    widget.typeCombo()->setCurrentIndex(1);
    Q_EMIT widget.typeCombo()->activated(1);
    // The text rotation is reset first because it is still checked while the image type disables
    // it; left at 362 it would refuse.
    widget.textRotationEdit()->setText(u"10"_s);
    widget.imageRotationEdit()->setText(u"45"_s);
    widget.imageRotationArrows()->downButton()->click();
    // 45 steps down to 44, well above the stop at 0.
    EXPECT_EQ(widget.imageRotationEdit()->text(), u"44"_s);
    ASSERT_TRUE(widget.storeToModel());
    EXPECT_EQ(page.working().ImageRotation, 44);
    // Both rotations are stored whatever the type.
    EXPECT_EQ(page.working().TextRotation, 10);
}

TEST_F(DecorationWidgetsTest, StoredFontIsFoundByNameAndAFontNotInstalledStaysTheChoice)
{
    // The catalog is made once per process: these faces are used when this
    // test makes it, else whatever faces it already has.
    platform::setDefaultFontSource([] {
        return std::vector<platform::ReportedFont>{
            {u"Arial"_s, 0x4, true}, {u"DejaVu Sans"_s, 0x4, true}, {u"Liberation Serif"_s, 0x4, true}};
    });
    // controls::fontRegistry() is the shared catalog, with the faces set above if this test made
    // it.
    const QStringList faces = controls::fontRegistry().faceNames();
    // The cases use faces.at(1), faces.first() and faces.last(), so at least two faces are needed.
    ASSERT_GE(faces.size(), 2) << "the font catalog needs two faces";
    // "Gone Font" must be absent from the catalog for the not-installed cases to hold.
    ASSERT_FALSE(faces.contains(u"Gone Font"_s));

    struct Case {
        // what is the label for SCOPED_TRACE, name is the stored font name, and storedPosition is
        // the stored index.
        const char* what;
        QString name;
        int storedPosition;
        QString shown;     // the selected item's text; empty: no selection
        QString picked;    // then chosen in the list; empty: none
        QString kept;      // the name OK stores
        int keptPosition;  // the position OK stores
    };
    // In "moved", the last face is stored at position 0, found by name, and kept at size-1 (2 with
    // the three faces above). A name not installed keeps its stored position, even size+3, until
    // another face is picked; that face's own index, 0 for faces.first(), is then kept. Without a
    // name, position 1 selects faces.at(1).
    const std::vector<Case> cases = {
        {"moved since it was stored", faces.last(), 0, faces.last(), {}, faces.last(), int(faces.size()) - 1},
        {"not installed: shown as such, kept by OK", u"Gone Font"_s, 1, u"Gone Font (not installed)"_s, {},
         u"Gone Font"_s, 1},
        {"not installed, at a position the list lacks", u"Gone Font"_s, int(faces.size()) + 3,
         u"Gone Font (not installed)"_s, {}, u"Gone Font"_s, int(faces.size()) + 3},
        {"not installed, then another picked", u"Gone Font"_s, 1, u"Gone Font (not installed)"_s, faces.first(),
         faces.first(), 0},
        {"no name: the stored position", QString(), 1, faces.at(1), {}, faces.at(1), 1},
    };

    platform::ProfileStore store(root() + u"/profile.reg"_s);
    settings::CPDFSettingsPDFPageHeaderFooterPropertyPage header(store);
    HeaderFooterSettingsPageWidget headerWidget(header);
    settings::CPDFSettingsPDFWatermarksPropertyPage watermark(store);
    WatermarksSettingsPageWidget watermarkWidget(watermark);
    // check compares the shown text (empty when nothing is selected) and the missing-face flag,
    // which is set exactly when the text ends in " (not installed)". It expects the missing item
    // to be italic, then picks c.picked by exact, case-sensitive text.
    const auto check = [](controls::CFontNameComboBox* combo, const Case& c) {
        EXPECT_EQ(combo->currentIndex() >= 0 ? combo->currentText() : QString(), c.shown);
        EXPECT_EQ(combo->isMissingFaceSelected(), c.shown.endsWith(u" (not installed)"_s));
        if (combo->isMissingFaceSelected()) {
            EXPECT_TRUE(combo->itemData(combo->currentIndex(), Qt::FontRole).value<QFont>().italic());
        }
        if (!c.picked.isEmpty())
            combo->setCurrentIndex(combo->findText(c.picked, Qt::MatchExactly | Qt::MatchCaseSensitive));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case goes through the working values and OnApply, so loadFromModel reads values
        // equal to the committed ones.
        auto headerValues = header.working();
        headerValues.footer.FontName = c.name;
        headerValues.footer.FontIndex = c.storedPosition;
        header.setWorking(headerValues);
        header.OnApply();
        headerWidget.loadFromModel();
        // Here the footer's font combo is checked, not the header's.
        check(headerWidget.controlsOf(header.Footer).font, c);
        // OK: the page's values, as committed.
        ASSERT_TRUE(headerWidget.storeToModel());
        ASSERT_TRUE(header.OnApply());
        EXPECT_EQ(header.GetFooterFontName(), c.kept);
        // The position is read from the working values after the commit.
        EXPECT_EQ(header.working().footer.FontIndex, c.keptPosition);

        // The watermark's single font combo must behave like the footer's in every case.
        auto watermarkValues = watermark.working();
        watermarkValues.FontName = c.name;
        watermarkValues.FontIndex = c.storedPosition;
        watermark.setWorking(watermarkValues);
        watermark.OnApply();
        watermarkWidget.loadFromModel();
        check(watermarkWidget.fontCombo(), c);
        ASSERT_TRUE(watermarkWidget.storeToModel());
        ASSERT_TRUE(watermark.OnApply());
        EXPECT_EQ(watermark.GetTextFontName(), c.kept);
        EXPECT_EQ(watermark.working().FontIndex, c.keptPosition);
    }
}

}  // namespace
