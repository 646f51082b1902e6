/*
 * Turns the settings pages into a job's engine values and applies them to an engine context.
 * takeBuildSettingsSnapshot copies each page's values into a plain snapshot. LoadBuildSettings
 * converts that snapshot into PDFJobSettings in a fixed order, because later steps (crop box,
 * cell, watermark placement, decorations) read fields set by earlier ones. LoadToolSettings
 * instead gives a tool job fixed values. SetDocumentOptions writes the job into a context, and
 * SetPageTransition picks a transition from a seed and the count of sources built, so a Random
 * choice repeats for the same seed and count.
 */
#include "engine/jobsettingsloader.h"

#include "engine/pagecomposition.h"
#include "engine/pagedecorations.h"
#include "engine/placementgeometry.h"
#include "pdfengine/context.h"
#include "platform/textconvert.h"
#include "settings/pdfsettings.h"

#include <array>
#include <random>

namespace tamvero::engine {

namespace {

// The transition names that stand for a real effect; entry 12 is "Random".
constexpr int kTransitionEffectCount = 12;
constexpr int kRandomTransition = 12;
// The page-mode index that openMode turns into fullscreen; SetPageTransition does anything only in
// this mode.
constexpr int kFullScreenPageMode = 3;

// Every text sent to the engine from this file goes through this conversion; passwords and paths
// use toUtf8 instead.
std::string engineText(const QString& text)
{
    return platform::toEngineText(text);
}

std::vector<std::string> engineTexts(const QStringList& texts)
{
    std::vector<std::string> result;
    // Reserving first avoids regrowth; an empty list gives an empty vector, and the order of the
    // texts is kept.
    result.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts)
        result.push_back(engineText(text));
    return result;
}

// The header's or footer's values go over as they are; the block takes their
// engine forms.
void loadDecoration(const settings::DecorationValues& from, const std::string& defaultFont,
                    settings::DecorationValues& to, DecorationBlock& block)
{
    // to receives every value as stored, so the job keeps the settings unchanged while the block
    // holds only the converted forms.
    to = from;
    block.TextSource = engineText(from.TextContent);
    block.ImagePath = platform::toUtf8(from.ImageContent);  // a path: handed over whole
    block.WebLink = engineText(from.WebLink);
    // An empty font name falls back to defaultFont, the job's DefaultFontName, which this file
    // reads but never sets.
    block.FontName = from.FontName.isEmpty() ? defaultFont : engineText(from.FontName);
    // The stored size is a 1-based list index, which GetDecorationFontSize maps to points or to
    // kAutoFontSize.
    block.FontSize = GetDecorationFontSize(from.Size);
}

}  // namespace

// The order is fixed: indexes 0 to 11 are the real effects counted by kTransitionEffectCount, and
// index 12 is Random, matching kRandomTransition.
QStringList defaultTransitionNames()
{
    return {QStringLiteral("Blinds"), QStringLiteral("Box"),     QStringLiteral("Cover"),
            QStringLiteral("Dissolve"), QStringLiteral("Fade"),  QStringLiteral("Fly"),
            QStringLiteral("Glitter"), QStringLiteral("Push"),   QStringLiteral("Replace"),
            QStringLiteral("Split"),  QStringLiteral("Uncover"), QStringLiteral("Wipe"),
            QStringLiteral("Random")};
}

