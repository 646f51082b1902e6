// The toolbar parts of the main window: image filters, text options,
// saved layouts, the Customize dialog and the rebar's menu.
#include "controls/commandactions.h"
#include "controls/customizedialog.h"
#include "controls/rebar.h"
#include "controls/toolbarex.h"
#include "controls/toolbarimages.h"
#include "platform/commandrouter.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::controls;

namespace {

QImage onePixel(int r, int g, int b)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(r, g, b));
    return image;
}

QRgb hotOf(int r, int g, int b)
{
    CToolBarBitmap bitmap(onePixel(r, g, b));
    EXPECT_TRUE(bitmap.MakeHotImage(kToolBarMaskColour));
    return bitmap.image().pixel(0, 0) & 0xFFFFFF;
}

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

    CToolBarGreyFilter grey;
    const ToolBarPixel red{0, 0, 255, 0};
    ToolBarPixel out;
    ASSERT_TRUE(grey.ProcessPixels(&red, {1, 1}, &out, {1, 1}));
    EXPECT_EQ(out, (ToolBarPixel{76, 76, 76, 0}));

    CToolBarLightenFilter lighten(0.08f);
    const ToolBarPixel black{};
    ASSERT_TRUE(lighten.ProcessPixels(&black, {1, 1}, &out, {1, 1}));
    EXPECT_EQ(out.red, 20);
    ToolBarPixel twice;
    ASSERT_TRUE(lighten.ProcessPixels(&out, {1, 1}, &twice, {1, 1}));
    EXPECT_EQ(twice.red, 40);

    const ToolBarPixel grey128{128, 128, 128, 0};
    CToolBarLightenFilter hot(0.04f);
    ASSERT_TRUE(hot.ProcessPixels(&grey128, {1, 1}, &out, {1, 1}));
    EXPECT_EQ(out, (ToolBarPixel{138, 138, 138, 0}));
}

TEST(ToolBarImages, ColourConversionAndFill)
{
    CColorHSL colour(0x0000FF);  // red
    EXPECT_FLOAT_EQ(colour.GetLuminance(), 0.5f);
    EXPECT_FLOAT_EQ(colour.GetHue(), 360.0f) << "only hues above 360 wrap";
    EXPECT_FLOAT_EQ(colour.GetSaturation(), 1.0f);
    colour.SetLuminance(0.5f);
    EXPECT_EQ(colour.GetRed(), 255);
    EXPECT_EQ(colour.GetGreen(), 0);

    ToolBarPixel pixels[4];
    FillPixels(pixels, 2, 2, 0xFFFFFF);
    EXPECT_EQ(pixels[3], (ToolBarPixel{255, 255, 255, 255}));
    FillPixels(pixels, 2, 2, 0x123456);
    EXPECT_EQ(pixels[2], (ToolBarPixel{0x12, 0x34, 0x56, 0}));
    FillPixels(pixels, 2, 2, 0);
    EXPECT_EQ(pixels[1], ToolBarPixel{});

    CToolBarBitmap none;
    EXPECT_FALSE(none.ApplyFilters({}));
    CToolBarBitmap some(onePixel(1, 2, 3));
    EXPECT_TRUE(some.ApplyFilters({}));
}

