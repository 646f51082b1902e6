/*
 * Checks, loads and saves the PDF page options: the page size, the margins, the cropping, and how
 * many images share one sheet and in what order. The page size is a standard size, or a custom
 * width and height in millimeters, points or inches. The standard size table holds lengths in
 * points, and small helpers convert between the units for comparisons. OnApply runs
 * validationProblem on the working values, which returns the first problem text or an empty one.
 */
#include "settings/pdfsettingspageoptionspropertypage.h"

#include "platform/messagebox.h"
#include "platform/textconvert.h"
#include "settings/storedindex.h"

namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;
using PageOptionsPage = CPDFSettingsPageOptionsPropertyPage;

constexpr auto kSizeOption = u"PageSizeOptions";
constexpr auto kStandardIndex = u"PageSizeStandard_ComboIndex";
constexpr auto kCustomWidth = u"PageSizeCustomWidth";
constexpr auto kCustomHeight = u"PageSizeCustomHeight";
constexpr auto kUnitIndex = u"PageSizeUnits_ComboIndex";
constexpr auto kCropMode = u"PageCropMode";
constexpr auto kCropTop = u"PageCropBoxTop";
constexpr auto kCropLeft = u"PageCropBoxLeft";
constexpr auto kCropBottom = u"PageCropBoxBottom";
constexpr auto kCropRight = u"PageCropBoxRight";
constexpr auto kMarginTop = u"PageSizeMarginTop";
constexpr auto kMarginLeft = u"PageSizeMarginLeft";
constexpr auto kMarginBottom = u"PageSizeMarginBottom";
constexpr auto kMarginRight = u"PageSizeMarginRight";
constexpr auto kImagesIndex = u"ImagesPerPageImages_ComboIndex";
constexpr auto kOrderIndex = u"ImagesPerPageOrders_ComboIndex";

// Multiply by these to convert. The pairs are near reciprocals: 0.35277778 is 25.4 / 72, and
// 2.8346457 is 72 / 25.4.
constexpr float kPointsToMillimeters = 0.35277778f;
constexpr float kInchesToMillimeters = 25.4001f;
constexpr float kMillimetersToPoints = 2.8346457f;
constexpr float kInchesToPoints = 72.0f;
constexpr float kMillimetersToInches = 0.03937008f;
constexpr float kPointsToInches = 0.013888889f;

// Columns and rows of the pages-per-sheet grid for n images.
struct Grid {
    int columns;
    int rows;
};

// Example: 4 images give 2 columns by 2 rows. The counts 5 and 7 use the 3 by 3 grid. Any count
// not listed, which for the combo means 32, gets 4 by 8.
Grid gridFor(int images)
{
    switch (images) {
    case 1: return {1, 1};
    case 2: return {1, 2};
    case 3: return {1, 3};
    case 4: return {2, 2};
    case 5: return {3, 3};
    case 6: return {2, 3};
    case 7: return {3, 3};
    case 8: return {2, 4};
    case 9: return {3, 3};
    case 10: return {2, 5};
    case 16: return {4, 4};
    default: return {4, 8};
    }
}

// A standard size in the unit, as the preview and the margin check see it.
double standardLengthInUnit(int points, int unitIndex)
{
    // Example: A4's width of 595 points is about 209.9 mm or 8.264 inches. Points are returned
    // unchanged.
    if (unitIndex == PageOptionsPage::Millimeters)
        return double(float(points) * kPointsToMillimeters);
    if (unitIndex == PageOptionsPage::Inches)
        return double(points) / 72.0;
    return double(points);
}

// Converts in float, while customToPoints uses a double factor. Example: a 10 mm margin is about
// 28.35 points.
float marginToPoints(float value, int unitIndex)
{
    if (unitIndex == PageOptionsPage::Millimeters)
        return value * kMillimetersToPoints;
    if (unitIndex == PageOptionsPage::Inches)
        return value * kInchesToPoints;
    return value;
}

double customToPoints(float value, int unitIndex)
{
    if (unitIndex == PageOptionsPage::Millimeters)
        return double(value) * 2.834645669291339;
    if (unitIndex == PageOptionsPage::Inches)
        return double(value) * 72.0;
    return double(value);
}

// Two opposite lengths (margins or crop sizes) against a page length.
bool pairFits(float first, float second, double pageLength)
{
    // Both lengths must be non-negative and together strictly shorter than the page. Example:
    // margins of 4 and 4.5 inches on an 8.5 inch page are refused, because 8.5 is not less than
    // 8.5.
    return first >= 0 && second >= 0 && double(first) + double(second) < pageLength;
}