// LoadBuildSettings takes only this snapshot, never the pages themselves.
BuildSettingsSnapshot takeBuildSettingsSnapshot(const settings::PDFSettings& pages)
{
    BuildSettingsSnapshot values;
    // Values are copied as stored, combo indexes and unconverted units included; every conversion
    // to points or engine text happens later in LoadBuildSettings.
    const settings::CPDFSettingsGeneralPropertyPage& general = pages.GetGeneralPage();
    values.BuildMode = general.GetBuildMode();
    values.SkipUnsupportedFile = general.GetSkipUnsupportedFiles();
    values.OpenPDFFileAutomatically = general.GetOpenPDFAfterBuilding();
    values.TurnPCOffAutomatically = general.GetTurnOffComputerWhenFinished();

    const settings::CPDFSettingsPageOptionsPropertyPage& pageOptions = pages.GetPageOptionsPage();
    values.PageSizeOptions = pageOptions.GetPageSizeOption();
    values.PageSizeStandard_ComboIndex = pageOptions.GetStandardSizeIndex();
    values.PageSizeCustomWidth = pageOptions.GetCustomWidth();
    values.PageSizeCustomHeight = pageOptions.GetCustomHeight();
    values.PageSizeUnits_ComboIndex = pageOptions.GetUnitsIndex();
    values.PageSizeMarginTop = pageOptions.GetMarginTop();
    values.PageSizeMarginLeft = pageOptions.GetMarginLeft();
    values.PageSizeMarginRight = pageOptions.GetMarginRight();
    values.PageSizeMarginBottom = pageOptions.GetMarginBottom();
    values.PageCropBoxTop = pageOptions.GetCropBoxTop();
    values.PageCropBoxLeft = pageOptions.GetCropBoxLeft();
    values.PageCropBoxRight = pageOptions.GetCropBoxRight();
    values.PageCropBoxBottom = pageOptions.GetCropBoxBottom();
    values.ImagesPerPageImages_ComboIndex = pageOptions.GetImagesPerSheetIndex();
    values.ImagesPerPageOrders_ComboIndex = pageOptions.GetImagesPerSheetOrderIndex();

    const settings::CPDFSettingsDocumentInfoPropertyPage& info = pages.GetDocumentInfoPage();
    values.Author = info.GetAuthor();
    values.Subject = info.GetSubject();
    values.Title = info.GetTitle();
    values.Keywords = info.GetKeywords();
    values.BaseLink = info.GetBaseLink();

    const settings::CPDFSettingsImageLayoutPropertyPage& layout = pages.GetImageLayoutPage();
    values.ImageRotationOptions = layout.GetRotationOption();
    values.RotationDegreeForAllImage_ComboIndex = layout.GetRotationForAllIndex();
    values.ImagePositionHorizontal_ComboIndex = layout.GetHorizontalPositionIndex();
    values.ImagePositionVertical_ComboIndex = layout.GetVerticalPositionIndex();
    values.ImageFitIntoPDFPageOptions = layout.GetFitOption();
    values.ImageFitIntoPDFPage_ScalingAuto_ComboIndex = layout.GetScalingAutoIndex();
    values.ImageFitIntoPDFPage_WithoutScaling_ComboIndex = layout.GetWithoutScalingIndex();
    values.ImageFitIntoPDFPage_ScalingFactors = layout.GetScalingFactor();
    values.ImageFitIntoPDFPage_DPISettings_ComboIndex = layout.GetResolutionIndex();
    values.ImageFitIntoPDFPage_DPISettings_Custom = layout.GetCustomResolution();

    const settings::CPDFSettingsPDFSecurityPropertyPage& security = pages.GetSecurityPage();
    values.SecurityLevel = security.GetSecurityLevel();
    values.UserPasswordEnabled = security.GetUserPasswordEnabled();
    // Passwords stay QStrings here and become UTF-8 only in LoadBuildSettings.
    values.UserPassword = security.GetUserPassword();
    values.OwnerPasswordEnabled = security.GetOwnerPasswordEnabled();
    values.OwnerPassword = security.GetOwnerPassword();
    values.DisablePrintPermission = security.GetDisablePrint();
    values.DisableModifyPermission = security.GetDisableModify();
    values.DisableCopyAndExtractPermission = security.GetDisableCopyAndExtract();
    values.DisableCommentPermission = security.GetDisableComments();
    values.DisableAssemblePermission = security.GetDisableAssemble();
    values.DisableAccessPermission = security.GetDisableAccessibility();
    values.DisableFormFieldFillingPermission = security.GetDisableFormFieldFilling();
    values.DisableHRPrintPermission = security.GetDisableHighResolutionPrint();

    const settings::CPDFSettingsPDFViewerOptionsPropertyPage& viewer = pages.GetViewerOptionsPage();
    values.HideToolBarEnabled = viewer.GetHideToolBar();
    values.HideMenuBarEnabled = viewer.GetHideMenuBar();
    values.HideWindowControlsEnabled = viewer.GetHideWindowControls();
    values.DisplayPDFFileTitleEnabled = viewer.GetDisplayDocumentTitle();
    values.PDFPageFitOptions = viewer.GetPageFitOption();
    values.OpenPDFDocumentPageMode_ComboIndex = viewer.GetPageModeIndex();
    values.OpenPDFDocumentPageLayout_ComboIndex = viewer.GetPageLayoutIndex();
    values.PDFPageTransitionEffect_ComboIndex = viewer.GetTransitionEffectIndex();
    values.PDFPageTransitionDuration_ComboIndex = viewer.GetTransitionDurationIndex();
    values.PDFPageTransitionCustomDurationSeconds = viewer.GetTransitionCustomDuration();
    // The names come from the viewer page's own list, not from defaultTransitionNames;
    // transitionNameFor uses a stored index directly as a position in this list.
    values.TransitionNames = settings::CPDFSettingsPDFViewerOptionsPropertyPage::GetTransitionEffectNames();

    values.OptimizePDFForFastWebViewEnabled = pages.GetOptimizeOptionsPage().GetFastWebViewEnabled();

    const settings::CPDFSettingsMultipageTIFFImagePropertyPage& tiff = pages.GetMultipageTIFFPage();
    values.TIFFConvertModeOptions = tiff.GetConvertModeOption();
    values.TIFFConvertRangeOptions = tiff.GetConvertRangeOption();
    values.TIFFImageConvert_PageFrom_StartPage = tiff.GetFromPage();
    values.TIFFImageConvert_PageFrom_EndPage = tiff.GetToPage();
    values.TIFFImageConvert_PageRange_ComboIndex = tiff.GetPageRangeIndex();
    values.TIFFImageConvert_PageNumber = tiff.GetPageNumbers();
    values.TIFFPageRanges = tiff.GetPageRangeTable();

    // The pages hold the groups a build takes (with the faces' stored list
    // positions, which stay with the pages).
    const settings::CPDFSettingsPDFPageHeaderFooterPropertyPage& headerFooter = pages.GetHeaderFooterPage();
    using HeaderFooterPage = settings::CPDFSettingsPDFPageHeaderFooterPropertyPage;
    values.Header = headerFooter.committed(HeaderFooterPage::Header);
    values.Footer = headerFooter.committed(HeaderFooterPage::Footer);
    values.Watermark = pages.GetWatermarksPage().committedValues();

    const settings::CPDFSettingsFontOptionsPropertyPage& fonts = pages.GetFontOptionsPage();
    values.EnableFontEmbedStatus = fonts.GetFontEmbeddingEnabled();
    values.FontEmbedIntoPDFDocMode = fonts.GetFontEmbeddingMode();
    values.EnableFontSubsettingStatus = fonts.GetFontSubsettingEnabled();
    values.SelectedFonts = fonts.GetSelectedFonts();
    return values;
}

