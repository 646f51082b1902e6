/*
 * Converts Page Options settings into positions in points. Table lookups map an index or an image
 * count to a page size or a grid. traversal lists the grid cells in a filling order, cellForImage
 * skips the cells isCellUsed leaves empty, and cellOrigin moves the start point by whole cells
 * plus truncated gaps. The job wrappers feed cellOrigin from the PDFJobSettings record. The
 * watermark functions reuse the same steps on a fixed 3 x 3 grid and write their results back into
 * the record.
 */
#include "engine/placementgeometry.h"

#include "engine/pdfjobsettings.h"

#include <array>
#include <cmath>
#include <vector>

namespace tamvero::engine {

namespace {

// Gap between cells, as a share of the page width or height.
constexpr double kCellGap = 0.02;

constexpr std::array<PageSize, kStandardSizeCount> kStandardSizes{{
    {595, 842},    // 0 Auto Size (the size a page starts with)
    {2380, 3368},  // 1 A0
    {1684, 2380},  // 2 A1
    {1190, 1684},  // 3 A2
    {842, 1190},   // 4 A3
    {595, 842},    // 5 A4
    {421, 595},    // 6 A5
    {297, 421},    // 7 A6
    {501, 709},    // 8 B5
    {612, 792},    // 9 Letter
    {612, 1008},   // 10 US Legal
    {1224, 792},   // 11 Ledger
    {792, 1224},   // 12 11"x17"
    {611, 934},    // 13 Folio
    {521, 755},    // 14 Executive
    {637, 278},    // 15 Envelope #9
    {683, 296},    // 16 Envelope #10
}};

// Pairs an image count with its grid. The entry's position in kGrids is the images-per-page index,
// and `images` is what gridForImageCount matches.
struct GridEntry {
    int images;
    GridShape shape;
};
// Counts 5 and 7 sit on a 3 x 3 grid whose unused cells isCellUsed leaves out. After 10 the counts
// jump to 16 and 32, so any index from 11 up clamps to 32 images.
constexpr std::array<GridEntry, 12> kGrids{{
    {1, {1, 1}},
    {2, {1, 2}},
    {3, {1, 3}},
    {4, {2, 2}},
    {5, {3, 3}},
    {6, {2, 3}},
    {7, {3, 3}},
    {8, {2, 4}},
    {9, {3, 3}},
    {10, {2, 5}},
    {16, {4, 4}},
    {32, {4, 8}},
}};

// Clamps an index into kGrids: a negative index gives the first entry and a too-large one gives
// the last. For example, index 15 gives 11, the 4 x 8 entry.
int gridTableIndex(int imagesPerPageIndex)
{
    if (imagesPerPageIndex < 0)
        return 0;
    if (imagesPerPageIndex >= static_cast<int>(kGrids.size()))
        return static_cast<int>(kGrids.size()) - 1;
    return imagesPerPageIndex;
}

// All cells of the grid in the traversal of `order`.
std::vector<GridCell> traversal(GridShape grid, int order)
{
    std::vector<GridCell> cells;
    cells.reserve(static_cast<std::size_t>(grid.columns * grid.rows));
    // Rows count from the bottom, so the orders named from the top start at row rows - 1. An order
    // outside the listed cases falls to the default, across from top left. On a 2 x 2 grid that
    // order gives (0,1), (1,1), (0,0), (1,0).
    const int top = grid.rows - 1;
    const int right = grid.columns - 1;
    switch (order) {
    case kAcrossFromTopRight:
        for (int r = top; r >= 0; --r)
            for (int c = right; c >= 0; --c)
                cells.push_back({c, r});
        break;
    case kAcrossFromBottomLeft:
        for (int r = 0; r <= top; ++r)
            for (int c = 0; c <= right; ++c)
                cells.push_back({c, r});
        break;
    case kAcrossFromBottomRight:
        for (int r = 0; r <= top; ++r)
            for (int c = right; c >= 0; --c)
                cells.push_back({c, r});
        break;
    case kUpFromLeft:
        for (int c = 0; c <= right; ++c)
            for (int r = 0; r <= top; ++r)
                cells.push_back({c, r});
        break;
    case kUpFromRight:
        for (int c = right; c >= 0; --c)
            for (int r = 0; r <= top; ++r)
                cells.push_back({c, r});
        break;
    case kDownFromLeft:
        for (int c = 0; c <= right; ++c)
            for (int r = top; r >= 0; --r)
                cells.push_back({c, r});
        break;
    case kDownFromRight:
        for (int c = right; c >= 0; --c)
            for (int r = top; r >= 0; --r)
                cells.push_back({c, r});
        break;
    case kAcrossFromTopLeft:
    default:
        for (int r = top; r >= 0; --r)
            for (int c = 0; c <= right; ++c)
                cells.push_back({c, r});
        break;
    }
    return cells;
}

}  // namespace

double unitFactor(int unitIndex)
{
    switch (unitIndex) {
    case kUnitMillimetres:
        return kPointsPerMillimetre;
    case kUnitPoints:
        return 1.0;
    default:
        return kPointsPerInch;
    }
}

// For example, 10 millimetres gives 28.346457 points, narrowed to a float.
float toPoints(double length, int unitIndex)
{
    return static_cast<float>(length * unitFactor(unitIndex));
}

PageSize standardPageSize(int index)
{
    if (index < 0 || index >= kStandardSizeCount)
        return kStandardSizes.back();
    return kStandardSizes[static_cast<std::size_t>(index)];
}

int imagesPerPageFromIndex(int index)
{
    return kGrids[static_cast<std::size_t>(gridTableIndex(index))].images;
}

GridShape gridForIndex(int imagesPerPageIndex)
{
    return kGrids[static_cast<std::size_t>(gridTableIndex(imagesPerPageIndex))].shape;
}

GridShape gridForImageCount(int imagesPerPage)
{
    // Searches by count, not by index. Counts such as 11 or 12 match no entry and fall back to 1 x
    // 1.
    for (const GridEntry& entry : kGrids) {
        if (entry.images == imagesPerPage)
            return entry.shape;
    }
    return {1, 1};
}

int GetGridColumns(int imagesPerPageIndex)
{
    return gridForIndex(imagesPerPageIndex).columns;
}

int GetGridRows(int imagesPerPageIndex)
{
    return gridForIndex(imagesPerPageIndex).rows;
}

bool isCellUsed(int imagesPerPage, GridCell cell)
{
    const GridShape grid = gridForImageCount(imagesPerPage);
    if (cell.column < 0 || cell.row < 0 || cell.column >= grid.columns || cell.row >= grid.rows)
        return false;
    // Only the 3 x 3 grids reach the special cases, so column 1 and row 1 are the middle ones. For
    // 5 images a cell is used when both or neither of its coordinates is the middle one. For 7
    // images every cell off the middle row is used, plus the centre.
    const bool middleColumn = cell.column == 1;
    const bool middleRow = cell.row == 1;
    if (imagesPerPage == 5)  // the four corners and the centre
        return middleColumn == middleRow;
    if (imagesPerPage == 7)  // the top row, the centre and the bottom row
        return !middleRow || middleColumn;
    return true;
}

std::optional<GridCell> cellForImage(int imagesPerPage, int order, int k)
{
    if (k < 0)
        return std::nullopt;
    // Counts only used cells, so k numbers the images, not the grid cells. For 5 images across
    // from top left, k = 0 is (0,2), k = 1 is (2,2) and k = 2 is the centre (1,1).
    int seen = 0;
    for (const GridCell& cell : traversal(gridForImageCount(imagesPerPage), order)) {
        if (!isCellUsed(imagesPerPage, cell))
            continue;
        if (seen == k)
            return cell;
        ++seen;
    }
    return std::nullopt;
}

PageSize ComputeCellSize(double width, double height, const Margins& margins, GridShape grid)
{
    // A grid dimension of 0 or less is read as 1, which keeps the division away from zero.
    // Example: a 595 x 842 page with 36-point margins on a 2 x 2 grid gives (595 - 72 - 11.9) / 2
    // = 255.55 wide and (842 - 72 - 16.84) / 2 = 376.58 high.
    const int columns = grid.columns > 0 ? grid.columns : 1;
    const int rows = grid.rows > 0 ? grid.rows : 1;
    const double cellWidth =
        (width - (margins.left + margins.right) - (columns - 1) * kCellGap * width) / columns;
    const double cellHeight =
        (height - (margins.top + margins.bottom) - (rows - 1) * kCellGap * height) / rows;
    return {static_cast<float>(cellWidth), static_cast<float>(cellHeight)};
}

Point cellOrigin(double startX, double startY, int imagesPerPage, int k, const CellGeometry& geometry)
{
    const Point start{static_cast<float>(startX), static_cast<float>(startY)};
    if (imagesPerPage <= 1)
        return start;
    const std::optional<GridCell> cell = cellForImage(imagesPerPage, geometry.order, k);
    if (!cell)
        return start;
    // The gaps are whole points of 2 % of the job's page size.
    const double gapX = std::trunc(kCellGap * geometry.pageWidth);
    const double gapY = std::trunc(kCellGap * geometry.pageHeight);
    // With cellWidth 255.55 on a 595-point page, gapX is trunc(11.9) = 11, so column 1 starts
    // 266.55 to the right of startX.
    const double x = startX + cell->column * (geometry.cellWidth + gapX);
    double y = startY + cell->row * (geometry.cellHeight + gapY);
    // With two images the upper cell is offset by the truncated sum of cell height and untruncated
    // gap. For example, cellHeight 376.58 on an 842-point page gives trunc(393.42) = 393, not
    // 376.58 + 16 = 392.58.
    if (imagesPerPage == 2 && cell->row == 1)
        y = startY + std::trunc(geometry.cellHeight + kCellGap * geometry.pageHeight);
    return {static_cast<float>(x), static_cast<float>(y)};
}

namespace {

CellGeometry jobCellGeometry(const PDFJobSettings& job)
{
    // The field order must match CellGeometry: cell size, then page size, then the filling order.
    return {job.CellWidth, job.CellHeight, job.PageWidth, job.PageHeight, job.ImagesOrderIndex};
}

}  // namespace

float GetCellOriginX(double startX, int imagesPerPage, int k, const PDFJobSettings& job)
{
    // Only x is read from the result, so 0 stands in for the other start coordinate.
    return cellOrigin(startX, 0, imagesPerPage, k, jobCellGeometry(job)).x;
}

float GetCellOriginY(double startY, int imagesPerPage, int k, const PDFJobSettings& job)
{
    return cellOrigin(0, startY, imagesPerPage, k, jobCellGeometry(job)).y;
}

Point GetCellOrigin(const PDFJobSettings& job, int imageCount)
{
    // Outside BuildMode 1 the image count passed is 1, so cellOrigin returns the margin corner
    // whatever imageCount is.
    const bool shared = job.BuildMode == 1;
    return cellOrigin(job.MarginLeft, job.MarginBottom, shared ? job.ImagesPerPage : 1,
                      shared ? imageCount : 0, jobCellGeometry(job));
}

bool isPageSizeFixed(const PDFJobSettings& job)
{
    return job.PageSizeOption != 0 || job.StandardSizeIndex != 0;
}

bool arePagesShared(const PDFJobSettings& job)
{
    return job.BuildMode == 1 && isPageSizeFixed(job);
}

int GetWatermarkCell(int horizontalPosition, int verticalPosition)
{
    // For example, horizontal 2 and vertical 1 give 2 + 3 = 5.
    if (horizontalPosition < 0 || horizontalPosition > 2 || verticalPosition < 0 ||
        verticalPosition > 2)
        return 8;
    return horizontalPosition + 3 * verticalPosition;
}

void ComputeWatermarkCellSize(PDFJobSettings& job)
{
    const double w = job.CurrentPageWidth;
    const double h = job.CurrentPageHeight;
    // The margins grow by 10 % of the current page height at top and bottom and by 2 % of its
    // width at left and right. Example: a 595 x 842 page with zero margins gives cells (595 - 23.8
    // - 23.8) / 3 = 182.47 wide and (842 - 168.4 - 33.68) / 3 = 213.31 high.
    const Margins widened{job.MarginTop + 0.1 * h, job.MarginLeft + kCellGap * w,
                          job.MarginRight + kCellGap * w, job.MarginBottom + 0.1 * h};
    const PageSize cell = ComputeCellSize(w, h, widened, {3, 3});
    job.WatermarkCellWidth = cell.width;
    job.WatermarkCellHeight = cell.height;
}

Point ComputeWatermarkOrigin(int angleDegrees, bool isImage, PDFJobSettings& job)
{
    // Runs first so that the WatermarkCellWidth and WatermarkCellHeight read below match the
    // current page size.
    ComputeWatermarkCellSize(job);
    const double w = job.CurrentPageWidth;
    const double h = job.CurrentPageHeight;

    // The watermark's 3 x 3 grid is filled across from top left, with the
    // watermark cell size but the job's page size for the gaps.
    CellGeometry geometry{job.WatermarkCellWidth, job.WatermarkCellHeight, job.PageWidth,
                          job.PageHeight, kAcrossFromTopLeft};
    // Passing 9 images uses the full 3 x 3 grid with every cell used, so the cell index is k.
    // Because rows count from the bottom, cell 0 is the top-left cell in row 2.
    const int cellIndex = job.WatermarkCell >= 0 && job.WatermarkCell <= 8 ? job.WatermarkCell : 8;
    const Point corner = cellOrigin(job.MarginLeft, job.MarginBottom, 9, cellIndex, geometry);

    // The box starts 2 % of the current width to the right of the cell corner. An image box starts
    // 10 % of the height above the corner, and a text box starts a further 0.3 plus 0.15 of the
    // cell height higher.
    const double x0 = corner.x + kCellGap * w;
    double y0;
    if (isImage) {
        y0 = corner.y + 0.1 * h;
    } else {
        y0 = static_cast<float>(corner.y + (0.1 * h + 0.3 * job.WatermarkCellHeight));
        y0 = y0 + 0.3 * 0.5 * job.WatermarkCellHeight;
    }

    // Each branch measures the angle from the nearest horizontal, so t stays within one quarter
    // turn, and any angle below 0 or from 360 up takes the last branch. At 90 degrees, t is 90 x
    // kAngleFactor and cos is near 0, so x is about x0 + halfWidth and y about y0 - halfWidth.
    const double halfWidth = job.WatermarkCellWidth / 2.0;
    const int a = angleDegrees;
    double x;
    double y;
    if (a >= 0 && a < 90) {
        const float t = static_cast<float>(a * kAngleFactor);
        x = x0 + (1 - std::cos(t)) * halfWidth;
        y = y0 - std::sin(t) * halfWidth;
    } else if (a >= 90 && a < 180) {
        const float t = static_cast<float>((180 - a) * kAngleFactor);
        x = x0 + (1 + std::cos(t)) * halfWidth;
        y = y0 - std::sin(t) * halfWidth;
    } else if (a >= 180 && a < 270) {
        const float t = static_cast<float>((a - 180) * kAngleFactor);
        x = x0 + (1 + std::cos(t)) * halfWidth;
        y = y0 + std::sin(t) * halfWidth;
    } else {
        const float t = static_cast<float>((360 - a) * kAngleFactor);
        x = x0 + (1 - std::cos(t)) * halfWidth;
        y = y0 + std::sin(t) * halfWidth;
    }

    const Point origin{static_cast<float>(x), static_cast<float>(y)};
    // Only the pair of the given kind is written; the other pair keeps its earlier values.
    if (isImage) {
        job.ImageWatermarkX = origin.x;
        job.ImageWatermarkY = origin.y;
    } else {
        job.TextWatermarkX = origin.x;
        job.TextWatermarkY = origin.y;
    }
    return origin;
}

void ComputeWatermarkPlacement(PDFJobSettings& job)
{
    if (job.Watermark.Type == 0)
        ComputeWatermarkOrigin(job.Watermark.TextRotation, false, job);
    else
        ComputeWatermarkOrigin(job.Watermark.ImageRotation, true, job);
}

}  // namespace tamvero::engine
