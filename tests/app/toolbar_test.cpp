// The toolbar parts of the main window: image filters, text options,
// saved layouts, the Customize dialog and the rebar's menu.
#include "controls/commandactions.h"
#include "controls/customizedialog.h"
#include "controls/rebar.h"
#include "controls/toolbarex.h"
#include "controls/toolbarimages.h"
#include "platform/commandrouter.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::controls;

namespace {

// Builds a 1 x 1 RGB32 image of one colour, so a filter's effect can be read from a single pixel.
QImage onePixel(int r, int g, int b)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(r, g, b));
    return image;
}

// Runs the bitmap's hot chain on one pixel, with kToolBarMaskColour as the mask. It returns the
// result with the alpha byte masked off, so the cases compare RGB only.
QRgb hotOf(int r, int g, int b)
{
    CToolBarBitmap bitmap(onePixel(r, g, b));
    EXPECT_TRUE(bitmap.MakeHotImage(kToolBarMaskColour));
    return bitmap.image().pixel(0, 0) & 0xFFFFFF;
}

// Does the same as hotOf through the disabled chain. A failing chain is recorded by the EXPECT,
// but the pixel is still read and returned.
QRgb disabledOf(int r, int g, int b)
{
    CToolBarBitmap bitmap(onePixel(r, g, b));
    EXPECT_TRUE(bitmap.MakeDisabledImage(kToolBarMaskColour));
    return bitmap.image().pixel(0, 0) & 0xFFFFFF;
}