// Index 0, negatives and anything past 19 mean automatic. Index 1 gives 5 points, index 9 gives
// kSizes[8], which is 14 points, and index 19 gives 72.
int GetDecorationFontSize(int sizeIndex)
{
    static constexpr std::array<int, 19> kSizes{5,  6,  7,  8,  9,  10, 11, 12, 14, 16,
                                                18, 20, 22, 24, 26, 28, 36, 48, 72};
    if (sizeIndex >= 1 && sizeIndex <= static_cast<int>(kSizes.size()))
        return kSizes[static_cast<std::size_t>(sizeIndex - 1)];
    return kAutoFontSize;
}

// Each option is padded with spaces so that an option appended later, such as linearize, stays a
// separate word in DocumentOptionList. Index 6 and any index outside 0 to 5, negatives included,
// give twopageright.
std::string pageLayoutOption(int pageLayoutIndex)
{
    switch (pageLayoutIndex) {
    case 0:
        return " pagelayout=default ";
    case 1:
        return " pagelayout=singlepage ";
    case 2:
        return " pagelayout=onecolumn ";
    case 3:
        return " pagelayout=twocolumnleft ";
    case 4:
        return " pagelayout=twocolumnright ";
    case 5:
        return " pagelayout=twopageleft ";
    default:
        return " pagelayout=twopageright ";
    }
}

// A nonzero option means a custom size, with both sides converted from the chosen unit; zero takes
// the standard size at the stored index.
PageSize GetPageSizeInPoints(const BuildSettingsSnapshot& values)
{
    if (values.PageSizeOptions != 0) {
        return {toPoints(values.PageSizeCustomWidth, values.PageSizeUnits_ComboIndex),
                toPoints(values.PageSizeCustomHeight, values.PageSizeUnits_ComboIndex)};
    }
    return standardPageSize(values.PageSizeStandard_ComboIndex);
}

