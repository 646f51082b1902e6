// Placement geometry: units, standard sizes, the pages-per-sheet grid, cell
// sizes and corners in every filling order, and the watermark's cell and
// turned origin.
#include "engine/pdfjobsettings.h"
#include "engine/placementgeometry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tamvero::engine;

namespace {

// Builds a job on a 595 x 842 point page with standard size index 5, which the size table below
// also maps to 595 x 842. The cell is computed from default margins. In build mode 1 the grid
// comes from gridForIndex(imagesPerPageIndex); any other mode uses a 1 x 1 grid, so its cell is
// the whole page. Example: a4Job(1, 3, ...) gives index 3, which is 4 images on a 2 x 2 grid with
// cells of 291.55 x 412.58.
PDFJobSettings a4Job(int buildMode, int imagesPerPageIndex, int order)
{
    PDFJobSettings job;
    job.BuildMode = buildMode;
    job.StandardSizeIndex = 5;
    job.PageWidth = 595;
    job.PageHeight = 842;
    job.CurrentPageWidth = 595;
    job.CurrentPageHeight = 842;
    job.ImagesPerPage = imagesPerPageFromIndex(imagesPerPageIndex);
    job.ImagesOrderIndex = order;
    const PageSize cell = ComputeCellSize(job.PageWidth, job.PageHeight, {},
                                          buildMode == 1 ? gridForIndex(imagesPerPageIndex)
                                                         : GridShape{1, 1});
    job.CellWidth = cell.width;
    job.CellHeight = cell.height;
    return job;
}

// Collects the cells of positions 0 to images-1 in their filling order, and each of them must
// exist. Position `images`, one past the last, must give no cell, so an off-by-one in cellForImage
// fails here.
std::vector<GridCell> cellsOf(int images, int order)
{
    std::vector<GridCell> cells;
    for (int k = 0; k < images; ++k) {
        auto cell = cellForImage(images, order, k);
        EXPECT_TRUE(cell.has_value()) << "images " << images << " order " << order << " k " << k;
        if (cell)
            cells.push_back(*cell);
    }
    EXPECT_FALSE(cellForImage(images, order, images).has_value());
    return cells;
}

}  // namespace

TEST(PlacementUnits, MillimetresInchesAndPoints)
{
    // One millimetre is 72 / 25.4 points, so 210 mm is 595.2756 points. One inch is 72 points, so
    // 8.5 inches is 612.
    EXPECT_NEAR(toPoints(210, kUnitMillimetres), 595.27559, 1e-4);
    EXPECT_NEAR(toPoints(297, kUnitMillimetres), 841.88977, 1e-4);
    EXPECT_FLOAT_EQ(toPoints(8.5, kUnitInches), 612.0f);
    EXPECT_FLOAT_EQ(toPoints(100, kUnitPoints), 100.0f);
    // An unknown unit index is read as the last of the list (inches).
    EXPECT_FLOAT_EQ(toPoints(1, 7), 72.0f);
    // Negative unit indexes also fall back to inches: 1 gives 72 points.
    EXPECT_FLOAT_EQ(toPoints(1, -1), 72.0f);
    EXPECT_DOUBLE_EQ(kAngleFactor, 0.017444445);
}

TEST(PlacementStandardSizes, EveryIndexAndOutOfRange)
{
    // The table has 17 entries, and indexes 0 and 5 give the same size. Any index outside 0 to 16,
    // above or below, gives the last entry, 683 x 296.
    const std::vector<PageSize> expected{
        {595, 842},  {2380, 3368}, {1684, 2380}, {1190, 1684}, {842, 1190}, {595, 842},
        {421, 595},  {297, 421},   {501, 709},   {612, 792},   {612, 1008}, {1224, 792},
        {792, 1224}, {611, 934},   {521, 755},   {637, 278},   {683, 296}};
    for (int i = 0; i < static_cast<int>(expected.size()); ++i)
        EXPECT_EQ(standardPageSize(i), expected[static_cast<std::size_t>(i)]) << "index " << i;
    for (int outside : {17, 1000, -1, -1000})
        EXPECT_EQ(standardPageSize(outside), (PageSize{683, 296})) << outside;
}