TEST(ToolBarImages, FilterChainsGiveTheExactBytes)
{
    struct Case {
        const char* name;
        QRgb got;
        QRgb expected;
    };
    // Each helper runs while the table is built, so a failure inside a chain is reported before
    // any comparison. The mid grey case is 128 lightened twice by whole steps: 128 to 138 to 148,
    // which is 0x94.
    const Case cases[] = {
        {"magenta stays in the hot chain", hotOf(255, 0, 255), 0xFF00FF},
        {"magenta stays in the disabled chain", disabledOf(255, 0, 255), 0xFF00FF},
        {"white stays white (hot)", hotOf(255, 255, 255), 0xFFFFFF},
        {"white stays white (disabled)", disabledOf(255, 255, 255), 0xFFFFFF},
        {"black is grey 60 when disabled", disabledOf(0, 0, 0), 0x3C3C3C},
        {"mid grey truncates per pass", hotOf(128, 128, 128), 0x949494},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;

    // ToolBarPixel fields run blue, green, red, alpha, as the FillPixels checks below show, so {0,
    // 0, 255, 0} is pure red. Greyed, it gives 76 in every channel, about 0.3 of 255.
    CToolBarGreyFilter grey;
    const ToolBarPixel red{0, 0, 255, 0};
    ToolBarPixel out;
    ASSERT_TRUE(grey.ProcessPixels(&red, {1, 1}, &out, {1, 1}));
    EXPECT_EQ(out, (ToolBarPixel{76, 76, 76, 0}));

    // Each pass adds a fixed share of 255 rather than scaling toward white. Black with 0.08 gives
    // 20 (255 × 0.08 = 20.4, truncated), and a second pass adds another 20.
    CToolBarLightenFilter lighten(0.08f);
    const ToolBarPixel black{};
    ASSERT_TRUE(lighten.ProcessPixels(&black, {1, 1}, &out, {1, 1}));
    EXPECT_EQ(out.red, 20);
    ToolBarPixel twice;
    ASSERT_TRUE(lighten.ProcessPixels(&out, {1, 1}, &twice, {1, 1}));
    EXPECT_EQ(twice.red, 40);

    const ToolBarPixel grey128{128, 128, 128, 0};
    // With 0.04 a pass adds 10 (10.2, truncated), so 128 becomes 138. Two such passes give 148,
    // the hot value expected above.
    CToolBarLightenFilter hot(0.04f);
    ASSERT_TRUE(hot.ProcessPixels(&grey128, {1, 1}, &out, {1, 1}));
    EXPECT_EQ(out, (ToolBarPixel{138, 138, 138, 0}));
}

TEST(ToolBarImages, ColourConversionAndFill)
{
    // The constructor reads the low byte as red, so 0x0000FF is pure red with luminance 0.5 and
    // saturation 1.
    CColorHSL colour(0x0000FF);  // red
    EXPECT_FLOAT_EQ(colour.GetLuminance(), 0.5f);
    // Red lies on the hue boundary, and the expectation pins it at 360 rather than 0.
    EXPECT_FLOAT_EQ(colour.GetHue(), 360.0f) << "only hues above 360 wrap";
    EXPECT_FLOAT_EQ(colour.GetSaturation(), 1.0f);
    // Setting the luminance it already has must give back the same channels, which checks the HSL
    // to RGB path.
    colour.SetLuminance(0.5f);
    EXPECT_EQ(colour.GetRed(), 255);
    EXPECT_EQ(colour.GetGreen(), 0);

    ToolBarPixel pixels[4];
    // White fills with alpha 255, while 0x123456 leaves alpha at 0. A zero colour clears all four
    // bytes.
    FillPixels(pixels, 2, 2, 0xFFFFFF);
    EXPECT_EQ(pixels[3], (ToolBarPixel{255, 255, 255, 255}));
    FillPixels(pixels, 2, 2, 0x123456);
    EXPECT_EQ(pixels[2], (ToolBarPixel{0x12, 0x34, 0x56, 0}));
    FillPixels(pixels, 2, 2, 0);
    EXPECT_EQ(pixels[1], ToolBarPixel{});

    // ApplyFilters fails on a bitmap with no image. Once there is an image, it succeeds even with
    // an empty filter list.
    CToolBarBitmap none;
    EXPECT_FALSE(none.ApplyFilters({}));
    CToolBarBitmap some(onePixel(1, 2, 3));
    EXPECT_TRUE(some.ApplyFilters({}));
}

TEST(ToolBarImages, StripSplitsIntoTransparentImages)
{
    // A 32 x 16 magenta strip splits into two 16-pixel-wide images, and magenta becomes fully
    // transparent. The black pixel at x 17 lands in image 1 at x 1, where the disabled form turns
    // it to 0x3C3C3C.
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(qRgb(255, 0, 255));
    strip.setPixel(17, 3, qRgb(0, 0, 0));
    const ToolBarImageLists lists = CreateToolBarImageLists(strip);
    ASSERT_EQ(lists.normal.size(), 2);
    ASSERT_EQ(lists.disabled.size(), 2);
    EXPECT_EQ(qAlpha(lists.normal[0].pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(lists.hot[1].pixel(0, 0)), 0);
    EXPECT_EQ(lists.disabled[1].pixel(1, 3) & 0xFFFFFF, 0x3C3C3Cu);
}

// Fixture wiring a three-command router, the action texts and a CToolBarEx whose button table the
// tests read back.
class ToolBarExTest : public ::testing::Test {
protected:
    ToolBarExTest()
    {
        // Registers no-op handlers for commands 1 to 3, so the router has a target for each once
        // the map is added.
        map.on(1, [] {});
        map.on(2, [] {});
        map.on(3, [] {});
        router.addTarget(&map);
        actions.add({{1, QStringLiteral("&One")}, {2, QStringLiteral("&Two")}, {3, QStringLiteral("T&hree")}});
        // Each row holds command id, image index, style and a "prompt\nlabel" text. The trailing
        // false on button 3 keeps it out of the initial layout {1, 0, 2}, where 0 is the
        // separator. Button 3's text has no line feed, so it gets no label.
        bar.SetButtons({{1, 0, ToolBarButtonStyle::Button, QStringLiteral("First\nOne")},
                        {0, 0, ToolBarButtonStyle::Separator, {}},
                        {2, 1, ToolBarButtonStyle::Split, QStringLiteral("Second\nTwo")},
                        {3, 2, ToolBarButtonStyle::Check, QStringLiteral("no line feed"), false}},
                       SelectiveTextOnRight);
    }
    // The destructor body runs before members are destroyed, so the map leaves the router while it
    // still exists.
    ~ToolBarExTest() override { router.removeTarget(&map); }

    // Members are built in declaration order: actions needs router and bar needs actions, so this
    // order must stay. Destruction runs the other way, with bar first.
    platform::CommandRouter router;
    platform::CommandMap map;
    CommandActions actions{router};
    // 1006 is the same band id the rebar test passes to AddBar.
    CToolBarEx bar{QStringLiteral("Bar"), 1006, actions};
};

TEST_F(ToolBarExTest, TableAndTextOptions)
{
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{1, 0, 2}));
    // The label comes from after the line feed and the prompt from before it.
    EXPECT_EQ(bar.GetButtonText(1), QStringLiteral("One"));
    EXPECT_EQ(bar.GetButtonPrompt(2), QStringLiteral("Second"));
    EXPECT_EQ(bar.GetButtonText(3), QString()) << "no line feed: no text";
    // SelectiveTextOnRight puts the label beside the icon, and because the text is shown, the
    // button gets no tip.
    EXPECT_EQ(bar.buttonFor(1)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_FALSE(bar.HasButtonTip(1));

    // Without labels the text moves into the tooltip.
    bar.SetTextOptions(NoTextLabels);
    EXPECT_EQ(bar.buttonFor(2)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_TRUE(bar.HasButtonTip(2));
    bar.SetTextOptions(ShowTextLabels);
    EXPECT_EQ(bar.buttonFor(2)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // Labels under icons cap each button at 76 pixels wide.
    EXPECT_EQ(bar.buttonFor(2)->maximumWidth(), 76);
    EXPECT_FALSE(bar.HasButtonTip(2));
    // 7 is no known option, so the previous option stays.
    bar.SetTextOptions(7);
    EXPECT_EQ(bar.GetTextOptions(), ShowTextLabels) << "unknown options are ignored";
}

TEST_F(ToolBarExTest, StateRoundTripAndCorruptBlobs)
{
    // With two buttons the state is 16 bytes. As the blobs below lay it out, that is four 32-bit
    // words: the text option, a -1 word, then one word per command id.
    bar.SetLayout({2, 3});
    bar.SetTextOptions(NoTextLabels);
    const QByteArray saved = bar.SaveState();
    EXPECT_EQ(saved.size(), 16);

    // Reset returns both the layout and the option to the table's defaults, so the restore below
    // must bring both back.
    bar.ResetLayout();
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(bar.GetTextOptions(), SelectiveTextOnRight);
    ASSERT_TRUE(bar.RestoreState(saved));
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{2, 3}));
    EXPECT_EQ(bar.GetTextOptions(), NoTextLabels);

    // Packs each word low byte first, the byte order the saved state uses.
    auto blob = [](std::initializer_list<qint32> words) {
        QByteArray bytes;
        for (qint32 w : words)
            for (int i = 0; i < 4; ++i)
                bytes.append(char((quint32(w) >> (8 * i)) & 0xFF));
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } corrupt[] = {
        {"empty", QByteArray()},
        {"short", QByteArray("\x01\x00\x00", 3)},
        {"odd size", blob({1, -1}) + "x"},
        {"unknown text option", blob({9, -1, 1})},
        {"unknown command", blob({1, -1, 4242})},
        {"repeated command", blob({1, -1, 1, 1})},
    };
    // Each corrupt blob is refused and leaves the restored layout untouched. A repeated id or an
    // id missing from the table fails just like a truncated blob.
    for (const auto& c : corrupt) {
        EXPECT_FALSE(bar.RestoreState(c.bytes)) << c.name;
        EXPECT_EQ(bar.currentLayout(), (std::vector<int>{2, 3})) << c.name << " leaves the bar";
    }
    // A text option and -1 with no ids is an empty bar, not an error.
    EXPECT_TRUE(bar.RestoreState(blob({0, -1}))) << "no buttons is a valid layout";
    EXPECT_TRUE(bar.currentLayout().empty());
}

TEST_F(ToolBarExTest, CustomizeDialogAppliesAtOnceAndResetFollows)
{
    // The dialog reads the bar's current state and writes every change straight back to it.
    CCustomizeDialog dialog(bar);
    EXPECT_EQ(dialog.textOptionsCombo()->currentData().toInt(), SelectiveTextOnRight);
    EXPECT_EQ(dialog.currentList()->count(), 3);
    // Available: the separator and button 3, which the table hides.
    ASSERT_EQ(dialog.availableList()->count(), 2);
    // Row 1 of the available list is button 3. With no row selected in the current list, it is
    // appended at the end.
    dialog.availableList()->setCurrentRow(1);
    dialog.currentList()->setCurrentRow(-1);
    dialog.addSelected();
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{1, 0, 2, 3}));
    dialog.currentList()->setCurrentRow(0);
    // Moves the selected first row down by one, swapping button 1 and the separator.
    dialog.moveSelected(1);
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{0, 1, 2, 3}));
    dialog.SetTextOptions(NoTextLabels, false);
    EXPECT_EQ(bar.GetTextOptions(), NoTextLabels);

    // Reset restores the table's layout and option on the bar and also on the dialog's combo.
    dialog.reset();
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(bar.GetTextOptions(), SelectiveTextOnRight);
    EXPECT_EQ(dialog.textOptionsCombo()->currentData().toInt(), SelectiveTextOnRight);
}

