// The page-list edit's character filter and the font name list.
#include "controls/fontnamecombobox.h"
#include "controls/numericedit.h"
#include "platform/fontregistry.h"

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

TEST(FontNameComboBox, NamesComeFromTheCatalog)
{
    const tamvero::platform::CFontRegistry catalog([] {
        return std::vector<tamvero::platform::ReportedFont>{
            {u"Zeta"_s, 0x4, true}, {u"beta"_s, 0x4, true}, {u"Beta"_s, 0x4, true},
            {u"Raster"_s, 0x1, false}, {u"Zeta"_s, 0x4, true}};
    });
    CFontNameComboBox combo;
    combo.FillFontList(catalog, 0);
    QStringList listed;
    for (int i = 0; i < combo.count(); ++i)
        listed.append(combo.itemText(i));
    EXPECT_EQ(listed, catalog.faceNames());
    EXPECT_EQ(listed, (QStringList{u"Beta"_s, u"beta"_s, u"Zeta"_s}));

    // The process's combo list and the process's catalog are one list.
    CFontNameComboBox installed;
    installed.FillFontList(0);
    EXPECT_EQ(installed.count(), CFontNameComboBox::installedOutlineFaces().size());
}

TEST(FontNameComboBox, StoredFontIsFoundByExactNameOrShownAsNotInstalled)
{
    // Stored while the list read: Arial, Courier, Times (Courier at 1).
    CFontNameComboBox combo;
    combo.FillFontList({u"Arial"_s, u"Barlow"_s, u"arial"_s, u"Courier"_s, u"Times"_s}, -1);
    EXPECT_EQ(combo.SelectStoredFont(u"Courier"_s, 1), 3);
    EXPECT_EQ(combo.currentText(), u"Courier"_s);
    EXPECT_EQ(combo.currentFaceName(), u"Courier"_s);
    EXPECT_EQ(combo.currentFacePosition(), 3);
    // Only the exact name counts: a name the list lacks stays the choice, in
    // an item of its own at the top, whatever the stored position holds.
    EXPECT_EQ(combo.SelectStoredFont(u"arial"_s, 0), 1);  // Arial, arial, Barlow, ...
    EXPECT_EQ(combo.SelectStoredFont(u"ARIAL"_s, 4), 0);
    EXPECT_EQ(combo.currentText(), u"ARIAL (not installed)"_s);
    EXPECT_TRUE(combo.isMissingFaceSelected());
    EXPECT_EQ(combo.currentFaceName(), u"ARIAL"_s);
    EXPECT_EQ(combo.currentFacePosition(), -1);
    EXPECT_EQ(combo.count(), 6);
    // Picking an installed face: its position in the catalog's list.
    combo.setCurrentIndex(combo.findText(u"Barlow"_s));
    EXPECT_FALSE(combo.isMissingFaceSelected());
    EXPECT_EQ(combo.currentFaceName(), u"Barlow"_s);
    EXPECT_EQ(combo.currentFacePosition(), 2);
    // Selecting again replaces the item; refilling drops it.
    EXPECT_EQ(combo.SelectStoredFont(u"Uninstalled"_s, 9), 0);
    EXPECT_EQ(combo.count(), 6);
    EXPECT_EQ(combo.currentFaceName(), u"Uninstalled"_s);
    combo.FillFontList({}, -1);
    EXPECT_EQ(combo.count(), 5);
    EXPECT_EQ(combo.findText(u"Uninstalled (not installed)"_s), -1);
    // Without a name, the stored position.
    EXPECT_EQ(combo.SelectStoredFont(QString(), 1), 1);
    EXPECT_EQ(combo.SelectStoredFont(QString(), 9), -1);
    EXPECT_EQ(combo.currentFaceName(), QString());
}

}  // namespace