TEST(PlacementGrid, ImagesAndShapeOfEveryIndex)
{
    struct Row {
        int index, images, columns, rows;
    };
    // Indexes 11 and 12 both give 32 images on a 4 x 8 grid. Any index past the table also gives
    // 32, and -1 gives 1 image on 1 x 1. The counts 5 and 7 share the 3 x 3 grid of 9, so not
    // every cell of their grid is used. gridForImageCount must map each count back to the same
    // shape.
    const Row rows[] = {{0, 1, 1, 1},  {1, 2, 1, 2},  {2, 3, 1, 3},  {3, 4, 2, 2},
                        {4, 5, 3, 3},  {5, 6, 2, 3},  {6, 7, 3, 3},  {7, 8, 2, 4},
                        {8, 9, 3, 3},  {9, 10, 2, 5}, {10, 16, 4, 4}, {11, 32, 4, 8},
                        {12, 32, 4, 8}, {500, 32, 4, 8}, {-1, 1, 1, 1}};
    for (const Row& r : rows) {
        EXPECT_EQ(imagesPerPageFromIndex(r.index), r.images) << r.index;
        EXPECT_EQ(GetGridColumns(r.index), r.columns) << r.index;
        EXPECT_EQ(GetGridRows(r.index), r.rows) << r.index;
        EXPECT_EQ(gridForImageCount(r.images), (GridShape{r.columns, r.rows})) << r.index;
    }
}

TEST(PlacementGrid, EightOrdersOnTwoByTwo)
{
    // Columns from the left, rows from the bottom: TL (0,1) TR (1,1) BL (0,0) BR (1,0).
    const GridCell tl{0, 1}, tr{1, 1}, bl{0, 0}, br{1, 0};
    const std::vector<std::vector<GridCell>> expected{
        {tl, tr, bl, br},  // across from top left
        {tr, tl, br, bl},  // across from top right
        {bl, br, tl, tr},  // across from bottom left
        {br, bl, tr, tl},  // across from bottom right
        {bl, tl, br, tr},  // up from left
        {br, tr, bl, tl},  // up from right
        {tl, bl, tr, br},  // down from left
        {tr, br, tl, bl},  // down from right
    };
    // Every order from 0 to kFillOrderCount-1 is checked against the table. The 2 x 2 grid lets
    // the eight orders differ in every position.
    for (int order = 0; order < kFillOrderCount; ++order)
        EXPECT_EQ(cellsOf(4, order), expected[static_cast<std::size_t>(order)]) << "order " << order;
    // An unknown order is read as order 0.
    EXPECT_EQ(cellsOf(4, 99), expected[0]);
}

TEST(PlacementGrid, FiveAndSevenImageCellSets)
{
    const GridCell tl{0, 2}, tc{1, 2}, tr{2, 2}, c{1, 1}, bl{0, 0}, bc{1, 0}, br{2, 0};
    // With 5 images the 3 x 3 grid uses the four corners and the centre. With 7 it uses the whole
    // top row, the centre and the whole bottom row. So an order skips unused cells: across from
    // top left with 5 images goes tl, tr, c, bl, br.
    EXPECT_EQ(cellsOf(5, kAcrossFromTopLeft), (std::vector<GridCell>{tl, tr, c, bl, br}));
    EXPECT_EQ(cellsOf(5, kUpFromLeft), (std::vector<GridCell>{bl, tl, c, br, tr}));
    EXPECT_EQ(cellsOf(7, kAcrossFromTopLeft), (std::vector<GridCell>{tl, tc, tr, c, bl, bc, br}));
    EXPECT_EQ(cellsOf(7, kUpFromLeft), (std::vector<GridCell>{bl, tl, bc, c, tc, br, tr}));
    // Every order uses exactly the corner/centre and row/centre sets.
    for (int order = 0; order < kFillOrderCount; ++order) {
        for (const GridCell& cell : cellsOf(5, order))
            EXPECT_TRUE(isCellUsed(5, cell));
        for (const GridCell& cell : cellsOf(7, order))
            EXPECT_TRUE(isCellUsed(7, cell));
    }
    // These cells are unused: the bottom centre with 5 images, the middle left with 7, and a third
    // column that a 2 x 2 grid does not have.
    EXPECT_FALSE(isCellUsed(5, {1, 0}));
    EXPECT_FALSE(isCellUsed(7, {0, 1}));
    EXPECT_FALSE(isCellUsed(4, {2, 0}));
}