TEST_F(ToolBarExTest, RebarMenuListsBandsLockAndCustomize)
{
    // The frame owns plain through its parent. bar is a fixture member, so it is detached again at
    // the end, or the frame's destructor would delete it a second time.
    QMainWindow frame;
    CSizableReBar rebar(frame);
    auto* plain = new QToolBar(&frame);
    bar.setParent(&frame);
    rebar.AddBar(&bar, 1006, QStringLiteral("&Folder Toolbar"), false, true);
    rebar.AddBar(plain, 59397, QStringLiteral("&Address Bar"), false, true);
    frame.show();

    // Over a CToolBarEx the menu lists every band's title, an empty-text separator, the lock item
    // and Customize. Over a plain QToolBar, Customize is left out, giving 4 items.
    std::unique_ptr<QMenu> menu(rebar.createContextMenu(&bar));
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Folder Toolbar"), QStringLiteral("&Address Bar"), QString(),
                                  QStringLiteral("Lock the Toolbars"), QStringLiteral("&Customize...")}));
    std::unique_ptr<QMenu> plainMenu(rebar.createContextMenu(plain));
    EXPECT_EQ(plainMenu->actions().size(), 4) << "no Customize over a plain bar";

    // A band id used as a menu command toggles that band: first hidden, then shown again.
    rebar.runMenuCommand(59397, plain);
    EXPECT_FALSE(rebar.IsBandShown(59397));
    rebar.runMenuCommand(59397, plain);
    EXPECT_TRUE(rebar.IsBandShown(59397));
    // Locking pins every band: not movable, not floatable and confined to the top area.
    // Lock(false) makes the plain bar movable again.
    rebar.runMenuCommand(CSizableReBar::kCmdLock, nullptr);
    EXPECT_TRUE(rebar.IsLocked());
    EXPECT_FALSE(bar.isMovable());
    EXPECT_FALSE(bar.isFloatable()) << "bands never leave the window";
    EXPECT_EQ(bar.allowedAreas(), Qt::TopToolBarArea);
    EXPECT_TRUE(rebar.Lock(false));
    EXPECT_TRUE(plain->isMovable());
    bar.setParent(nullptr);
}

