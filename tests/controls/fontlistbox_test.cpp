// The font list box over a fake font catalog: filling and de-duplication,
// lists of added fonts, removal of exactly the selected rows, glyph strips,
// selection styles and keys, the sample window's rows and placement, shared
// recent-font lists, and lazy drawing of large catalogs.
#include "controls/fontlistbox.h"
#include "controls/fontpreviewwnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using tamvero::controls::CFontListBox;
using tamvero::controls::CFontPreviewWnd;
using tamvero::platform::CFontRegistry;
using tamvero::platform::ReportedFont;

// Eight reports over seven names: the catalog's faceNames(), expected below, keeps six, with "Zeta
// Sans" once and no "Fixed Bitmap", and keeps "Alpha" and "alpha" as two separate faces.
std::vector<ReportedFont> fakeFonts()
{
    return {
        {u"Zeta Sans"_s, 0x4, true},     {u"alpha"_s, 0x4, true},      {u"Alpha"_s, 0x20004, true},
        {u"Beta Serif"_s, 0x4, true},    {u"Zeta Sans"_s, 0x4, true},  {u"Fixed Bitmap"_s, 0x1, false},
        {u"Gamma Mono"_s, 0x10004, true}, {u"Delta"_s, 0x4, true},
    };
}

// A function-local static, so every test that calls registry() shares one catalog built once from
// fakeFonts; the recent-list test builds its own CFontRegistry so that earlier boxes cannot shift
// its counts.
CFontRegistry& registry()
{
    static CFontRegistry fake(fakeFonts);
    return fake;
}

// Used as given: a kTrueTypeStyle list is filled from the catalog by InitFontList, while a
// kSelectedStyle list starts empty and takes added fonts, as the tests below expect.
constexpr quint32 kTrueTypeStyle = 0x1607;
constexpr quint32 kSelectedStyle = 0x11607;

TEST(FontListBox, FillsFromTheCatalogInItsOrderOncePerFace)
{
    CFontListBox list(kTrueTypeStyle, u"MruTest2"_s, nullptr, &registry());
    list.InitFontList();
    // Checked against faceNames() and also against a literal list, so the box's rows follow the
    // catalog's order exactly.
    EXPECT_EQ(list.texts(), registry().faceNames());
    EXPECT_EQ(list.texts(),
              (QStringList{u"Alpha"_s, u"alpha"_s, u"Beta Serif"_s, u"Delta"_s, u"Gamma Mono"_s, u"Zeta Sans"_s}));
    // Row 0 is "Alpha", reported with 0x20004, and row 1 is "alpha", reported with 0x4; the two
    // names differ only in case yet get different glyph indices, 3 and 0.
    EXPECT_EQ(list.itemData(0) & CFontListBox::kGlyphMask, 3u);  // OpenType
    EXPECT_EQ(list.itemData(1) & CFontListBox::kGlyphMask, 0u);  // TrueType
    // Filling again replaces the rows.
    list.FillFontList();
    EXPECT_EQ(list.count(), 6);
}

TEST(FontListBox, AddedFontsStayInCodeOrderOnceAndOnlyCatalogFaces)
{
    CFontListBox list(kSelectedStyle, u"MruTest3"_s, nullptr, &registry());
    list.InitFontList();
    EXPECT_EQ(list.count(), 0);  // a list of added fonts is not filled

    // Five names give a count of four: "Not Installed" is not in the catalog and is dropped, while
    // the second "Zeta Sans" still counts although it adds no row, so the result counts catalog
    // names handled, not rows added.
    EXPECT_EQ(list.AddFonts({u"Zeta Sans"_s, u"alpha"_s, u"Not Installed"_s, u"Alpha"_s, u"Zeta Sans"_s}), 4);
    // Rows sort by character code, not ignoring case: 'A' (65) and 'Z' (90) come before 'a' (97),
    // which gives Alpha, Zeta Sans, alpha.
    EXPECT_EQ(list.texts(), (QStringList{u"Alpha"_s, u"Zeta Sans"_s, u"alpha"_s}));
    EXPECT_TRUE(list.AddFontByName(u"Alpha"_s));  // handled, not added again
    EXPECT_FALSE(list.AddFontByName(u"ZETA SANS"_s));  // names compare exactly
    EXPECT_EQ(list.count(), 3);

    // A list filled from the catalog neither adds nor removes.
    CFontListBox full(kTrueTypeStyle, u"MruTest2"_s, nullptr, &registry());
    full.InitFontList();
    // A list filled from the catalog returns 0 from AddFonts even for a catalog name, and 0 from
    // RemoveSelectedFonts with a row selected, so its six rows stay.
    EXPECT_EQ(full.AddFonts({u"Alpha"_s}), 0);
    full.selectRow(0);
    EXPECT_EQ(full.RemoveSelectedFonts(), 0);
    EXPECT_EQ(full.count(), 6);
}

