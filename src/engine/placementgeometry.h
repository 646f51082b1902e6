#pragma once
// Where things go on a destination page: unit conversions, the standard page
// sizes, the grid of image cells when several images share a page, the size
// of one cell, the lower-left corner of the cell that receives the k-th image
// of a page in each of the eight filling orders, and the 3 x 3 grid of the
// watermark with the origin of a turned watermark.
//
// Everything is in PDF points with the origin at the lower-left corner of the
// page. Arithmetic is done in double precision; every result that is stored in
// the job record or handed on is a 32-bit float. Every lookup by an index that
// may come from a settings file is bounds-checked: an index the tables do not
// know gives the last entry of the table (or, where noted, the first).
#include <optional>

namespace tamvero::engine {

struct PDFJobSettings;

// ---- Units ------------------------------------------------------------------

inline constexpr double kPointsPerMillimetre = 2.8346457;
inline constexpr double kPointsPerInch = 72.0;
// Degrees to radians as the placement arithmetic has always done it:
// 3.14 / 180, not pi / 180. Kept so that turned watermarks land where users
// have seen them land.
inline constexpr double kAngleFactor = 0.017444445;

// The Page Options page's unit list.
enum PageSizeUnit : int { kUnitMillimetres = 0, kUnitPoints = 1, kUnitInches = 2 };

// Points per unit of the unit index: 0 millimetres, 1 points, 2 (or any other
// index) inches.
double unitFactor(int unitIndex);
// A length of the Page Options page in points, as a record field.
float toPoints(double length, int unitIndex);

// ---- Standard page sizes ------------------------------------------------------

struct PageSize {
    float width = 0;
    float height = 0;
    friend bool operator==(const PageSize&, const PageSize&) = default;
};

inline constexpr int kStandardSizeAuto = 0;
inline constexpr int kStandardSizeCount = 17;  // indexes 0 (Auto Size) .. 16 (Envelope #10)

// Width and height in points of a standard size index. 0 "Auto Size" gives the
// A4 size a page starts with; any index outside 0..16 gives Envelope #10.
PageSize standardPageSize(int index);

// ---- Pages-per-sheet grid -------------------------------------------------------

struct GridShape {
    int columns = 1;
    int rows = 1;
    friend bool operator==(const GridShape&, const GridShape&) = default;
};

// Images per page of the images-per-page index: 0-9 give index + 1, 10 gives
// 16, anything greater 32; a negative index gives 1.
int imagesPerPageFromIndex(int index);
// The grid of the images-per-page index (0 -> 1 x 1 ... 11 and above -> 4 x 8;
// negative -> 1 x 1).
GridShape gridForIndex(int imagesPerPageIndex);
// The grid of an image count (1, 2, ..., 10, 16, 32); any other count 1 x 1.
GridShape gridForImageCount(int imagesPerPage);
int GetGridColumns(int imagesPerPageIndex);
int GetGridRows(int imagesPerPageIndex);

// The eight filling orders (the Page Options page's "Orders" list).
enum FillOrder : int {
    kAcrossFromTopLeft = 0,
    kAcrossFromTopRight = 1,
    kAcrossFromBottomLeft = 2,
    kAcrossFromBottomRight = 3,
    kUpFromLeft = 4,
    kUpFromRight = 5,
    kDownFromLeft = 6,
    kDownFromRight = 7,
};
inline constexpr int kFillOrderCount = 8;

// A cell of the grid: columns from 0 at the left, rows from 0 at the bottom.
struct GridCell {
    int column = 0;
    int row = 0;
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

// Whether the cell is used when `imagesPerPage` images share the page: all
// cells, except for 5 (corners and centre) and 7 (top row, centre, bottom row).
bool isCellUsed(int imagesPerPage, GridCell cell);
// The k-th used cell (k from 0) of the traversal `order` for `imagesPerPage`
// images per page; nothing for k outside the used cells. An order outside
// 0..7 is read as order 0.
std::optional<GridCell> cellForImage(int imagesPerPage, int order, int k);

// Margins in points.
struct Margins {
    double top = 0, left = 0, right = 0, bottom = 0;
};

// One cell of the grid on a page of width x height less the margins, with
// gaps of 2 % of the page width and height between cells:
//   cell width  = (W - (L + R) - (C - 1) x 0.02 W) / C
//   cell height = (H - (T + B) - (R - 1) x 0.02 H) / R
PageSize ComputeCellSize(double width, double height, const Margins& margins, GridShape grid);

// The corner of the k-th used cell for n images per page, from the start point,
// with cell size (cellWidth, cellHeight) and the job's page size (whose 2 %,
// cut to a whole point, is the gap). For n = 2 the upper cell is offset by the
// whole points of (cellHeight + 0.02 x pageHeight). For n = 1, and for a k
// outside the used cells, the corner is the start point.
struct Point {
    float x = 0;
    float y = 0;
};
struct CellGeometry {
    double cellWidth = 0, cellHeight = 0;
    double pageWidth = 0, pageHeight = 0;
    int order = 0;
};
Point cellOrigin(double startX, double startY, int imagesPerPage, int k, const CellGeometry& geometry);

// The same on the job record: cell size, page size and order of the job.
float GetCellOriginX(double startX, int imagesPerPage, int k, const PDFJobSettings& job);
float GetCellOriginY(double startY, int imagesPerPage, int k, const PDFJobSettings& job);
// The corner for the current image of a page: with BuildMode 1 the
// imageCount-th cell for ImagesPerPage images, otherwise the start point;
// start point (MarginLeft, MarginBottom).
Point GetCellOrigin(const PDFJobSettings& job, int imageCount);

// The page size is fixed when PageSizeOption or StandardSizeIndex is not 0;
// images share a page only in build mode 1 on a fixed page size.
bool isPageSizeFixed(const PDFJobSettings& job);
bool arePagesShared(const PDFJobSettings& job);

// ---- Watermark ----------------------------------------------------------------

// The watermark's cell (0 top left .. 8 bottom right) of its horizontal and
// vertical positions (each 0..2); any other combination gives 8.
int GetWatermarkCell(int horizontalPosition, int verticalPosition);

// WatermarkCellWidth and WatermarkCellHeight from the current page size
// (CurrentPageWidth, CurrentPageHeight) with widened margins and a 3 x 3 grid.
void ComputeWatermarkCellSize(PDFJobSettings& job);

// The origin of a watermark turned by `angleDegrees` (counter-clockwise) in
// cell WatermarkCell, so that the middle of its box stays in place. Writes
// TextWatermarkX/Y (isImage false) or ImageWatermarkX/Y (isImage true) and
// the watermark cell size; returns the origin written.
Point ComputeWatermarkOrigin(int angleDegrees, bool isImage, PDFJobSettings& job);
// The placement of the watermark type in force (0 text, any other image).
void ComputeWatermarkPlacement(PDFJobSettings& job);

}  // namespace tamvero::engine