// Three 16 x 16 images: mid grey, red, blue.
std::vector<QIcon> threeSolidImages()
{
    // Three 16-pixel squares side by side form a 48 x 16 strip, giving images 0 to 2.
    QImage strip(48, 16, QImage::Format_RGB32);
    QPainter painter(&strip);
    painter.fillRect(0, 0, 16, 16, QColor(128, 128, 128));
    painter.fillRect(16, 0, 16, 16, QColor(255, 0, 0));
    painter.fillRect(32, 0, 16, 16, QColor(0, 0, 255));
    painter.end();
    return CreateToolBarIcons({strip});
}

TEST_F(ToolBarExTest, ImagesByIndexInTheirThreeForms)
{
    bar.SetImages(threeSolidImages());
    const auto centre = [&](int image, ToolBarImageKind kind) {
        return bar.GetButtonImage(image, kind).toImage().pixel(8, 8) & 0xFFFFFF;
    };
    EXPECT_EQ(centre(0, ToolBarImageKind::Normal), 0x808080u);
    EXPECT_EQ(centre(0, ToolBarImageKind::Hot), 0x949494u) << "two lighten passes";
    // The red and blue bytes of the disabled red image must match. A grey result satisfies this,
    // and pure red would not.
    EXPECT_EQ(centre(1, ToolBarImageKind::Disabled) >> 16 & 0xFF, centre(1, ToolBarImageKind::Disabled) & 0xFF)
        << "the disabled form is grey";
    // An image index outside 0 to 2 gives a null pixmap rather than failing.
    EXPECT_TRUE(bar.GetButtonImage(3, ToolBarImageKind::Normal).isNull());
    EXPECT_TRUE(bar.GetButtonImage(-1, ToolBarImageKind::Hot).isNull());
    // Entries are looked up by command id, not image index. An unknown id gives nullptr.
    EXPECT_EQ(bar.GetButtonEntry(2)->style, ToolBarButtonStyle::Split);
    EXPECT_EQ(bar.GetButtonEntry(4242), nullptr);
}