TEST(FontListBox, RemovesExactlyTheSelectedRowsEvenWhenNamesDifferOnlyInCase)
{
    CFontListBox list(kSelectedStyle, u"MruTest3"_s, nullptr, &registry());
    list.InitFontList();
    // The first argument's bits are cleared and the second's set, which leaves extended selection
    // so that two rows can be chosen at once.
    list.ModifyListStyle(CFontListBox::kNoSel | CFontListBox::kMultipleSel, CFontListBox::kExtendedSel);
    list.AddFonts({u"Alpha"_s, u"alpha"_s, u"Delta"_s, u"Beta Serif"_s});
    // Code order puts lower-case "alpha" last, away from "Alpha", so the two rows to remove are
    // not neighbours.
    ASSERT_EQ(list.texts(), (QStringList{u"Alpha"_s, u"Beta Serif"_s, u"Delta"_s, u"alpha"_s}));

    list.selectRow(3);            // "alpha", not "Alpha"
    list.selectRow(1, true);      // and "Beta Serif"
    // Selected texts come back in row order, not in the order they were picked, and HasSelection
    // returns how many there are.
    EXPECT_EQ(list.selectedTexts(), (QStringList{u"Beta Serif"_s, u"alpha"_s}));
    EXPECT_EQ(list.HasSelection(), 2);
    // Removal goes by selected row, so "Alpha" stays although it matches "alpha" when case is
    // ignored, and no selection is left afterwards.
    EXPECT_EQ(list.RemoveSelectedFonts(), 2);
    EXPECT_EQ(list.texts(), (QStringList{u"Alpha"_s, u"Delta"_s}));
    EXPECT_EQ(list.HasSelection(), 0);
}

TEST(FontListBox, GlyphStripMustBeExactly100By24)
{
    CFontListBox list(nullptr, &registry());
    // Any size other than exactly 100 by 24 is refused, one pixel off in either direction
    // included, and so is a path that yields no image.
    EXPECT_FALSE(list.SetFontTypeBitmap(QImage()));
    EXPECT_FALSE(list.SetFontTypeBitmap(QImage(100, 25, QImage::Format_RGB32)));
    EXPECT_FALSE(list.SetFontTypeBitmap(QImage(120, 24, QImage::Format_RGB32)));
    EXPECT_FALSE(list.SetFontTypeBitmap(u"/nonexistent/strip.png"_s));
    EXPECT_EQ(CFontListBox::programFontTypeBitmap().size(), QSize(100, 24));
    EXPECT_TRUE(list.SetFontTypeBitmap(CFontListBox::programFontTypeBitmap()));
    EXPECT_TRUE(list.SetFontTypeBitmap(CFontListBox::GetDefaultFontTypeBitmap()));
}

TEST(FontListBox, WindowStylesChooseTheSelectionModeAndKeepTheSelection)
{
    CFontListBox list(kTrueTypeStyle, u"MruTest2"_s, nullptr, &registry());
    list.InitFontList();
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);
    list.selectRow(2);
    EXPECT_EQ(list.HasSelection(), 1);

    // Returns true only when the style bits change; setting kExtendedSel a second time returns
    // false.
    EXPECT_TRUE(list.ModifyListStyle(0, CFontListBox::kExtendedSel));
    EXPECT_FALSE(list.ModifyListStyle(0, CFontListBox::kExtendedSel));  // unchanged
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list.selectedTexts(), QStringList{u"Beta Serif"_s});
    // Adds "Gamma Mono" (row 4) and makes it the current row, which is the one row kept when
    // single selection comes back.
    list.selectRow(4, true);
    EXPECT_EQ(list.HasSelection(), 2);

    // Back to single selection: only the current row stays selected.
    EXPECT_TRUE(list.ModifyListStyle(CFontListBox::kExtendedSel, 0));
    EXPECT_EQ(list.selectedTexts(), QStringList{u"Gamma Mono"_s});

    // No selection clears every selected row, so HasSelection drops to 0.
    EXPECT_TRUE(list.ModifyListStyle(0, CFontListBox::kNoSel));
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(list.HasSelection(), 0);
}