void LoadBuildSettings(PDFJobSettings& job, const BuildSettingsSnapshot& values)
{
    // One unit index serves the custom page size, the margins and the crop values, so all of them
    // are converted from the same unit.
    const int unit = values.PageSizeUnits_ComboIndex;

    // 1-2. Page size choice and the General page.
    job.PageSizeOption = values.PageSizeOptions;
    job.StandardSizeIndex = values.PageSizeStandard_ComboIndex;
    job.BuildMode = values.BuildMode;
    job.SkipUnsupportedFile = values.SkipUnsupportedFile;
    job.OpenPDFFileAutomatically = values.OpenPDFFileAutomatically;
    job.TurnPCOffAutomatically = values.TurnPCOffAutomatically;

    // 3. Page size in points.
    const PageSize page = GetPageSizeInPoints(values);
    // The page size is set before the crop box and the cell below, which both read PageWidth and
    // PageHeight.
    job.PageWidth = page.width;
    job.PageHeight = page.height;

    // 4-6. Margins, cropping and the crop box of a fixed page size.
    job.MarginTop = toPoints(values.PageSizeMarginTop, unit);
    job.MarginLeft = toPoints(values.PageSizeMarginLeft, unit);
    job.MarginRight = toPoints(values.PageSizeMarginRight, unit);
    job.MarginBottom = toPoints(values.PageSizeMarginBottom, unit);
    job.CropTop = toPoints(values.PageCropBoxTop, unit);
    job.CropLeft = toPoints(values.PageCropBoxLeft, unit);
    job.CropRight = toPoints(values.PageCropBoxRight, unit);
    job.CropBottom = toPoints(values.PageCropBoxBottom, unit);
    // With a fixed page size the crop values become a box measured from the lower left corner:
    // width 600 and CropRight 20 give CropBoxRight 580, and height 800 and CropTop 30 give
    // CropBoxTop 770. Otherwise the crop box and current page fields keep what they held.
    if (isPageSizeFixed(job)) {
        job.CropBoxLeft = job.CropLeft;
        job.CropBoxBottom = job.CropBottom;
        job.CropBoxRight = job.PageWidth - job.CropRight;
        job.CropBoxTop = job.PageHeight - job.CropTop;
        // The page being composed has the fixed size from the start, so the
        // decorations' boxes and the watermark cell are never zero-sized.
        job.CurrentPageWidth = job.PageWidth;
        job.CurrentPageHeight = job.PageHeight;
    }

    // 7. Pages per sheet.
    job.ImagesOrderIndex = values.ImagesPerPageOrders_ComboIndex;
    // ImagesPerPage is stored in every build mode, but the grid below uses the pages-per-sheet
    // choice only when BuildMode is 1.
    job.ImagesPerPage = imagesPerPageFromIndex(values.ImagesPerPageImages_ComboIndex);

    // 8. Cell size: the pages-per-sheet grid only when all sources go into one PDF.
    const GridShape grid =
        job.BuildMode == 1 ? gridForIndex(values.ImagesPerPageImages_ComboIndex) : GridShape{1, 1};
    // These are the same converted margins as those stored above, passed in top, left, right,
    // bottom order; outside BuildMode 1 the 1 by 1 grid gives a single cell.
    const Margins margins{toPoints(values.PageSizeMarginTop, unit),
                          toPoints(values.PageSizeMarginLeft, unit),
                          toPoints(values.PageSizeMarginRight, unit),
                          toPoints(values.PageSizeMarginBottom, unit)};
    const PageSize cell = ComputeCellSize(job.PageWidth, job.PageHeight, margins, grid);
    job.CellWidth = cell.width;
    job.CellHeight = cell.height;

    // 9. Document information.
    job.Author = engineText(values.Author);
    // Document information passes through engineText; an empty value stays empty and
    // applyDocumentInformation later skips it.
    job.Subject = engineText(values.Subject);
    job.Title = engineText(values.Title);
    job.Keywords = engineText(values.Keywords);
    job.BaseLink = engineText(values.BaseLink);
    // Creator is always the program's own text, whatever the information page holds.
    job.Creator = kCreatorText;

    // 10. Image layout.
    job.RotationOption = values.ImageRotationOptions;
    job.RotationIndex = values.RotationDegreeForAllImage_ComboIndex;
    job.HorizontalPosition = values.ImagePositionHorizontal_ComboIndex;
    job.VerticalPosition = values.ImagePositionVertical_ComboIndex;
    job.FitOption = values.ImageFitIntoPDFPageOptions;
    job.ScalingAutoIndex = values.ImageFitIntoPDFPage_ScalingAuto_ComboIndex;
    job.WithoutScalingIndex = values.ImageFitIntoPDFPage_WithoutScaling_ComboIndex;
    job.ScalingFactor = values.ImageFitIntoPDFPage_ScalingFactors;
    job.DpiIndex = values.ImageFitIntoPDFPage_DPISettings_ComboIndex;
    job.CustomDpi = values.ImageFitIntoPDFPage_DPISettings_Custom;

    // 11. Security.
    job.SecurityLevel = values.SecurityLevel;
    job.UserPasswordEnabled = values.UserPasswordEnabled;
    // Passwords are converted with toUtf8 rather than engineText, in the same way as the image
    // paths.
    job.UserPassword = platform::toUtf8(values.UserPassword);
    job.OwnerPasswordEnabled = values.OwnerPasswordEnabled;
    job.OwnerPassword = platform::toUtf8(values.OwnerPassword);
    job.DisablePrint = values.DisablePrintPermission;
    job.DisableModify = values.DisableModifyPermission;
    job.DisableCopyAndExtract = values.DisableCopyAndExtractPermission;
    job.DisableComment = values.DisableCommentPermission;
    job.DisableAssemble = values.DisableAssemblePermission;
    job.DisableAccess = values.DisableAccessPermission;
    job.DisableFormFieldFilling = values.DisableFormFieldFillingPermission;
    job.DisableHighResolutionPrint = values.DisableHRPrintPermission;

    // 12-13. Viewer options and optimisation.
    job.HideToolBar = values.HideToolBarEnabled;
    job.HideMenuBar = values.HideMenuBarEnabled;
    job.HideWindowControls = values.HideWindowControlsEnabled;
    job.DisplayDocTitle = values.DisplayPDFFileTitleEnabled;
    job.PageFitOption = values.PDFPageFitOptions;
    job.PageModeIndex = values.OpenPDFDocumentPageMode_ComboIndex;
    job.PageLayoutIndex = values.OpenPDFDocumentPageLayout_ComboIndex;
    job.TransitionIndex = values.PDFPageTransitionEffect_ComboIndex;
    job.DurationIndex = values.PDFPageTransitionDuration_ComboIndex;
    job.CustomDurationSeconds = values.PDFPageTransitionCustomDurationSeconds;
    // The names are converted once here, so transitionNameFor hands one to the engine as it is.
    job.TransitionNames = engineTexts(values.TransitionNames);
    job.Linearize = values.OptimizePDFForFastWebViewEnabled;

    // 14-15. Option lists of image placement and of the document.
    job.ImageFitOptionList = BuildImageFitOptionList(job);
    // The layout option always comes first and linearize is appended only when Linearize is 1;
    // both carry spaces at each end.
    job.DocumentOptionList = pageLayoutOption(job.PageLayoutIndex);
    if (job.Linearize == 1)
        job.DocumentOptionList += " linearize=true ";

    // 16. Header and footer settings (their option lists and lines are
    // prepared by the decorations).
    loadDecoration(values.Header, job.DefaultFontName, job.Header, job.HeaderBlock);
    // Header and footer are loaded alike; their option lists and macro lines come only from
    // PrepareDecorations at the end, once the page size and blocks are set.
    loadDecoration(values.Footer, job.DefaultFontName, job.Footer, job.FooterBlock);

    // 21. Watermark settings: the values go over as they are; the block
    // takes their engine forms.
    job.Watermark = values.Watermark;
    job.WatermarkTextSource = engineText(values.Watermark.TextContent);
    job.WatermarkImagePath = platform::toUtf8(values.Watermark.ImageContent);  // a path: handed over whole
    job.WatermarkTextWebLink = engineText(values.Watermark.TextWebLink);
    job.WatermarkImageWebLink = engineText(values.Watermark.ImageWebLink);
    // As for header and footer, an empty font name takes DefaultFontName.
    job.WatermarkFontName = values.Watermark.FontName.isEmpty() ? job.DefaultFontName
                                                                 : engineText(values.Watermark.FontName);
    // The watermark's font size is always set to kAutoFontSize, unlike the decorations, whose size
    // comes from their stored index.
    job.WatermarkFontSize = kAutoFontSize;

    // 23-24. The watermark's cell and placement.
    job.WatermarkCell = GetWatermarkCell(job.Watermark.HorizontalPosition, job.Watermark.VerticalPosition);
    // Placement is computed after WatermarkCell and, with a fixed page size, after
    // CurrentPageWidth and CurrentPageHeight are set, since it takes the whole job.
    ComputeWatermarkPlacement(job);

    // 25. Font embedding.
    job.FontEmbedEnabled = values.EnableFontEmbedStatus;
    job.FontEmbedMode = values.FontEmbedIntoPDFDocMode;
    job.FontSubsetting = values.EnableFontSubsettingStatus;
    job.SelectedFonts = engineTexts(values.SelectedFonts);
    // FontLoadOptions is set only when embedding is on, where any nonzero mode gives embedding
    // true; with embedding off it keeps its earlier value.
    if (job.FontEmbedEnabled == 1)
        job.FontLoadOptions = job.FontEmbedMode != 0 ? "embedding true" : "embedding false";

    // 26. Multipage TIFF pages.
    job.TIFFConvertMode = values.TIFFConvertModeOptions;
    job.TIFFRangeOption = values.TIFFConvertRangeOptions;
    job.TIFFFromPage = values.TIFFImageConvert_PageFrom_StartPage;
    job.TIFFToPage = values.TIFFImageConvert_PageFrom_EndPage;
    job.TIFFRangeIndex = values.TIFFImageConvert_PageRange_ComboIndex;
    job.TIFFPageNumbers = values.TIFFImageConvert_PageNumber;
    // The page numbers are kept both as stored and in engine form.
    job.TIFFPageNumbersText = engineText(values.TIFFImageConvert_PageNumber);
    copyPageRanges(values.TIFFPageRanges, job.TIFFPageRanges, job.TIFFPageRangeCount);

    // 27. The decorations' option lists and macro lines.
    PrepareDecorations(job);
}