TEST_F(ToolBarExTest, CustomizeListsShowTheToolbarImagesAndTheHotOneWhenSelected)
{
    bar.SetImages(threeSolidImages());
    CCustomizeDialog dialog(bar);
    dialog.show();
    QListWidget* list = dialog.currentList();  // buttons 1, separator, 2 (split)
    // Clearing the current row and the selection makes row 0 start with its normal image.
    list->setCurrentRow(-1);
    list->clearSelection();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->visualItemRect(list->item(0)).height(), CCustomizeDialog::kButtonCell);
    // Grabs the viewport afresh on each call, so it sees the repaint caused by a selection change.
    const auto pixelAt = [&](int row, QPoint offset) {
        const QImage shot = list->viewport()->grab().toImage();
        return shot.pixel(list->visualItemRect(list->item(row)).topLeft() + offset) & 0xFFFFFF;
    };
    // The image is drawn 3 pixels in from the row's top-left corner, so its centre is at 3 + 8 on
    // each axis.
    const QPoint imageCentre(3 + 8, 3 + 8);

    EXPECT_EQ(pixelAt(0, imageCentre), 0x808080u) << "the normal image";
    list->setCurrentRow(0);
    // Selecting a row switches its image to the hot form, which turns 128 into 148.
    EXPECT_EQ(pixelAt(0, imageCentre), 0x949494u) << "the hot image on the selected row";
    // Button 2's table row uses image 1, the red square, not image 2.
    EXPECT_EQ(pixelAt(2, imageCentre), 0xFF0000u) << "button 2's own image (image 1)";
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Separator"));
    // The separator row has no image. Instead, an etched line in the palette's Dark colour fills
    // its image column.
    EXPECT_EQ(pixelAt(1, QPoint(12, 10)), dialog.palette().color(QPalette::Dark).rgb() & 0xFFFFFF)
        << "an etched line in the separator's image column";

    // The split button's arrow in the text colour at the right end.
    const QRect row2 = list->visualItemRect(list->item(2));
    const QImage shot = list->viewport()->grab().toImage();
    const QRgb text = dialog.palette().color(QPalette::ButtonText).rgb() & 0xFFFFFF;
    const auto hasTextColourIn = [&](const QRect& area) {
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if ((shot.pixel(x, y) & 0xFFFFFF) == text)
                    return true;
        return false;
    };
    // The 13-pixel band that ends 2 pixels before the row's right edge must hold the split arrow's
    // ButtonText colour. The same band on row 0 must not.
    EXPECT_TRUE(hasTextColourIn(QRect(row2.right() - 14, row2.top(), 13, row2.height())));
    const QRect row0 = list->visualItemRect(list->item(0));
    EXPECT_FALSE(hasTextColourIn(QRect(row0.right() - 14, row0.top(), 13, row0.height())))
        << "a plain button has no arrow";
}

TEST(DropDownMenuPlacement, OpensBelowLeftAlignedElseOnTheOtherSide)
{
    // The default spot is the button's left edge below its bottom: 10 + 22 = 32. If that passes
    // the right edge, the menu is right-aligned, so 700 + 150 = 850 > 800 gives 760 - 150 = 610.
    const QRect screen(0, 0, 800, 600);
    const struct {
        const char* name;
        QRect button;
        QSize menu;
        QRect screen;
        QPoint expected;
    } cases[] = {
        {"room below and right", {100, 10, 40, 22}, {150, 200}, screen, {100, 32}},
        {"exactly reaching the right edge", {650, 10, 40, 22}, {150, 200}, screen, {650, 32}},
        {"past the right edge: right-aligned", {700, 10, 60, 22}, {150, 200}, screen, {610, 32}},
        {"button cut at the right edge", {780, 10, 60, 22}, {150, 200}, screen, {650, 32}},
        {"button cut at the left edge", {-5, 10, 40, 22}, {150, 200}, screen, {0, 32}},
        {"wider than the screen", {100, 10, 40, 22}, {900, 100}, screen, {0, 32}},
        {"near the bottom: above", {100, 560, 40, 22}, {150, 200}, screen, {100, 360}},
        {"fits exactly below", {100, 378, 40, 22}, {150, 200}, screen, {100, 400}},
        {"fits nowhere, more room below", {100, 250, 40, 22}, {150, 500}, screen, {100, 100}},
        {"fits nowhere, more room above", {100, 400, 40, 22}, {150, 500}, screen, {100, 0}},
        {"second screen, right edge", {3150, 10, 40, 22}, {150, 100}, {1920, 0, 1280, 1024}, {3040, 32}},
        {"second screen, left part", {1930, 10, 40, 22}, {150, 100}, {1920, 0, 1280, 1024}, {1930, 32}},
    };
    // The result is then held on the screen: a button cut at 840 gives 690, moved back to 650.
    // With room on neither side, the menu takes the roomier side and slides on screen. 250 above
    // against 328 below gives 600 - 500 = 100. 400 above against 178 below gives -100, clamped to
    // 0.
    for (const auto& c : cases)
        EXPECT_EQ(dropDownMenuPosition(c.button, c.menu, c.screen), c.expected) << c.name;
}