TEST(PlacementCells, A4FourPerSheetCellSizeAndCorners)
{
    // The cell size uses the exact gaps: (595 - 11.9) / 2 = 291.55 wide and (842 - 16.84) / 2 =
    // 412.58 high. The origins use whole-point gaps of 11 and 16. The top row therefore starts at
    // 412.58 + 16 = 428.58, and the right column at 291.55 + 11 = 302.55.
    const PDFJobSettings job = a4Job(1, 3, kAcrossFromTopLeft);
    EXPECT_NEAR(job.CellWidth, 291.55, 1e-3);
    EXPECT_NEAR(job.CellHeight, 412.58, 1e-3);
    const Point expected[] = {{0, 428.58f}, {302.55f, 428.58f}, {0, 0}, {302.55f, 0}};
    for (int k = 0; k < 4; ++k) {
        const Point p = GetCellOrigin(job, k);
        EXPECT_NEAR(p.x, expected[k].x, 1e-3) << k;
        EXPECT_NEAR(p.y, expected[k].y, 1e-3) << k;
    }
}

TEST(PlacementCells, MarginsAndGapsInEveryCount)
{
    PDFJobSettings job = a4Job(1, 10, kAcrossFromBottomLeft);  // 16 images, 4 x 4
    job.MarginLeft = 20;
    job.MarginBottom = 30;
    // The four margins take 25 points from the width and 40 from the height. The three gaps
    // between four cells are 11.9 points across and 16.84 points up.
    const PageSize cell = ComputeCellSize(595, 842, {10, 20, 5, 30}, {4, 4});
    EXPECT_NEAR(cell.width, (595 - 25 - 3 * 11.9) / 4, 1e-3);
    EXPECT_NEAR(cell.height, (842 - 40 - 3 * 16.84) / 4, 1e-3);
    job.CellWidth = cell.width;
    job.CellHeight = cell.height;
    // Across from bottom left: image 5 is column 1 of row 1; gaps are 11 and 16.
    const Point p = GetCellOrigin(job, 5);
    EXPECT_NEAR(p.x, 20 + (cell.width + 11), 1e-3);
    EXPECT_NEAR(p.y, 30 + (cell.height + 16), 1e-3);
    // The per-axis helpers take the start margin, the image count and the position, and must agree
    // with GetCellOrigin.
    EXPECT_FLOAT_EQ(GetCellOriginX(20, 16, 5, job), p.x);
    EXPECT_FLOAT_EQ(GetCellOriginY(30, 16, 5, job), p.y);
}

TEST(PlacementCells, TwoPerSheetUpperCellUsesWholePointOffset)
{
    const PDFJobSettings job = a4Job(1, 1, kAcrossFromTopLeft);
    EXPECT_NEAR(job.CellHeight, 412.58, 1e-3);
    // With two cells in a column, the upper origin truncates the whole sum of cell height and
    // exact gap, giving 429. The four-per-sheet case instead adds a truncated gap and gets 428.58.
    EXPECT_FLOAT_EQ(GetCellOrigin(job, 0).y, 429.0f);  // trunc(412.58 + 16.84)
    EXPECT_FLOAT_EQ(GetCellOrigin(job, 1).y, 0.0f);
}

