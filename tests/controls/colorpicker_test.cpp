// The colour picker and its popup: the 40 named colours, which element
// opens sunken, keyboard steps, the outcomes of Enter, Escape, "Automatic"
// and the colour dialog, and colour words round trip.
#include "controls/colorpicker.h"
#include "controls/colorpopup.h"

#include <QKeyEvent>
#include <QApplication>

#include <gtest/gtest.h>

namespace {

using namespace tamvero::controls;

TEST(ColorPicker, TableNamesAndWords)
{
    const auto& table = popupColorTable();
    EXPECT_STREQ(table[0].name, "Black");
    // A word packs red in the low byte, then green, then blue, so 165 + 42 × 256 is red 165, green
    // 42, blue 0.
    EXPECT_EQ(table[1].color, 165u + 42u * 256u);
    EXPECT_STREQ(table[35].name, "Pale green ");  // with its trailing blank
    EXPECT_EQ(table[39].color, 0xFFFFFFu);
    // Each of the 40 entries survives a round trip through QColor unchanged, and its red, green
    // and blue parts rebuild the same word with the same packing.
    for (const NamedColor& entry : table) {
        const ColorWord word = entry.color;
        EXPECT_EQ(fromQColor(toQColor(word)), word) << entry.name;
        EXPECT_EQ(CColorPicker::redOf(word) + 256 * CColorPicker::greenOf(word) + 65536 * CColorPicker::blueOf(word),
                  int(word));
    }
    // The default-colour word reads as zero red and zero blue through the same accessors.
    EXPECT_EQ(CColorPicker::redOf(kDefaultColor), 0);
    EXPECT_EQ(CColorPicker::blueOf(kDefaultColor), 0);
}

TEST(ColorPicker, ChosenElementAndKeyboardSteps)
{
    QWidget parent;
    struct Case {
        ColorWord color;
        int chosen;
    };
    // The opening element comes from the colour: a table colour selects its cell (13 here, cell 0
    // for black), the default word selects the Automatic box, and a colour outside the table
    // selects the custom box.
    for (const Case& c : {Case{0xFF0000u, 13}, Case{kDefaultColor, CColorPopup::kAutomaticElement},
                          Case{0x123456u, CColorPopup::kCustomElement}, Case{0u, 0}}) {
        // Each popup has parent as its parent, so any popup left after close is deleted with
        // parent.
        auto* popup = new CColorPopup(QPoint(10, 10), c.color, &parent);
        EXPECT_EQ(popup->chosenElement(), c.chosen);
        popup->close();
    }
    using P = CColorPopup;
    struct Step {
        int from, key, to;
    };
    // The 40 cells sit in rows of ten, with Automatic above and the custom box below. Down from 5
    // reaches 15, and Down from the last row or Right from 39 reaches custom. Up from the first
    // row or Left from 0 reaches Automatic. Down from custom and Left from Automatic wrap around.
    // With nothing selected, Down starts at custom and Up starts at Automatic.
    const std::vector<Step> steps = {
        {P::kNoElement, Qt::Key_Down, P::kCustomElement}, {P::kNoElement, Qt::Key_Up, P::kAutomaticElement},
        {P::kAutomaticElement, Qt::Key_Down, 0},           {P::kCustomElement, Qt::Key_Down, P::kAutomaticElement},
        {35, Qt::Key_Down, P::kCustomElement},             {5, Qt::Key_Down, 15},
        {3, Qt::Key_Up, P::kAutomaticElement},             {P::kCustomElement, Qt::Key_Up, 39},
        {9, Qt::Key_Right, 10},                            {39, Qt::Key_Right, P::kCustomElement},
        {10, Qt::Key_Left, 9},                             {0, Qt::Key_Left, P::kAutomaticElement},
        {P::kAutomaticElement, Qt::Key_Left, P::kCustomElement},
    };
    for (const Step& s : steps)
        EXPECT_EQ(P::stepFrom(s.from, s.key), s.to) << s.from << " " << s.key;
}

TEST(ColorPicker, PopupOutcomes)
{
    CColorPicker picker;
    picker.resize(60, 24);
    // The picker is sized and shown like a real button before its popup is opened.
    picker.show();
    picker.SetColor(0x00FF00u);
    int okCount = 0, cancelCount = 0, changedCount = 0;
    QObject::connect(&picker, &CColorPicker::selectionEndOk, [&](ColorWord) { ++okCount; });
    QObject::connect(&picker, &CColorPicker::selectionEndCancel, [&](ColorWord) { ++cancelCount; });
    QObject::connect(&picker, &CColorPicker::selectionChanged, [&](ColorWord) { ++changedCount; });
    // Only a press is sent, with no release; each outcome below follows from the press alone.
    const auto press = [](QWidget* target, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };

    // Enter at once reports the opening colour.
    picker.click();
    ASSERT_TRUE(picker.popup());
    EXPECT_TRUE(picker.isPopupOpen());
    press(picker.popup(), Qt::Key_Return);
    EXPECT_EQ(okCount, 1);
    EXPECT_EQ(picker.GetColor(), 0x00FF00u);
    EXPECT_FALSE(picker.isPopupOpen());

    // Escape after moving reports the opening colour as a cancel.
    picker.click();
    press(picker.popup(), Qt::Key_Up);    // automatic box
    press(picker.popup(), Qt::Key_Down);  // cell 0
    // Each move reports the highlighted colour as a change, once per step.
    EXPECT_GE(changedCount, 2);
    press(picker.popup(), Qt::Key_Escape);
    EXPECT_EQ(cancelCount, 1);
    // Escape restores the colour the popup opened with, even after the highlight moved.
    EXPECT_EQ(picker.GetColor(), 0x00FF00u);

    // "Automatic" stores the default-colour word.
    picker.click();
    press(picker.popup(), Qt::Key_Up);
    // Space picks the highlighted Automatic box.
    press(picker.popup(), Qt::Key_Space);
    EXPECT_EQ(picker.GetColor(), kDefaultColor);

    // The custom box: a cancelled dialog leaves the colour, a chosen one sets it.
    CColorPopup::setColorDialog([](ColorWord, QWidget*) { return std::optional<ColorWord>(); });
    picker.click();
    press(picker.popup(), Qt::Key_Down);  // from none: the custom box
    press(picker.popup(), Qt::Key_Return);
    // A cancelled colour dialog ends the whole popup as a cancel and keeps the colour set before.
    EXPECT_EQ(cancelCount, 2);
    EXPECT_EQ(picker.GetColor(), kDefaultColor);
    CColorPopup::setColorDialog([](ColorWord, QWidget*) { return std::optional<ColorWord>(0x010203u); });
    picker.click();
    press(picker.popup(), Qt::Key_Down);
    press(picker.popup(), Qt::Key_Return);
    EXPECT_EQ(picker.GetColor(), 0x010203u);
    // An empty function is set so this test's replacement dialog does not stay in place for later
    // tests.
    CColorPopup::setColorDialog({});
}

}  // namespace