// Gives a tool job fixed values in place of the user's build settings: Creator only as document
// information, no security, one page per sheet, viewer defaults, emptied decorations and embedding
// off. Merge alone gets BuildMode 1.
void LoadToolSettings(PDFJobSettings& job, JobKind kind, const ToolPageRangeValues& tool)
{
    job.Author.clear();
    job.Subject.clear();
    job.Title.clear();
    job.Keywords.clear();
    job.BaseLink.clear();
    job.Creator = kCreatorText;
    job.BuildMode = kind == JobKind::Merge ? 1 : 0;
    job.SkipUnsupportedFile = 1;
    job.OpenPDFFileAutomatically = 0;
    job.TurnPCOffAutomatically = 0;
    job.PageSizeOption = 0;
    job.StandardSizeIndex = kStandardSizeAuto;
    // Page and cell get the same size, matching the one image per page set below.
    job.PageWidth = job.CellWidth = 595;
    job.PageHeight = job.CellHeight = 842;
    job.MarginTop = job.MarginLeft = job.MarginRight = job.MarginBottom = 0;
    job.CropTop = job.CropLeft = job.CropRight = job.CropBottom = 0;
    job.ImagesOrderIndex = 0;
    job.ImagesPerPage = 1;
    job.RotationOption = 1;
    job.RotationIndex = 0;
    job.HorizontalPosition = job.VerticalPosition = 1;
    job.FitOption = 0;
    job.ScalingAutoIndex = 0;
    job.WithoutScalingIndex = 0;
    job.ScalingFactor = 100;
    job.DpiIndex = 0;
    job.CustomDpi = 72;
    job.SecurityLevel = 0;
    job.UserPasswordEnabled = job.OwnerPasswordEnabled = 0;
    job.UserPassword.clear();
    job.OwnerPassword.clear();
    job.DisablePrint = job.DisableModify = job.DisableCopyAndExtract = job.DisableComment = 0;
    job.DisableAssemble = job.DisableAccess = job.DisableFormFieldFilling = 0;
    job.DisableHighResolutionPrint = 0;
    job.HideToolBar = job.HideMenuBar = job.HideWindowControls = job.DisplayDocTitle = 0;
    job.PageFitOption = 1;
    job.PageModeIndex = job.PageLayoutIndex = job.TransitionIndex = job.DurationIndex = 0;
    job.CustomDurationSeconds = 1;
    job.TransitionNames.clear();
    job.Linearize = 0;
    // DocumentOptionList is what pageLayoutOption gives for index 0, with no linearize.
    job.ImageFitOptionList = " adjustpage ";
    job.DocumentOptionList = " pagelayout=default ";

    // The decorations are emptied and their blocks get the default font, so no text, image or link
    // from an earlier build stays in them.
    job.Header = job.Footer = unloadedDecoration();
    for (DecorationBlock* block : {&job.HeaderBlock, &job.FooterBlock}) {
        block->TextSource.clear();
        block->ImagePath.clear();
        block->WebLink.clear();
        block->FontName = job.DefaultFontName;
    }
    job.WatermarkFontName = job.DefaultFontName;
    // FontLoadOptions is set explicitly, because LoadBuildSettings writes it only when embedding
    // is on.
    job.FontLoadOptions = "embedding false";
    job.FontEmbedEnabled = 0;
    job.FontEmbedMode = 0;
    job.FontSubsetting = 1;
    job.SelectedFonts.clear();

    // Only removing and extracting jobs take the tool's page range, and only extraction takes the
    // one-file choice; other kinds leave the PDF range fields as they were.
    if (kind == JobKind::RemovePages || kind == JobKind::ExtractPages) {
        if (kind == JobKind::ExtractPages)
            job.PDFPagesToOneFile = tool.pagesToOneFile;
        job.PDFRangeOption = tool.rangeMode;
        job.PDFFromPage = tool.fromPage;
        job.PDFToPage = tool.toPage;
        job.PDFRangeIndex = tool.rangeIndex;
        job.PDFPageNumbers = tool.pageNumbers;
        job.PDFPageNumbersText = engineText(tool.pageNumbers);
        copyPageRanges(tool.pageRanges, job.PDFPageRanges, job.PDFPageRangeCount);
    }
}