// Returns the message for a length outside the unit's bounds, or an empty text when it fits. Any
// unit other than millimeters and points is checked against the inch bounds.
QString pageSizeRangeProblem(float length, int unitIndex)
{
    if (unitIndex == PageOptionsPage::Millimeters) {
        if (length < 2.0f || length > 5080.0f)
            return u"Page size must between 2mm and 5080mm"_s;
    } else if (unitIndex == PageOptionsPage::Points) {
        if (length < 5.7f || length > 14400.0f)
            return u"Page size must between 5.7 points and 14400.0 points"_s;
    } else if (length < 0.079f || length > 200.0f) {
        return u"Page size must between 0.079 inches and 200 inches"_s;
    }
    return {};
}

}  // namespace

CPDFSettingsPageOptionsPropertyPage::CPDFSettingsPageOptionsPropertyPage(
    platform::ProfileStore& store)
    : ValuesPage(u"Page Options"_s, u"PDF Page Options"_s, store)
{
}

const std::array<PageOptionsPage::StandardPageSize, PageOptionsPage::kStandardSizeCount>& PageOptionsPage::standardSizes()
{
    // Widths and heights are in points, and the Auto Size row has zero sizes. Some rows list a
    // width larger than the height. The first text fills the combo and the second names the size
    // in the preview.
    static const std::array<StandardPageSize, kStandardSizeCount> sizes{{
        {u"Auto Size", u"", 0, 0},
        {u"A0", u"A0", 2380, 3368},
        {u"A1", u"A1", 1684, 2380},
        {u"A2", u"A2", 1190, 1684},
        {u"A3", u"A3", 842, 1190},
        {u"A4", u"A4", 595, 842},
        {u"A5", u"A5", 421, 595},
        {u"A6", u"A6", 297, 421},
        {u"B5", u"B5", 501, 709},
        {u"Letter", u"Letter", 612, 792},
        {u"US Legal", u"US Legal", 612, 1008},
        {u"Ledger", u"Ledger", 1224, 792},
        {u"11''x17''", u"11\"x17\"", 792, 1224},
        {u"Folio", u"Folio", 611, 934},
        {u"Excutive", u"Executive", 521, 755},
        {u"Envelope #9", u"Envelope #9", 637, 278},
        {u"Envelope #10", u"Envelope #10", 683, 296},
    }};
    return sizes;
}

const PageOptionsPage::StandardPageSize& PageOptionsPage::standardSize(int index)
{
    // Any index outside 0 to 15 selects the last row, Envelope #10, so a negative or too large
    // index still yields a real size.
    return standardSizes()[index >= 0 && index <= 15 ? std::size_t(index) : 16u];
}

QStringList PageOptionsPage::standardSizeComboTexts()
{
    QStringList texts;
    // One text per table row, in table order, so a combo index is also a table index.
    for (const StandardPageSize& size : standardSizes())
        texts.append(QString::fromUtf16(size.comboText));
    return texts;
}

QStringList PageOptionsPage::unitComboTexts()
{
    return {u"Millimeters"_s, u"Points"_s, u"Inches"_s};
}

QStringList PageOptionsPage::imagesPerSheetComboTexts()
{
    // Twelve entries: 1 to 10 pages, then 16 and 32. imagesPerSheet maps the index back to a
    // count.
    QStringList texts{u"1 page"_s};
    for (int n = 2; n <= 10; ++n)
        texts.append(QString::number(n) + u" pages"_s);
    texts.append(u"16 pages"_s);
    texts.append(u"32 pages"_s);
    return texts;
}

QStringList PageOptionsPage::orderComboTexts()
{
    return {u"Across from top left"_s, u"Across from top right"_s,
            u"Across from bottom left"_s, u"Across from bottom right"_s,
            u"Up from left"_s, u"Up from right"_s, u"Down from left"_s, u"Down from right"_s};
}

int PageOptionsPage::imagesPerSheet(int imagesIndex)
{
    if (imagesIndex >= 0 && imagesIndex <= 9)
        return imagesIndex + 1;
    // Index 10 is 16 images. Every other index outside 0 to 9, including a negative one, counts as
    // 32.
    return imagesIndex == 10 ? 16 : 32;
}