TEST_F(ToolBarExTest, DropDownMenuOpensWhereThePlacementSays)
{
    QMenu menu;
    menu.addAction(QStringLiteral("A rather long menu item text"));
    menu.addAction(QStringLiteral("Another item"));
    bar.SetButtonMenu(2, &menu);
    const QRect area = bar.screen()->availableGeometry();
    // Placing the bar 30 pixels above the bottom of the available area leaves no room below, so
    // the menu must open above.
    bar.move(area.right() - 60, area.bottom() - 30);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QToolButton* button = bar.buttonFor(2);
    ASSERT_NE(button, nullptr);
    button->setMenu(&menu);

    QPoint shownAt;
    QSize shownSize;
    // showMenu runs the menu until it closes, so this zero-delay timer fires while the menu is
    // open. It records the placement and then closes the menu.
    QTimer::singleShot(0, &menu, [&] {
        shownAt = menu.pos();
        shownSize = menu.size();
        menu.close();
    });
    button->showMenu();
    const QRect buttonRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    // Uses the menu's real size, so the check holds whatever width the style gives the items.
    EXPECT_EQ(shownAt, dropDownMenuPosition(buttonRect, shownSize, area));
    EXPECT_LT(shownAt.y(), buttonRect.top()) << "near the bottom the menu opens above the button";
}

TEST(ChevronPopupPlacement, BelowTheChevronHeldOnTheScreenElseAbove)
{
    // The popup goes at the chevron's left edge and bottom, 40 + 22 = 62. If that passes the right
    // edge, it is moved left until its right edge meets the screen's, 800 - 120 = 680.
    const QRect screen(0, 0, 800, 600);
    const struct {
        const char* name;
        QRect chevron;
        QSize popup;
        QRect screen;
        QPoint expected;
    } cases[] = {
        {"below, left edges together", {300, 40, 12, 22}, {120, 90}, screen, {300, 62}},
        {"held off the right edge", {790, 40, 10, 22}, {120, 90}, screen, {680, 62}},
        {"near the bottom: above", {300, 560, 12, 22}, {120, 90}, screen, {300, 470}},
        {"exactly fitting below", {300, 488, 12, 22}, {120, 90}, screen, {300, 510}},
        {"too tall for either side: below", {300, 200, 12, 22}, {120, 590}, screen, {300, 222}},
        {"too tall below, fits above", {300, 500, 12, 22}, {120, 450}, screen, {300, 50}},
        {"no chevron rectangle", {300, 40, 0, 0}, {120, 90}, screen, {300, 40}},
        {"second screen", {3190, 1000, 10, 22}, {120, 90}, {1920, 0, 1280, 1024}, {3080, 910}},
    };
    // Unlike the drop-down menu, a popup too tall for both sides goes below. A zero-size chevron
    // returns its own top-left. On the second screen both moves apply: 3200 - 120 = 3080 and 1000
    // - 90 = 910.
    for (const auto& c : cases)
        EXPECT_EQ(chevronPopupPosition(c.chevron, c.popup, c.screen), c.expected) << c.name;
}