TEST(ToolBarImages, StripSplitsIntoTransparentImages)
{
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

class ToolBarExTest : public ::testing::Test {
protected:
    ToolBarExTest()
    {
        map.on(1, [] {});
        map.on(2, [] {});
        map.on(3, [] {});
        router.addTarget(&map);
        actions.add({{1, QStringLiteral("&One")}, {2, QStringLiteral("&Two")}, {3, QStringLiteral("T&hree")}});
        bar.SetButtons({{1, 0, ToolBarButtonStyle::Button, QStringLiteral("First\nOne")},
                        {0, 0, ToolBarButtonStyle::Separator, {}},
                        {2, 1, ToolBarButtonStyle::Split, QStringLiteral("Second\nTwo")},
                        {3, 2, ToolBarButtonStyle::Check, QStringLiteral("no line feed"), false}},
                       SelectiveTextOnRight);
    }
    ~ToolBarExTest() override { router.removeTarget(&map); }

    platform::CommandRouter router;
    platform::CommandMap map;
    CommandActions actions{router};
    CToolBarEx bar{QStringLiteral("Bar"), 1006, actions};
};

TEST_F(ToolBarExTest, TableAndTextOptions)
{
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(bar.GetButtonText(1), QStringLiteral("One"));
    EXPECT_EQ(bar.GetButtonPrompt(2), QStringLiteral("Second"));
    EXPECT_EQ(bar.GetButtonText(3), QString()) << "no line feed: no text";
    EXPECT_EQ(bar.buttonFor(1)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_FALSE(bar.HasButtonTip(1));

    bar.SetTextOptions(NoTextLabels);
    EXPECT_EQ(bar.buttonFor(2)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_TRUE(bar.HasButtonTip(2));
    bar.SetTextOptions(ShowTextLabels);
    EXPECT_EQ(bar.buttonFor(2)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(bar.buttonFor(2)->maximumWidth(), 76);
    EXPECT_FALSE(bar.HasButtonTip(2));
    bar.SetTextOptions(7);
    EXPECT_EQ(bar.GetTextOptions(), ShowTextLabels) << "unknown options are ignored";
}

TEST_F(ToolBarExTest, StateRoundTripAndCorruptBlobs)
{
    bar.SetLayout({2, 3});
    bar.SetTextOptions(NoTextLabels);
    const QByteArray saved = bar.SaveState();
    EXPECT_EQ(saved.size(), 16);

    bar.ResetLayout();
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(bar.GetTextOptions(), SelectiveTextOnRight);
    ASSERT_TRUE(bar.RestoreState(saved));
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{2, 3}));
    EXPECT_EQ(bar.GetTextOptions(), NoTextLabels);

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
    for (const auto& c : corrupt) {
        EXPECT_FALSE(bar.RestoreState(c.bytes)) << c.name;
        EXPECT_EQ(bar.currentLayout(), (std::vector<int>{2, 3})) << c.name << " leaves the bar";
    }
    EXPECT_TRUE(bar.RestoreState(blob({0, -1}))) << "no buttons is a valid layout";
    EXPECT_TRUE(bar.currentLayout().empty());
}

TEST_F(ToolBarExTest, CustomizeDialogAppliesAtOnceAndResetFollows)
{
    CCustomizeDialog dialog(bar);
    EXPECT_EQ(dialog.textOptionsCombo()->currentData().toInt(), SelectiveTextOnRight);
    EXPECT_EQ(dialog.currentList()->count(), 3);
    // Available: the separator and button 3, which the table hides.
    ASSERT_EQ(dialog.availableList()->count(), 2);
    dialog.availableList()->setCurrentRow(1);
    dialog.currentList()->setCurrentRow(-1);
    dialog.addSelected();
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{1, 0, 2, 3}));
    dialog.currentList()->setCurrentRow(0);
    dialog.moveSelected(1);
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{0, 1, 2, 3}));
    dialog.SetTextOptions(NoTextLabels, false);
    EXPECT_EQ(bar.GetTextOptions(), NoTextLabels);

    dialog.reset();
    EXPECT_EQ(bar.currentLayout(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(bar.GetTextOptions(), SelectiveTextOnRight);
    EXPECT_EQ(dialog.textOptionsCombo()->currentData().toInt(), SelectiveTextOnRight);
}

TEST_F(ToolBarExTest, RebarMenuListsBandsLockAndCustomize)
{
    QMainWindow frame;
    CSizableReBar rebar(frame);
    auto* plain = new QToolBar(&frame);
    bar.setParent(&frame);
    rebar.AddBar(&bar, 1006, QStringLiteral("&Folder Toolbar"), false, true);
    rebar.AddBar(plain, 59397, QStringLiteral("&Address Bar"), false, true);
    frame.show();

    std::unique_ptr<QMenu> menu(rebar.createContextMenu(&bar));
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Folder Toolbar"), QStringLiteral("&Address Bar"), QString(),
                                  QStringLiteral("Lock the Toolbars"), QStringLiteral("&Customize...")}));
    std::unique_ptr<QMenu> plainMenu(rebar.createContextMenu(plain));
    EXPECT_EQ(plainMenu->actions().size(), 4) << "no Customize over a plain bar";

    rebar.runMenuCommand(59397, plain);
    EXPECT_FALSE(rebar.IsBandShown(59397));
    rebar.runMenuCommand(59397, plain);
    EXPECT_TRUE(rebar.IsBandShown(59397));
    rebar.runMenuCommand(CSizableReBar::kCmdLock, nullptr);
    EXPECT_TRUE(rebar.IsLocked());
    EXPECT_FALSE(bar.isMovable());
    EXPECT_TRUE(rebar.Lock(false));
    EXPECT_TRUE(plain->isMovable());
    bar.setParent(nullptr);
}

}  // namespace
