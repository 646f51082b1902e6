#pragma once
// One job's complete settings and page-composition state: the values of the
// settings pages (or of one tool page) as they stood when the job started,
// in the forms the PDF engine takes (points, packed colours, UTF-8 option
// lists), and what page composition computes from page to page (current
// page size, decoration font and image handles, decoration lines, watermark
// placement).
//
// A plain record without behaviour of its own. Each job owns exactly one,
// allocated on the heap by newJobSettings() on the GUI thread, filled there
// from copies of the settings (page-range tables, font lists and transition
// names are copied in, never borrowed from a page), then handed to the
// job's worker, which alone touches it until the job ends. Texts are UTF-8
// std::string; the limits users can observe are the constants below.
#include "settings/decorationvalues.h"
#include "settings/pagerangetext.h"
#include "settings/watermarkvalues.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tamvero::engine {

// The longest text handed to the engine in one field (cut at a whole
// character by platform::toEngineText; never applied to paths).
inline constexpr std::size_t kJobTextMaxBytes = 2047;
// Decoration texts: at most this many lines, and this many characters of
// expanded text.
inline constexpr std::size_t kMaxDecorationLines = 512;
inline constexpr std::size_t kMaxDecorationTextChars = 511;

// Engine handles of decoration fonts and images.
inline constexpr int kHandleNotLoaded = -2;
inline constexpr int kHandleFailed = -1;

// "Auto size" of a decoration font: the text is fitted into its box.
inline constexpr int kAutoFontSize = 58;

// Decoration macros, by their slot code.
enum DecorationMacro : int {
    kMacroEnd = -1,
    kMacroPageNumber = 0,
    kMacroFileName = 1,
    kMacroBuildDate = 2,
    kMacroBuildTime = 3,
};

// A page header's or footer's engine-side state.
struct DecorationBlock {
    std::string FontName;            // never empty once filled (falls back to DefaultFontName)
    // Why another font than the one set stands in for the text, once it is
    // loaded ("the font "X" is not installed"); empty while the set font serves.
    std::string FontStandIn;
    std::string TextSource;          // the text as written, with macros
    std::string ImagePath;
    std::string WebLink;             // empty: no link
    int FontSize = kAutoFontSize;
    int Font = kHandleNotLoaded;
    std::string TextOptionList;
    std::string TextOptionListFixed;
    int Image = kHandleNotLoaded;
    std::string ImageOptionList;
    std::string ImageOptionListFixed;
    // The text cut into lines, each ending with at most one macro slot;
    // at most kMaxDecorationLines.
    std::vector<std::string> LineFormats;
    // The macro of each slot in order; ends with kMacroEnd.
    std::vector<int> LineMacros;
    int LineCount = 0;
    std::string Template;            // TextSource with every known macro as "%s"
};

// A header's or footer's values before any settings are loaded into the
// record: page fit and red text.
inline settings::DecorationValues unloadedDecoration()
{
    settings::DecorationValues values;
    values.FitMode = 0;
    values.Color = 255;
    return values;
}

// The watermark's values before any settings are loaded into the record:
// red text.
inline settings::WatermarkValues unloadedWatermark()
{
    settings::WatermarkValues values;
    values.Color = 255;
    return values;
}

struct PDFJobSettings {
    // 1. Option lists of the document and of image placement.
    std::string ImageFitOptionList;
    std::string DocumentOptionList;

    // 2. General settings.
    int BuildMode = 0;
    int SkipUnsupportedFile = 0;
    int OpenPDFFileAutomatically = 0;
    int TurnPCOffAutomatically = 0;

    // 3. Page size, margins, cropping and pages per sheet (points).
    int PageSizeOption = 0;
    int StandardSizeIndex = 5;  // A4; 0 is "Auto Size"
    float PageWidth = 0, PageHeight = 0;
    float CellWidth = 0, CellHeight = 0;
    float MarginTop = 0, MarginLeft = 0, MarginRight = 0, MarginBottom = 0;
    float CropTop = 0, CropLeft = 0, CropRight = 0, CropBottom = 0;
    float CropBoxLeft = 0, CropBoxBottom = 0, CropBoxRight = 0, CropBoxTop = 0;
    int ImagesPerPage = 1;
    int ImagesOrderIndex = 0;

    // 4. Document information.
    std::string Author;
    std::string Subject;
    std::string Title;
    std::string Keywords;
    std::string Creator;
    std::string BaseLink;

    // 5. Image layout.
    int RotationOption = 0;
    int RotationIndex = 0;
    int HorizontalPosition = 1;
    int VerticalPosition = 1;
    int FitOption = 0;
    int ScalingAutoIndex = 0;
    int WithoutScalingIndex = 0;
    int ScalingFactor = 100;
    int DpiIndex = 0;
    int CustomDpi = 72;