TEST_F(ToolBarExTest, ChevronPopupListsTheCutOffButtonsAndRunsTheChosenOne)
{
    // On a window's toolbar row, as the main window holds it.
    QMainWindow frame;
    // As in the rebar test, bar is detached again at the end so the frame does not delete it.
    bar.setParent(&frame);
    frame.addToolBar(&bar);
    // Adds button 3 too, so two buttons can be cut off.
    bar.SetLayout({1, 0, 2, 3});
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CToolBarPopup popup(bar);
    EXPECT_TRUE(popup.clippedButtons().empty()) << "a wide bar cuts nothing";
    EXPECT_FALSE(popup.ShowPopup(QRect(0, 0, 10, 10))) << "nothing to show";

    // Leaves room for button 1 plus 20 pixels. processEvents lets the bar lay out before the
    // clipped buttons are read, and only buttons are listed, not the separator.
    bar.setFixedWidth(bar.buttonFor(1)->sizeHint().width() + 20);
    QCoreApplication::processEvents();
    ASSERT_EQ(popup.clippedButtons(), (std::vector<int>{2, 3}));
    ASSERT_NE(bar.chevronButton(), nullptr);
    EXPECT_TRUE(bar.chevronButton()->isVisible());

    // Each entry takes the button's label as text and its command id as data.
    std::unique_ptr<QMenu> menu = popup.createMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Two"));
    EXPECT_EQ(menu->actions()[0]->data().toInt(), 2);
    // Without labels, each entry gets empty text, and its label moves into the tooltip.
    bar.SetTextOptions(NoTextLabels);
    menu = popup.createMenu();
    EXPECT_EQ(menu->actions()[0]->text(), QString()) << "no texts, tips instead";
    EXPECT_EQ(menu->actions()[0]->toolTip(), QStringLiteral("Two"));
    EXPECT_TRUE(menu->toolTipsVisible());

    // The chevron opens the popup; the chosen button's command runs after
    // it has closed; Esc closes it without one.
    std::vector<int> ran;
    // Records every command the router handles. bar is the context object, so the connection ends
    // when bar is destroyed.
    QObject::connect(&router, &platform::CommandRouter::commandHandled, &bar, [&](int id) { ran.push_back(id); });
    QStringList seen;
    bool wasOpen = false;
    // Fires inside the popup opened by the click below. Down activates the first entry and Return
    // chooses it. Button 3's entry has an empty tooltip because its text has no line feed.
    QTimer::singleShot(10, &router, [&] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!open) {
            ADD_FAILURE() << "no popup";
            return;
        }
        for (QAction* action : open->actions())
            seen << action->toolTip();
        QTest::keyClick(open, Qt::Key_Down);
        QTest::keyClick(open, Qt::Key_Return);
        wasOpen = open->isVisible();
        if (wasOpen) {
            ADD_FAILURE() << "Enter left the popup open; active item: "
                          << (open->activeAction() ? open->activeAction()->toolTip().toStdString() : "none")
                          << " enabled " << open->actions()[0]->isEnabled();
            open->close();
        }
    });
    // The click returns only after the popup closes, so the checks that follow see the command
    // already run.
    QTest::mouseClick(bar.chevronButton(), Qt::LeftButton);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Two"), QString()}));
    EXPECT_EQ(ran, std::vector<int>{2});
    EXPECT_FALSE(wasOpen) << "the popup closed before the command ran";
    QCoreApplication::processEvents();
    // Running a cut-off button neither widens the bar nor leaves the chevron checked.
    EXPECT_EQ(popup.clippedButtons(), (std::vector<int>{2, 3})) << "the bar does not unfold";
    EXPECT_FALSE(bar.chevronButton()->isChecked());

    ran.clear();
    // Esc closes the popup without running any command.
    QTimer::singleShot(10, &router, [&] {
        if (QWidget* open = QApplication::activePopupWidget())
            QTest::keyClick(open, Qt::Key_Escape);
    });
    QTest::mouseClick(bar.chevronButton(), Qt::LeftButton);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    bar.setParent(nullptr);
}

TEST_F(ToolBarExTest, DoubleClickOnTheFreeAreaOpensCustomize)
{
    // 600 pixels leaves free space to the right of the buttons, and x 590 falls inside it.
    bar.resize(600, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    bool opened = false;
    // The double click opens the dialog modally, so this timer finds it as the active modal
    // widget. It rejects the dialog, which lets the click return.
    QTimer::singleShot(10, &router, [&] {
        if (auto* dialog = qobject_cast<CCustomizeDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(590, bar.height() / 2));
    EXPECT_TRUE(opened);
}

}  // namespace
