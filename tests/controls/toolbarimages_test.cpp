// Toolbar image strips with smooth (alpha) edges and at several sizes, and
// the toolbar putting its own images on its buttons.
#include "controls/commandactions.h"
#include "controls/toolbarex.h"
#include "controls/toolbarimages.h"
#include "platform/commandrouter.h"

#include <QAction>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::controls;

namespace {

// Two cells of `cell` pixels on a transparent background: in the second
// cell a half-transparent black pixel at (1, 3) and an opaque red one at (2, 3).
QImage alphaStrip(int cell)
{
    // ARGB32 keeps a full alpha channel, so the strip can carry half-transparent pixels.
    QImage strip(2 * cell, cell, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    // Both pixels are offset by one cell width, so they land in image 1 of each list at (1, 3) and
    // (2, 3).
    strip.setPixel(cell + 1, 3, qRgba(0, 0, 0, 128));
    strip.setPixel(cell + 2, 3, qRgba(255, 0, 0, 255));
    return strip;
}

// Each of the three lists (normal, hot and disabled) must keep every pixel's alpha through its
// filters and change only the colour.
TEST(ToolBarImageStrip, AlphaEdgesSurviveTheFilters)
{
    // A 32-by-16 strip with 16-pixel cells splits into two images per list.
    const ToolBarImageLists lists = CreateToolBarImageLists(alphaStrip(16));
    ASSERT_EQ(lists.normal.size(), 2);
    ASSERT_EQ(lists.hot.size(), 2);
    ASSERT_EQ(lists.disabled.size(), 2);
    for (const QList<QImage>* set : {&lists.normal, &lists.hot, &lists.disabled}) {
        EXPECT_EQ((*set)[1].size(), QSize(16, 16));
        EXPECT_EQ(qAlpha((*set)[0].pixel(0, 0)), 0) << "transparent stays transparent";
        EXPECT_EQ(qAlpha((*set)[1].pixel(1, 3)), 128) << "the edge keeps its alpha";
        EXPECT_EQ(qAlpha((*set)[1].pixel(2, 3)), 255);
    }
    // The colours are those of the filter chains on the opaque colour.
    EXPECT_EQ(lists.normal[1].pixel(1, 3), qRgba(0, 0, 0, 128));
    // Masking with 0xFFFFFF drops the alpha so that only the colour is compared: 0x14 is 20 in
    // each channel.
    EXPECT_EQ(lists.hot[1].pixel(1, 3) & 0xFFFFFF, 0x141414u) << "black lightened twice by 0.04";
    // The disabled chain turns the black edge into an even grey of 0x3C, 60 per channel.
    EXPECT_EQ(lists.disabled[1].pixel(1, 3) & 0xFFFFFF, 0x3C3C3Cu);
    const QRgb disabledRed = lists.disabled[1].pixel(2, 3);
    EXPECT_TRUE(qRed(disabledRed) == qGreen(disabledRed) && qGreen(disabledRed) == qBlue(disabledRed))
        << "disabled images are grey";
    // The value 76 is the plain grey of pure red that the later test's message refers to; the
    // disabled chain must end lighter than that.
    EXPECT_GT(qRed(disabledRed), 76) << "and lighter than the plain grey";
}

// A cell is as wide as the strip is tall, so the image count is the width divided by the height,
// rounded down.
TEST(ToolBarImageStrip, CellsAreAsTallAsTheStrip)
{
    struct Case {
        QSize size;
        qsizetype images;
    };
    // Worked cases: 176 by 16 gives 11 cells and 64 by 32 gives 2. 40 by 16 gives 2, with the 8
    // leftover columns dropped, and 15 by 16 gives none because not even one full cell fits.
    for (const Case& c : {Case{{176, 16}, 11}, Case{{64, 32}, 2}, Case{{40, 16}, 2}, Case{{15, 16}, 0}}) {
        QImage strip(c.size, QImage::Format_RGB32);
        strip.fill(qRgb(255, 0, 255));
        EXPECT_EQ(CreateToolBarImageLists(strip).normal.size(), c.images)
            << c.size.width() << "x" << c.size.height();
    }
    // A null image yields empty lists rather than an error.
    EXPECT_TRUE(CreateToolBarImageLists(QImage()).normal.isEmpty());
}

// Strips drawn at 16 and 32 pixels merge into one icon per cell, and each icon holds both sizes
// for all three modes.
TEST(ToolBarImageStrip, IconsCarryEveryModeAtEverySize)
{
    const std::vector<QIcon> icons = CreateToolBarIcons({alphaStrip(16), alphaStrip(32)});
    ASSERT_EQ(icons.size(), 2u);
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
        const QList<QSize> sizes = icons[1].availableSizes(mode);
        EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32))) << int(mode);
    }
    // The disabled mode is our filtered image, not one Qt derives itself.
    const auto imageOf = [&](QSize size, QIcon::Mode mode) {
        // Converted to ARGB32 so that pixel() returns comparable QRgb values whatever format the
        // pixmap comes back in.
        return icons[1].pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage disabled = imageOf(QSize(16, 16), QIcon::Disabled);
    EXPECT_EQ(disabled.pixel(2, 3), 0xFF888888u) << "red: grey 76, lightened three times";
    QImage red(1, 1, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    // A one-pixel red image run through the hot filter alone gives the reference colour for the
    // Active mode.
    CToolBarBitmap hotRed(red);
    ASSERT_TRUE(hotRed.MakeHotImage(kToolBarMaskColour));
    const QImage hot = imageOf(QSize(32, 32), QIcon::Active);
    EXPECT_EQ(hot.pixel(2, 3), hotRed.image().pixel(0, 0)) << "the hot chain's red";
    // An empty list of strips yields no icons.
    EXPECT_TRUE(CreateToolBarIcons({}).empty());
}

class ToolBarExImagesTest : public ::testing::Test {
protected:
    ToolBarExImagesTest()
    {
        router.addTarget(&map);
        actions.add({{1, QStringLiteral("&One"), {}, QStringLiteral("document-open")},
                     {2, QStringLiteral("&Two")},
                     {3, QStringLiteral("T&hree")}});
        // The second field is the image index: the buttons use 0, 1 and 5, while the strip holds
        // only two images, so the third button's index is out of range.
        table = {{1, 0, ToolBarButtonStyle::Button, QStringLiteral("First\nOne")},
                 {0, 0, ToolBarButtonStyle::Separator, {}},
                 {2, 1, ToolBarButtonStyle::Button, QStringLiteral("Second\nTwo")},
                 {3, 5, ToolBarButtonStyle::Check, QStringLiteral("Third\nThree"), false}};
        // One 16-pixel strip gives two icons, images 0 and 1.
        images = CreateToolBarIcons({alphaStrip(16)});
    }
    // Unregisters map by hand: map is declared after router, so it is destroyed first.
    ~ToolBarExImagesTest() override { router.removeTarget(&map); }

    platform::CommandRouter router;
    platform::CommandMap map;
    CommandActions actions{router};
    std::vector<ToolBarButtonEntry> table;
    std::vector<QIcon> images;
};

TEST_F(ToolBarExImagesTest, OwnImagesReplaceAnyOtherIconInEitherOrder)
{
    // Taken before any bar exists, so it is whatever icon the action got from actions.add.
    const QIcon before3 = actions.action(3)->icon();
    // Both orders of SetImages and SetButtons must end with the same icons, so the bar applies its
    // images whichever call comes second.
    for (const bool imagesFirst : {true, false}) {
        CToolBarEx bar(QStringLiteral("Bar"), 1006, actions);
        if (imagesFirst)
            bar.SetImages(images);
        bar.SetButtons(table, SelectiveTextOnRight);
        if (!imagesFirst)
            bar.SetImages(images);
        // Counts the icons handed over (two), not the buttons in the table.
        EXPECT_EQ(bar.imageCount(), 2);
        // Compared by cacheKey, so the action must carry the very icon from images and not one
        // derived from it.
        EXPECT_EQ(actions.action(1)->icon().cacheKey(), images[0].cacheKey()) << imagesFirst;
        EXPECT_EQ(actions.action(2)->icon().cacheKey(), images[1].cacheKey()) << imagesFirst;
        // An image index beyond the strip leaves the action's icon alone.
        EXPECT_EQ(actions.action(3)->icon().cacheKey(), before3.cacheKey()) << imagesFirst;
    }
}

}  // namespace