    // 6. Security. Passwords are kept only here, never logged or shown.
    int SecurityLevel = 0;
    int UserPasswordEnabled = 0;
    std::string UserPassword;
    int OwnerPasswordEnabled = 0;
    std::string OwnerPassword;
    int DisablePrint = 0;
    int DisableModify = 0;
    int DisableCopyAndExtract = 0;
    int DisableComment = 0;
    int DisableAssemble = 0;
    int DisableAccess = 0;
    int DisableFormFieldFilling = 0;
    int DisableHighResolutionPrint = 0;

    // 7. Viewer options and optimisation.
    int HideToolBar = 0;
    int HideMenuBar = 0;
    int HideWindowControls = 0;
    int DisplayDocTitle = 0;
    int PageFitOption = 1;
    int PageModeIndex = 0;
    int PageLayoutIndex = 0;
    int TransitionIndex = 0;
    int DurationIndex = 0;
    int CustomDurationSeconds = 1;
    std::vector<std::string> TransitionNames;  // a copy of the viewer page's table
    int Linearize = 0;

    // 8. Page composition state.
    float CurrentPageWidth = 0, CurrentPageHeight = 0;
    std::string DefaultFontName = "Helvetica-Bold";
    std::string FontEncoding = "host";

    // 9. Page header block, then page footer block.
    DecorationBlock HeaderBlock;
    DecorationBlock FooterBlock;

    // 10. Page header and footer settings, as the settings hold them (their
    // engine-side state is HeaderBlock and FooterBlock).
    settings::DecorationValues Header = unloadedDecoration();
    settings::DecorationValues Footer = unloadedDecoration();

    // 11. Watermark placement (computed).
    float WatermarkCellWidth = 0, WatermarkCellHeight = 0;
    float TextWatermarkX = 0, TextWatermarkY = 0;
    float ImageWatermarkX = 0, ImageWatermarkY = 0;
    int WatermarkCell = 0;

    // 12. Watermark block.
    std::string WatermarkFontName;
    std::string WatermarkFontStandIn;  // as DecorationBlock::FontStandIn
    std::string WatermarkTextSource;
    std::string WatermarkImagePath;
    std::string WatermarkTextWebLink;
    std::string WatermarkImageWebLink;
    int WatermarkFontSize = kAutoFontSize;
    int WatermarkFont = kHandleNotLoaded;
    std::string WatermarkTextOptionList;
    std::string WatermarkTextOptionListFixed;
    int WatermarkImage = kHandleNotLoaded;
    std::string WatermarkImageOptionList;
    std::string WatermarkImageOptionListFixed;

    // The watermark settings, as the settings hold them (their engine-side
    // state is the block above).
    settings::WatermarkValues Watermark = unloadedWatermark();

    // 13. Font embedding.
    std::string FontLoadOptions = "embedding false";
    int FontEmbedEnabled = 0;
    int FontEmbedMode = 0;
    int FontSubsetting = 1;
    std::vector<std::string> SelectedFonts;  // a copy of the font page's selection

    // 14. Multipage TIFF pages.
    int TIFFPageListCount = 0;
    int TIFFConvertMode = 0;
    int TIFFRangeOption = 1;
    int TIFFFromPage = 1, TIFFToPage = 1;
    int TIFFRangeIndex = 1;
    QString TIFFPageNumbers;
    std::string TIFFPageNumbersText;
    std::vector<PAGERANGETEXT> TIFFPageRanges;  // a copy of the TIFF page's table
    int TIFFPageRangeCount = 0;

    // 15. PDF source pages (tool jobs).
    int PDFPageListCount = 0;
    int PDFPagesToOneFile = 1;
    int PDFRangeOption = 0;
    int PDFFromPage = 1, PDFToPage = 1;
    int PDFRangeIndex = 1;
    QString PDFPageNumbers;
    std::string PDFPageNumbersText;
    std::vector<PAGERANGETEXT> PDFPageRanges;  // a copy of the tool page's table
    int PDFPageRangeCount = 0;
};

// The kinds of job, each with its defaults routine.
enum class JobKind { Build, Split, ExtractPages, RemovePages, Merge };

// The defaults routines: each writes every field that has a default. The
// tool jobs differ from a build only where noted.
void ResetJobSettings(PDFJobSettings& job);          // build
void ResetPageToolJobSettings(PDFJobSettings& job);  // split
void ResetExtractJobSettings(PDFJobSettings& job);   // page extraction
void ResetRemoveJobSettings(PDFJobSettings& job);    // page removal
void ResetMergeJobSettings(PDFJobSettings& job);     // merge
void resetJobSettings(PDFJobSettings& job, JobKind kind);

// A new record on the heap, reset for the kind of job.
std::unique_ptr<PDFJobSettings> newJobSettings(JobKind kind);

// Copies a page-range table into the record's field and its count, keeping
// at most kMaxPageRangeEntries entries.
void copyPageRanges(const std::vector<PAGERANGETEXT>& from, std::vector<PAGERANGETEXT>& to,
                    int& count);

}  // namespace tamvero::engine