TEST(FontListBox, KeyboardMovesTypesAheadAndEnterActivates)
{
    CFontListBox list(kTrueTypeStyle, u"MruTest2"_s, nullptr, &registry());
    list.InitFontList();
    list.ModifyListStyle(0, CFontListBox::kExtendedSel);
    list.resize(200, 200);
    // Shown and focused so the key events reach a live view, as typing would.
    list.show();
    list.setFocus();
    int selections = 0;
    int activations = 0;
    QObject::connect(&list, &CFontListBox::fontSelectionChanged, [&] { ++selections; });
    QObject::connect(&list, &CFontListBox::fontsActivated, [&] { ++activations; });
    // sendEvent delivers synchronously, so each press has taken effect when press returns.
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&list, &event);
    };
    list.selectRow(0);
    // From "Alpha" (row 0), Down moves to row 1 and replaces the selection.
    press(Qt::Key_Down);
    EXPECT_EQ(list.selectedTexts(), QStringList{u"alpha"_s});
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(list.selectedTexts(), (QStringList{u"alpha"_s, u"Beta Serif"_s}));
    // Typing "g" jumps to the first name that starts with g and leaves it the only selected row,
    // even in extended selection.
    press(Qt::Key_G, Qt::NoModifier, u"g"_s);
    EXPECT_EQ(list.selectedTexts(), QStringList{u"Gamma Mono"_s});
    // At least three changes, one per move above; more are tolerated.
    EXPECT_GE(selections, 3);
    press(Qt::Key_Return);
    EXPECT_EQ(activations, 1);
}

TEST(FontListBox, SampleWindowListsTenSelectedFontsAndAMoreRow)
{
    std::vector<ReportedFont> many;
    // Names "Face 00" to "Face 13": width 2, base 10, zero fill, so code order is numeric order.
    for (int i = 0; i < 14; ++i)
        many.push_back({u"Face %1"_s.arg(i, 2, 10, QLatin1Char('0')), 0x4, true});
    CFontRegistry catalog([&] { return many; });
    QWidget owner;
    CFontPreviewWnd preview(catalog, &owner);
    preview.SetListStyle(kSelectedStyle);  // names, selected fonts, follows the mouse
    QStringList selected;
    for (int i = 13; i >= 0; --i)
        selected.append(u"Face %1"_s.arg(i, 2, 10, QLatin1Char('0')));
    selected.append(u"Face 03"_s);  // doubles are listed once
    // Fifteen names, fourteen distinct, given from 13 down to 00.
    preview.SetSelectedFonts(selected);
    // The expected rows: "Face 05" first, then the first ten selected faces in ascending order,
    // "Face 00" to "Face 09" (so "Face 05" shows twice), then the "More" row, which has no face
    // name and stands for "Face 10" to "Face 13"; 1 + 10 + 1 = 12.
    preview.ShowAt(QPoint(10, 10), u"Face 05"_s);

    const auto& rows = preview.rows();
    ASSERT_EQ(rows.size(), 12u);  // the shown font, 10 selected, "More"
    EXPECT_TRUE(preview.hasSeparator());
    EXPECT_EQ(rows[0].text, u"Face 05"_s);
    EXPECT_EQ(rows[1].text, u"Face 00"_s);
    EXPECT_EQ(rows[10].text, u"Face 09"_s);
    EXPECT_EQ(rows[11].text, CFontPreviewWnd::moreSelectedText());
    EXPECT_TRUE(rows[11].faceName.isEmpty());

    // Without names the rows show the sample text; a face outside the
    // catalog has no row of its own.
    preview.SetListStyle(0x1601);
    // A name outside the catalog yields no rows, and the window stays hidden.
    preview.ShowAt(QPoint(10, 10), u"Unknown"_s);
    EXPECT_TRUE(preview.rows().empty());
    EXPECT_FALSE(preview.isVisible());
    // "Face 01" yields one row that shows the sample text, with no separator.
    preview.ShowAt(QPoint(10, 10), u"Face 01"_s);
    ASSERT_EQ(preview.rows().size(), 1u);
    EXPECT_EQ(preview.rows()[0].text, CFontPreviewWnd::sampleText());
    EXPECT_FALSE(preview.hasSeparator());
}