// Only the first and last page change; the range option, index and number list stay as they were
// set before.
void LoadSplitPageRange(PDFJobSettings& job, int fromPage, int toPage)
{
    job.PDFFromPage = fromPage;
    job.PDFToPage = toPage;
}

// Creator is always written, and every other entry only when it has text, so an empty field adds
// no empty entry. The base link goes in as the base parameter, not as an info entry.
void applyDocumentInformation(pdfengine::Context& context, const PDFJobSettings& job)
{
    context.setInfo("Creator", job.Creator);
    if (!job.Author.empty())
        context.setInfo("Author", job.Author);
    if (!job.Subject.empty())
        context.setInfo("Subject", job.Subject);
    if (!job.Title.empty())
        context.setInfo("Title", job.Title);
    if (!job.Keywords.empty())
        context.setInfo("Keywords", job.Keywords);
    if (!job.BaseLink.empty())
        context.setParameter("base", job.BaseLink);
}

namespace {

// Indexes 0 to 4 each name a fit; 5 and any other value, negatives included, give
// fitvisibleheight.
std::string_view openAction(int pageFitOption)
{
    switch (pageFitOption) {
    case 0:
        return "type fitwidth";
    case 1:
        return "type fitheight";
    case 2:
        return "type fitwindow";
    case 3:
        return "type fitvisible";
    case 4:
        return "type fitvisiblewidth";
    default:
        return "type fitvisibleheight";
    }
}

// Index 3 and any value outside 0 to 2 open full screen, which is the mode kFullScreenPageMode
// tests for.
std::string_view openMode(int pageModeIndex)
{
    switch (pageModeIndex) {
    case 0:
        return "none";
    case 1:
        return "bookmarks";
    case 2:
        return "thumbnails";
    default:
        return "fullscreen";
    }
}

}  // namespace