QString PageOptionsPage::previewText(bool standard, int standardIndex, int unitIndex, double width,
                          double height)
{
    QString name = u"Custom Size"_s;
    if (standard) {
        // For a standard size, the width and height passed in are ignored and the table size is
        // converted to the unit. Example: Letter in inches is 8.5 by 11, shown with 3 decimals;
        // millimeters and points use 1.
        if (standardIndex == kAutoSizeIndex)
            return u"Adjust to image size automatically"_s;
        const StandardPageSize& size = standardSize(standardIndex);
        name = QString::fromUtf16(size.previewName);
        width = standardLengthInUnit(size.width, unitIndex);
        height = standardLengthInUnit(size.height, unitIndex);
    }
    const int decimals = unitIndex == Inches ? 3 : 1;
    return name + u": "_s + platform::formatFixedText(width, decimals) + u" x "_s
           + platform::formatFixedText(height, decimals);
}

float PageOptionsPage::conversionFactor(int from, int to)
{
    // The factor is chosen by the target unit, then by the source unit. Any target other than
    // millimeters and points is treated as inches; for example, millimeters to inches gives
    // 0.03937008.
    if (from == to)
        return 1.0f;
    if (to == Millimeters)
        return from == Points ? kPointsToMillimeters : kInchesToMillimeters;
    if (to == Points)
        return from == Millimeters ? kMillimetersToPoints : kInchesToPoints;
    return from == Millimeters ? kMillimetersToInches : kPointsToInches;
}

QString PageOptionsPage::unitFieldText(double value, int unitIndex)
{
    return platform::formatFixedText(value, unitIndex == Inches ? 3 : 1);
}

QString PageOptionsPage::fieldText(float value)
{
    // Keeps up to six significant digits: 12345.678 becomes 12345.7 and 2.5 stays 2.5.
    return QString::number(double(value), 'g', 6);
}

double PageOptionsPage::stepLength(double value, int delta, bool strictlyPositive)
{
    // A negative delta adds one. Any other delta subtracts one only when the result stays above
    // zero (strict) or at least zero; otherwise the value is returned unchanged. Example: 1.0
    // stays 1.0 when strict and becomes 0.0 otherwise.
    if (delta < 0)
        return value + 1.0;
    const double lower = value - 1.0;
    const bool allowed = strictlyPositive ? lower > 0.0 : lower >= 0.0;
    return allowed ? lower : value;
}

bool PageOptionsPage::CheckPageFitsImagesPerSheet(bool standard, int unitIndex, int standardIndex,
                                       int imagesIndex, float customWidth, float customHeight,
                                       float marginTop, float marginLeft, float marginBottom,
                                       float marginRight)
{
    // An automatic page size has no length to test and always passes.
    if (standard && standardIndex == kAutoSizeIndex)
        return true;
    const int images = imagesPerSheet(imagesIndex);
    const double top = marginToPoints(marginTop, unitIndex);
    const double left = marginToPoints(marginLeft, unitIndex);
    const double bottom = marginToPoints(marginBottom, unitIndex);
    const double right = marginToPoints(marginRight, unitIndex);
    double pageWidth = 0;
    double pageHeight = 0;
    // A standard size comes from the table in points, and the custom width and height are ignored.
    // A custom size is converted from the unit to points.
    if (standard) {
        pageWidth = standardSize(standardIndex).width;
        pageHeight = standardSize(standardIndex).height;
    } else {
        pageWidth = customToPoints(customWidth, unitIndex);
        pageHeight = customToPoints(customHeight, unitIndex);
    }
    const Grid grid = gridFor(images);
    // Each gap between neighbouring cells takes 2% of the page length, and a cell must be at least
    // 5.6 points each way. Example: a 1 by 1 inch custom page (72 points) holding 32 images in a 4
    // by 8 grid, with no margins, gives cells of 16.92 by 7.74 and passes. Adding 0.25 inch top
    // and bottom margins gives a cell height of (72 - 36 - 10.08) / 8 = 3.24, and the check fails.
    const auto cellWidth = float((pageWidth - (left + right) - (grid.columns - 1) * (pageWidth * 0.02))
                                 / grid.columns);
    const auto cellHeight = float((pageHeight - (top + bottom) - (grid.rows - 1) * (pageHeight * 0.02))
                                  / grid.rows);
    return !(double(cellWidth) < 5.6 || double(cellHeight) < 5.6);
}

