// The main window toolbars' own image strips: one cell per image that the
// button tables use, every cell a distinct drawn picture, and the buttons
// showing them with their hot and disabled forms.
#include "app/mainframetoolbars.h"
#include "app/toolbarbitmaps.h"
#include "controls/commandactions.h"
#include "controls/toolbarimages.h"
#include "platform/commandrouter.h"
#include "platform/profilestore.h"
#include "support/isolatedxdg.h"

#include <QAction>
#include <QMainWindow>
#include <QPixmap>

#include <gtest/gtest.h>

#include <set>

using namespace tamvero;
using namespace tamvero::app;

namespace {

// One row per toolbar: a label for failure messages, the toolbar id passed to the strip functions,
// and the number of 16-pixel cells its strip must hold.
struct StripCase {
    const char* name;
    int toolBarId;
    int images;
};
// The frame tests below index this array in parallel with an array built from pdfBuildToolBar,
// folderToolBar and goToolBar, so the row order here must match that order.
const StripCase kStrips[] = {
    {"PDF build", MainFrameToolBars::kPDFBuildToolBarId, 5},
    {"folder", MainFrameToolBars::kFolderToolBarId, 11},
    {"Go", MainFrameToolBars::kGoToolBarId, 1},
};

// Counts pixels whose alpha is above 128, that is more than half opaque. A fully opaque 16x16 cell
// gives 256 and a blank one gives 0.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

TEST(ToolBarBitmaps, StripsAreRowsOfDistinctDrawnCells)
{
    for (const StripCase& c : kStrips) {
        const QImage strip = renderToolBarStrip(c.toolBarId);
        ASSERT_FALSE(strip.isNull()) << c.name;
        // The strip is one row of square cells. The folder strip with 11 images is 176x16 at scale
        // 1, and at scale 2 each cell doubles to 32, giving 352x32.
        EXPECT_EQ(strip.size(), QSize(16 * c.images, 16)) << c.name;
        EXPECT_EQ(renderToolBarStrip(c.toolBarId, 2).size(), QSize(32 * c.images, 32)) << c.name;

        // Splitting the strip must give exactly one normal image per cell, or the per-index checks
        // below would read past the list.
        const controls::ToolBarImageLists lists = controls::CreateToolBarImageLists(strip);
        ASSERT_EQ(lists.normal.size(), c.images) << c.name;
        std::set<QByteArray> seen;
        for (int i = 0; i < c.images; ++i) {
            const QImage& cell = lists.normal[i];
            // A picture, not an empty or filled cell, and with a transparent corner area.
            EXPECT_GT(opaquePixels(cell), 30) << c.name << " image " << i;
            // An upper bound of 256 means at least one pixel of the cell is at most half opaque.
            EXPECT_LT(opaquePixels(cell), 16 * 16) << c.name << " image " << i;
            // Compares the raw pixel buffers. Two cells with identical pixels give equal byte
            // arrays, so the insert fails and the repeat is reported. This relies on every cell
            // sharing one format and stride, which holds because all are cut from the same strip.
            const QByteArray bytes(reinterpret_cast<const char*>(cell.constBits()), cell.sizeInBytes());
            EXPECT_TRUE(seen.insert(bytes).second) << c.name << " image " << i << " repeats another";
        }
        // The image table for the toolbar has as many entries as the strip has cells.
        EXPECT_EQ(toolBarImages(c.toolBarId).size(), std::size_t(c.images)) << c.name;
    }
    // An unknown id gives an empty resource, a null strip and no images. Scale 0 gives a null
    // image rather than a zero-sized one.
    EXPECT_TRUE(toolBarStripResource(4711).isEmpty());
    EXPECT_TRUE(renderToolBarStrip(4711).isNull());
    EXPECT_TRUE(renderToolBarStrip(MainFrameToolBars::kGoToolBarId, 0).isNull());
    EXPECT_TRUE(toolBarImages(4711).empty());
}

// Builds the real toolbars on a QMainWindow, with a profile file under the isolated root. The
// profile and the actions are created first because the toolbars take references to both.
class ToolBarBitmapsFrameTest : public test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        profile = std::make_unique<platform::ProfileStore>(root() + QStringLiteral("/profile.ini"));
        actions = std::make_unique<controls::CommandActions>(router);
        bars = std::make_unique<MainFrameToolBars>(frame, *actions, *profile);
    }
    // Destroys in reverse order: the toolbars first, since they refer to the actions and the
    // profile, and everything before the base class removes the isolated folders.
    void TearDown() override
    {
        bars.reset();
        actions.reset();
        profile.reset();
        IsolatedXdgTest::TearDown();
    }

    // Declared before the pointers, so these are constructed first and destroyed last.
    platform::CommandRouter router;
    QMainWindow frame;
    std::unique_ptr<platform::ProfileStore> profile;
    std::unique_ptr<controls::CommandActions> actions;
    std::unique_ptr<MainFrameToolBars> bars;
};