// Every kind of job gets the warning settings, stored page content and document information. Tool
// jobs stop there; only builds get the viewer preferences and, with embedding on, the subsetting
// choice.
void SetDocumentOptions(pdfengine::Context& context, const PDFJobSettings& job, JobKind kind)
{
    context.setParameter("imagewarning", "false");
    context.setParameter("fontwarning", "false");
    // A page alone on its sheet (every tool job, a build of one page a
    // sheet, the last page of a build of several a sheet) costs what its
    // stored content costs. Pages that share a sheet are drawn as forms, so
    // that a part they share goes out once.
    context.setParameter("storedpagecontent", "true");
    applyDocumentInformation(context, job);
    if (kind != JobKind::Build)
        return;

    if (job.HideToolBar == 1)
        context.setParameter("hidetoolbar", "true");
    if (job.HideMenuBar == 1)
        context.setParameter("hidemenubar", "true");
    if (job.HideWindowControls == 1)
        context.setParameter("hidewindowui", "true");
    if (job.DisplayDocTitle == 1)
        context.setParameter("displaydoctitle", "true");
    // For a build, openaction and openmode are always set, even at index 0, unlike the hide
    // options, which are set only when switched on.
    context.setParameter("openaction", openAction(job.PageFitOption));
    context.setParameter("openmode", openMode(job.PageModeIndex));

    if (job.FontEmbedEnabled != 1)
        return;
    // Subsetting is decided here only when embedding is on; otherwise the context's own
    // autosubsetting stays as it is.
    context.setParameter("autosubsetting", job.FontSubsetting == 1 ? "true" : "false");
    // Embedding the selected decoration fonts one by one needs font loading,
    // which the engine does not offer yet; decorations are drawn without
    // text fonts until it does.
}