TEST(FontListBox, SampleWindowFollowsTheHoveredRowWithinTheFittingRows)
{
    CFontListBox list(kTrueTypeStyle, u"MruTest2"_s, nullptr, &registry());
    list.InitFontList();
    // Keeps only the current recent-list bits and sets the rest to 0x8203, so the change does not
    // drop the list's recent list as clearing those bits would.
    list.SetListStyle((list.GetListStyle() & CFontListBox::kRecentBits) | 0x8203);
    const int h = list.itemHeight();
    // With h = 20 and a frame width of 1, the list is 72 pixels high: three rows fit fully and the
    // fourth shows half.
    list.resize(150, 3 * h + h / 2 + 2 * list.frameWidth());  // three rows and a half
    list.show();
    list.activateWindow();
    QApplication::setActiveWindow(&list);
    // The hover checks below require the list to be the active window; the ASSERT stops the test
    // if activation did not happen.
    ASSERT_TRUE(list.isActiveWindow());

    // y = h + h/2 is the middle of row 1, "alpha".
    list.updateSampleWindow(QPoint(5, h + h / 2));  // second row
    ASSERT_NE(list.previewWindow(), nullptr);
    EXPECT_TRUE(list.previewWindow()->isVisible());
    EXPECT_EQ(list.previewWindow()->shownFont(), u"alpha"_s);
    // Five pixels right of the list's width and at the bottom edge of the hovered row, 2*h: with h
    // = 20 and width 150, (155, 40) in list coordinates, mapped to the screen.
    const QPoint expected = list.mapToGlobal(QPoint(list.width() + 5, 2 * h));
    EXPECT_EQ(list.previewWindow()->pos(), expected);

    // The fourth row is partly below the last row that fits: nothing changes.
    list.updateSampleWindow(QPoint(5, 3 * h + h / 4));
    // y = 3h + h/4 falls in the half-shown fourth row, so the face and position from the last
    // fitting row stay.
    EXPECT_EQ(list.previewWindow()->shownFont(), u"alpha"_s);
    EXPECT_EQ(list.previewWindow()->pos(), expected);
    // The middle of row 2 is "Beta Serif", a row that fits.
    list.updateSampleWindow(QPoint(5, 2 * h + h / 2));
    EXPECT_EQ(list.previewWindow()->shownFont(), u"Beta Serif"_s);

    // Outside the client area the window hides.
    list.updateSampleWindow(QPoint(-5, 5));
    // A negative x lies left of the list, so the window hides.
    EXPECT_FALSE(list.previewWindow()->isVisible());
}

TEST(FontListBox, ListsOfOneNameShareARecentListAndAnUnnamedListIsItsOwn)
{
    CFontRegistry catalog(fakeFonts);
    // Counts are compared with this starting value, not with zero.
    const int before = catalog.recentListCount();
    {
        CFontListBox first(kTrueTypeStyle, u"Shared"_s, nullptr, &catalog);
        CFontListBox second(kSelectedStyle, u"Shared"_s, nullptr, &catalog);
        // Two boxes with the same name share one list even with different styles, and their style
        // carries kRecentNamedList.
        EXPECT_TRUE(catalog.sharesList(&first, &second));
        EXPECT_EQ(first.GetListStyle() & CFontListBox::kRecentBits, CFontListBox::kRecentNamedList);
        {
            CFontListBox own(kTrueTypeStyle, QString(), nullptr, &catalog);
            EXPECT_EQ(own.GetListStyle() & CFontListBox::kRecentBits, CFontListBox::kRecentOwnList);
            EXPECT_FALSE(catalog.sharesList(&own, &first));
            // Two more than at the start: the one list shared by "Shared" and the list of its own
            // for the unnamed box.
            EXPECT_EQ(catalog.recentListCount(), before + 2);
        }
        EXPECT_EQ(catalog.recentListCount(), before + 1);  // the own list went with its box
        // kGlobalListName gives kRecentGlobalList bits; the list count is not checked here.
        CFontListBox global(0x3, CFontRegistry::kGlobalListName, nullptr, &catalog);
        EXPECT_EQ(global.GetListStyle() & CFontListBox::kRecentBits, CFontListBox::kRecentGlobalList);
        // Dropping the recent bits drops the registration.
        global.SetListStyle(0x3);
        EXPECT_TRUE(catalog.recentFonts(&global).isEmpty());
        // With its recent bits gone, the box has no recent fonts and sharesList is false even
        // against itself, so sharing needs a registered list on both sides.
        EXPECT_FALSE(catalog.sharesList(&global, &global));
    }
}

TEST(FontListBox, LargeCatalogDrawsOnlyVisibleRowsInTheirOwnFaces)
{
    std::vector<ReportedFont> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back({u"Lazy Face %1"_s.arg(i, 4, 10, QLatin1Char('0')), 0x4, true});
    CFontRegistry catalog([&] { return many; });
    // kDrawInOwnFace renders each row in its own face, and each such render adds to the static
    // ownFaceRenderCount.
    CFontListBox list(kTrueTypeStyle | CFontListBox::kDrawInOwnFace, u"Lazy"_s, nullptr, &catalog);
    list.InitFontList();
    ASSERT_EQ(list.count(), 5000);
    list.resize(200, 20 * list.itemHeight());
    list.show();
    // The counter is static and process-wide, so the test measures the increase across one grab,
    // which paints the widget now.
    const int before = CFontListBox::ownFaceRenderCount();
    (void)list.grab();
    const int drawn = CFontListBox::ownFaceRenderCount() - before;
    EXPECT_GT(drawn, 0);
    // At most 22 renders out of 5000 rows: the twenty rows that fit plus two, so only rows in view
    // are drawn.
    EXPECT_LE(drawn, 22);
    // Drawing the same rows again takes them from the cache.
    const int cached = CFontListBox::ownFaceRenderCount();
    (void)list.grab();
    // The second grab renders nothing new.
    EXPECT_EQ(CFontListBox::ownFaceRenderCount(), cached);
}

}  // namespace