TEST_F(ToolBarBitmapsFrameTest, EveryTableUsesEachImageOfItsStripOnce)
{
    const controls::CToolBarEx* byId[] = {bars->pdfBuildToolBar(), bars->folderToolBar(), bars->goToolBar()};
    for (std::size_t b = 0; b < std::size(kStrips); ++b) {
        const StripCase& c = kStrips[b];
        std::set<int> used;
        // Each non-separator button must use an in-range index exactly once. The size check after
        // the loop then proves that every cell is used: five distinct indices in [0, 5) cover all
        // five.
        for (const controls::ToolBarButtonEntry& entry : byId[b]->buttonTable()) {
            if (entry.isSeparator())
                continue;
            EXPECT_GE(entry.image, 0) << c.name << " command " << entry.commandId;
            EXPECT_LT(entry.image, c.images) << c.name << " command " << entry.commandId;
            EXPECT_TRUE(used.insert(entry.image).second) << c.name << " image " << entry.image << " twice";
        }
        EXPECT_EQ(int(used.size()), c.images) << c.name << ": an image no button shows";
    }
}

TEST_F(ToolBarBitmapsFrameTest, ButtonsShowTheStripImagesWithTheirFilteredModes)
{
    const controls::CToolBarEx* byId[] = {bars->pdfBuildToolBar(), bars->folderToolBar(), bars->goToolBar()};
    // Passes both sides through QPixmap and forces ARGB32, so the comparison sees one pixel format
    // and not just a format difference.
    const auto pixels = [](const QImage& image) {
        return QPixmap::fromImage(image).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    for (std::size_t b = 0; b < std::size(kStrips); ++b) {
        const StripCase& c = kStrips[b];
        EXPECT_EQ(byId[b]->imageCount(), c.images) << c.name;
        const controls::ToolBarImageLists lists =
            controls::CreateToolBarImageLists(renderToolBarStrip(c.toolBarId));
        for (const controls::ToolBarButtonEntry& entry : byId[b]->buttonTable()) {
            if (entry.isSeparator())
                continue;
            const QAction* action = actions->action(entry.commandId);
            ASSERT_NE(action, nullptr) << entry.commandId;
            const QIcon icon = action->icon();
            const QSize size(16, 16);
            // The Normal, Active and Disabled icon modes must equal the normal, hot and disabled
            // cells at the button's index.
            EXPECT_EQ(pixels(icon.pixmap(size).toImage()), pixels(lists.normal[entry.image]))
                << c.name << " command " << entry.commandId;
            EXPECT_EQ(pixels(icon.pixmap(size, QIcon::Active).toImage()), pixels(lists.hot[entry.image]))
                << c.name << " command " << entry.commandId;
            EXPECT_EQ(pixels(icon.pixmap(size, QIcon::Disabled).toImage()), pixels(lists.disabled[entry.image]))
                << c.name << " command " << entry.commandId;
            // A 32x32 size shows the icon also carries the scale-2 rendering.
            EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32))) << "double density";
        }
    }
}

}  // namespace