// Folds a time into a seed: the seconds are reduced modulo 65536, the milliseconds are added and
// then XORed back. For example, seconds 70000 and milliseconds 250 give 70000 % 65536 = 4464, then
// 4464 + 250 = 4714, then 4714 ^ 250 = 4752.
std::uint32_t transitionSeed(std::int64_t seconds, int milliseconds)
{
    const auto ms = static_cast<std::uint32_t>(milliseconds);
    const auto secs = static_cast<std::uint32_t>(seconds % 65536);
    return (secs + ms) ^ ms;
}

int randomTransitionEntry(std::uint32_t seed, int sourcesBuilt)
{
    // The generator is seeded afresh from seed plus count on each call, so the same seed and count
    // always give the same entry; a seed of zero is accepted, because std::minstd_rand then starts
    // from 1.
    std::minstd_rand generator(seed + static_cast<std::uint32_t>(sourcesBuilt));
    // A value in 0..32767, as the C library's generator gives.
    const auto first = static_cast<std::int64_t>(generator() % 32768u);
    // The first value plus the count, modulo 12, picks one of the real effects and never Random: a
    // first value of 100 with count 5 gives 105 % 12, which is entry 9. A negative count can give
    // a negative remainder, which the next line moves into 0 to 11.
    const std::int64_t entry = (first + sourcesBuilt) % kTransitionEffectCount;
    return static_cast<int>(entry < 0 ? entry + kTransitionEffectCount : entry);
}

// Indexes 0 to 7 give the listed seconds (index 5 gives 10); index 8 and any other value return
// customSeconds.
int transitionDurationSeconds(int durationIndex, int customSeconds)
{
    static constexpr std::array<int, 8> kSeconds{1, 2, 3, 4, 5, 10, 15, 30};
    if (durationIndex >= 0 && durationIndex < static_cast<int>(kSeconds.size()))
        return kSeconds[static_cast<std::size_t>(durationIndex)];
    return customSeconds;
}

// A Random choice is first resolved to a real entry; any entry outside the job's name list, such
// as a stored index past its end, gives an empty name.
std::string transitionNameFor(const PDFJobSettings& job, std::uint32_t seed, int sourcesBuilt)
{
    const int entry = job.TransitionIndex == kRandomTransition
                          ? randomTransitionEntry(seed, sourcesBuilt)
                          : job.TransitionIndex;
    if (entry < 0 || entry >= static_cast<int>(job.TransitionNames.size()))
        return {};
    return job.TransitionNames[static_cast<std::size_t>(entry)];
}

void SetPageTransition(pdfengine::Context& context, const PDFJobSettings& job, std::uint32_t seed,
                       int sourcesBuilt)
{
    if (job.PageModeIndex != kFullScreenPageMode)
        return;
    const std::string name = transitionNameFor(job, seed, sourcesBuilt);
    if (!name.empty())
        context.setParameter("transition", name);
    // The duration is set even when no transition name was found.
    context.setValue("duration", transitionDurationSeconds(job.DurationIndex, job.CustomDurationSeconds));
}

}  // namespace tamvero::engine
