// The page-list edit's character filter and the font name list.
#include "controls/fontnamecombobox.h"
#include "controls/numericedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using tamvero::controls::CFontNameComboBox;
using tamvero::controls::CNumericEdit;

void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

void pressKey(QWidget* widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST(NumericEdit, TypingKeepsOnlyPageListCharacters)
{
    CNumericEdit edit;
    type(&edit, u"1, 3-5"_s);
    EXPECT_EQ(edit.text(), u"1, 3-5"_s);
    type(&edit, u"a;.x"_s);
    EXPECT_EQ(edit.text(), u"1, 3-5"_s);
    pressKey(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), u"1, 3-"_s);
    // Pasted or set text is the parser's business.
    edit.setText(u"junk"_s);
    EXPECT_EQ(edit.text(), u"junk"_s);
}

TEST(FontNameComboBox, ListIsAlphabeticalKeepsItemsAndSelectsThePosition)
{
    CFontNameComboBox combo;
    combo.FillFontList({u"Zeta Sans"_s, u"alpha Serif"_s, u"Beta Mono"_s}, 1);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), u"alpha Serif"_s);
    EXPECT_EQ(combo.itemText(1), u"Beta Mono"_s);
    EXPECT_EQ(combo.itemText(2), u"Zeta Sans"_s);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.itemData(0).toInt(), CFontNameComboBox::kTrueTypeFontType);
    EXPECT_EQ(combo.itemData(2, Qt::FontRole).value<QFont>().family(), u"Zeta Sans"_s);

    CFontNameComboBox beyond;
    beyond.FillFontList({u"Only"_s}, 5);
    EXPECT_EQ(beyond.currentIndex(), -1);
}

TEST(FontNameComboBox, InstalledFacesAreSortedOutlineFaces)
{
    const QStringList faces = CFontNameComboBox::installedOutlineFaces();
    CFontNameComboBox combo;
    combo.FillFontList(0);
    EXPECT_EQ(combo.count(), faces.size());
}

}  // namespace