QString PageOptionsPage::validationProblem(const WorkingValues& v)
{
    // The custom width and height are range-checked even when a standard size is chosen. This
    // happens before the unit check, so an invalid unit index meets the inch bounds first.
    for (float length : {v.customWidth, v.customHeight})
        if (QString problem = pageSizeRangeProblem(length, v.unitIndex); !problem.isEmpty())
            return problem;
    if (v.unitIndex < 0 || v.unitIndex > 2)
        return u"Page size unit is invalid"_s;

    const bool standard = v.sizeOption == StandardSize;
    // Margins and crop sizes are compared with the page length in the chosen unit, whatever
    // cropMode holds. The first failing pair decides the message.
    if (!isAutoSize(standard, v.standardIndex)) {
        double width = v.customWidth;
        double height = v.customHeight;
        if (standard) {
            width = standardLengthInUnit(standardSize(v.standardIndex).width, v.unitIndex);
            height = standardLengthInUnit(standardSize(v.standardIndex).height, v.unitIndex);
        }
        if (!pairFits(v.marginLeft, v.marginRight, width))
            return u"Left or right page margin is invalid, please enter again!"_s;
        if (!pairFits(v.marginTop, v.marginBottom, height))
            return u"Top or bottom page margin is invalid, please enter again!"_s;
        if (!pairFits(v.cropLeft, v.cropRight, width))
            return u"Left or right page cropping size is invalid, please enter again!"_s;
        if (!pairFits(v.cropTop, v.cropBottom, height))
            return u"Top or bottom page cropping size is invalid, please enter again!"_s;
    }
    if (!CheckPageFitsImagesPerSheet(standard, v.unitIndex, v.standardIndex, v.imagesIndex,
                                     v.customWidth, v.customHeight, v.marginTop, v.marginLeft,
                                     v.marginBottom, v.marginRight))
        return u"Current page size and page margin settings is not suitable\nfor your \"Images per "
               u"Page\" setting, you can:\n(1) Increase current page size, or decrease page "
               u"margins.\n(2) Decrease quantities of image you want to place on one PDF page."_s;
    return {};
}

bool PageOptionsPage::OnApply()
{
    // The text is empty when every check passes, and commitUnless receives it either way.
    return commitUnless(validationProblem(m_working));
}

void PageOptionsPage::readValues(const PageProfile& profile)
{
    WorkingValues v;
    v.sizeOption = readStoredIndex(profile, kSizeOption, StandardSize, 2);
    // The default index 9 is Letter in the table. The unit defaults to inches and the custom size
    // to 2 by 2, which lies inside the inch bounds.
    v.standardIndex = readStoredIndex(profile, kStandardIndex, 9, kStandardSizeCount);
    v.customWidth = profile.readDecimal(kCustomWidth, 2.0f);
    v.customHeight = profile.readDecimal(kCustomHeight, 2.0f);
    v.unitIndex = readStoredIndex(profile, kUnitIndex, Inches, 3);
    v.marginTop = profile.readDecimal(kMarginTop);
    v.marginLeft = profile.readDecimal(kMarginLeft);
    v.marginBottom = profile.readDecimal(kMarginBottom);
    v.marginRight = profile.readDecimal(kMarginRight);
    v.cropMode = profile.readInt(kCropMode, 0);
    v.cropTop = profile.readDecimal(kCropTop);
    v.cropLeft = profile.readDecimal(kCropLeft);
    v.cropBottom = profile.readDecimal(kCropBottom);
    v.cropRight = profile.readDecimal(kCropRight);
    v.imagesIndex = readStoredIndex(profile, kImagesIndex, 0, kImagesPerSheetRows);
    v.orderIndex = readStoredIndex(profile, kOrderIndex, 0, kOrderRows);
    takeReadValues(v);
}

void PageOptionsPage::writeValues(PageProfile& profile) const
{
    // Only the committed values are stored, so edits not yet applied are not saved.
    const WorkingValues& v = m_committed;
    profile.writeInt(kSizeOption, v.sizeOption);
    profile.writeInt(kStandardIndex, v.standardIndex);
    profile.writeDecimal(kCustomWidth, v.customWidth);
    profile.writeDecimal(kCustomHeight, v.customHeight);
    profile.writeInt(kUnitIndex, v.unitIndex);
    profile.writeInt(kCropMode, v.cropMode);
    profile.writeDecimal(kCropTop, v.cropTop);
    profile.writeDecimal(kCropLeft, v.cropLeft);
    profile.writeDecimal(kCropBottom, v.cropBottom);
    profile.writeDecimal(kCropRight, v.cropRight);
    profile.writeDecimal(kMarginTop, v.marginTop);
    profile.writeDecimal(kMarginLeft, v.marginLeft);
    profile.writeDecimal(kMarginBottom, v.marginBottom);
    profile.writeDecimal(kMarginRight, v.marginRight);
    profile.writeInt(kImagesIndex, v.imagesIndex);
    profile.writeInt(kOrderIndex, v.orderIndex);
}

}  // namespace tamvero::settings