TEST(PlacementCells, OneToOneModeAlwaysUsesStartPoint)
{
    // In build mode 0 the cell is the whole page width, and every position starts at the margin
    // point (12, 7).
    PDFJobSettings job = a4Job(0, 3, kAcrossFromTopLeft);
    job.MarginLeft = 12;
    job.MarginBottom = 7;
    EXPECT_FLOAT_EQ(job.CellWidth, 595.0f);
    for (int k = 0; k < 4; ++k) {
        const Point p = GetCellOrigin(job, k);
        EXPECT_FLOAT_EQ(p.x, 12.0f);
        EXPECT_FLOAT_EQ(p.y, 7.0f);
    }
    // A position outside the used cells gives the start point as well.
    job.BuildMode = 1;
    // After switching to build mode 1 with 4 images, position 4 is past the used cells and falls
    // back to the same start point.
    EXPECT_FLOAT_EQ(GetCellOrigin(job, 4).x, 12.0f);
}

TEST(PlacementWatermark, CellFromPositions)
{
    // For the in-range pairs shown, the result equals first + 3 x second: (2, 0) gives 2 and (1,
    // 1) gives 4. Both out-of-range pairs shown give 8, the same cell as (2, 2).
    EXPECT_EQ(GetWatermarkCell(2, 2), 8);
    EXPECT_EQ(GetWatermarkCell(0, 0), 0);
    EXPECT_EQ(GetWatermarkCell(1, 1), 4);
    EXPECT_EQ(GetWatermarkCell(2, 0), 2);
    EXPECT_EQ(GetWatermarkCell(3, 0), 8);
    EXPECT_EQ(GetWatermarkCell(0, -1), 8);
}

TEST(PlacementWatermark, CentreCellOriginsAtEachAngle)
{
    PDFJobSettings job = a4Job(1, 0, 0);
    // Cell 4 is the centre, by the mapping tested above. ComputeWatermarkCellSize writes the
    // watermark cell size into the job, which the origins below depend on.
    job.WatermarkCell = 4;
    ComputeWatermarkCellSize(job);
    EXPECT_NEAR(job.WatermarkCellWidth, 182.47, 0.005);
    EXPECT_NEAR(job.WatermarkCellHeight, 213.31, 0.005);

    struct Row {
        int angle;
        bool image;
        float x, y;
    };
    // A turn of 360 degrees gives the same origin as 0. An image watermark at 0 degrees shares its
    // x with the text watermark and differs only in y.
    const Row rows[] = {{0, false, 205.37f, 409.49f},  {90, false, 296.67f, 318.26f},
                        {180, false, 387.83f, 409.49f}, {0, true, 205.37f, 313.51f},
                        {360, false, 205.37f, 409.49f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.image ? "image" : "text") << " watermark at " << r.angle << " degrees");
        const Point p = ComputeWatermarkOrigin(r.angle, r.image, job);
        EXPECT_NEAR(p.x, r.x, 0.01) << r.angle;
        EXPECT_NEAR(p.y, r.y, 0.01) << r.angle;
        // ComputeWatermarkOrigin both returns the origin and stores it in the text or image
        // watermark fields, chosen by the image flag.
        EXPECT_FLOAT_EQ(r.image ? job.ImageWatermarkX : job.TextWatermarkX, p.x);
        EXPECT_FLOAT_EQ(r.image ? job.ImageWatermarkY : job.TextWatermarkY, p.y);
    }
    // The job's own cell and order are left alone.
    EXPECT_NEAR(job.CellWidth, 595, 1e-3);
    EXPECT_EQ(job.ImagesOrderIndex, 0);
}

TEST(PlacementWatermark, StoredCellOutsideGridIsBottomRight)
{
    PDFJobSettings job = a4Job(1, 0, 0);
    job.WatermarkCell = 8;
    const Point bottomRight = ComputeWatermarkOrigin(0, true, job);
    // A stored cell far outside the grid gives the same origin as cell 8, the bottom right.
    job.WatermarkCell = 4711;
    const Point outside = ComputeWatermarkOrigin(0, true, job);
    EXPECT_FLOAT_EQ(outside.x, bottomRight.x);
    EXPECT_FLOAT_EQ(outside.y, bottomRight.y);
}
