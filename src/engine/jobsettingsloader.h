#pragma once
// Settings into the job record: at the start of every job the engine copies
// what it needs into its PDFJobSettings record, once, and from then on works
// only from the record. While filling it turns the values into the forms the
// PDF engine takes (points, option-list texts with C-locale numbers).
//
// A build reads the committed values of the settings pages. The pages belong
// to the GUI thread, so their values are first copied into a
// BuildSettingsSnapshot (takeBuildSettingsSnapshot, GUI thread); the record
// is then filled from the snapshot (LoadBuildSettings, any thread). Values a
// page does not hold yet keep the page's documented defaults.
//
// SetDocumentOptions and SetPageTransition hand the record's document-wide
// and per-page settings to the engine Context of a destination document.
#include "engine/pdfjobsettings.h"
#include "engine/placementgeometry.h"
#include "settings/pagerangetext.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace pdfengine {
class Context;
}

namespace tamvero::settings {
class PDFSettings;
}

namespace tamvero::engine {

// "Creator" of every document the program writes.
inline constexpr const char* kCreatorText = "Tamvero PDF Manager Professional 5.0";

// The committed values of the settings pages that a build reads, under the
// names of their profile values. Defaults are the pages' defaults.
struct BuildSettingsSnapshot {
    // General page.
    int BuildMode = 0;
    int SkipUnsupportedFile = 1;
    int OpenPDFFileAutomatically = 0;
    int TurnPCOffAutomatically = 0;

    // Page Options page (lengths in the page's unit).
    int PageSizeOptions = 0;
    int PageSizeStandard_ComboIndex = 9;
    double PageSizeCustomWidth = 2.0;
    double PageSizeCustomHeight = 2.0;
    int PageSizeUnits_ComboIndex = 2;
    double PageSizeMarginTop = 0, PageSizeMarginLeft = 0, PageSizeMarginRight = 0,
           PageSizeMarginBottom = 0;
    double PageCropBoxTop = 0, PageCropBoxLeft = 0, PageCropBoxRight = 0, PageCropBoxBottom = 0;
    int ImagesPerPageImages_ComboIndex = 0;
    int ImagesPerPageOrders_ComboIndex = 0;

    // Document Information page.
    QString Author, Subject, Title, Keywords, BaseLink;

    // Image Layout page.
    int ImageRotationOptions = 0;
    int RotationDegreeForAllImage_ComboIndex = 0;
    int ImagePositionHorizontal_ComboIndex = 1;
    int ImagePositionVertical_ComboIndex = 1;
    int ImageFitIntoPDFPageOptions = 0;
    int ImageFitIntoPDFPage_ScalingAuto_ComboIndex = 0;
    int ImageFitIntoPDFPage_WithoutScaling_ComboIndex = 0;
    int ImageFitIntoPDFPage_ScalingFactors = 100;
    int ImageFitIntoPDFPage_DPISettings_ComboIndex = 0;
    int ImageFitIntoPDFPage_DPISettings_Custom = 72;

    // Security page.
    int SecurityLevel = 0;
    int UserPasswordEnabled = 0;
    QString UserPassword;
    int OwnerPasswordEnabled = 0;
    QString OwnerPassword;
    int DisablePrintPermission = 0;
    int DisableModifyPermission = 0;
    int DisableCopyAndExtractPermission = 0;
    int DisableCommentPermission = 0;
    int DisableAssemblePermission = 0;
    int DisableAccessPermission = 0;
    int DisableFormFieldFillingPermission = 0;
    int DisableHRPrintPermission = 0;

    // Viewer Options page.
    int HideToolBarEnabled = 0;
    int HideMenuBarEnabled = 0;
    int HideWindowControlsEnabled = 0;
    int DisplayPDFFileTitleEnabled = 0;
    int PDFPageFitOptions = 1;
    int OpenPDFDocumentPageMode_ComboIndex = 0;
    int OpenPDFDocumentPageLayout_ComboIndex = 0;
    int PDFPageTransitionEffect_ComboIndex = 8;
    int PDFPageTransitionDuration_ComboIndex = 0;
    int PDFPageTransitionCustomDurationSeconds = 1;
    // The page's table of transition names (see defaultTransitionNames()).
    QStringList TransitionNames;

    // Optimisation page.
    int OptimizePDFForFastWebViewEnabled = 0;

    // Page Header and Footer page.
    using Decoration = settings::DecorationValues;
    Decoration Header;
    Decoration Footer;

    // Watermarks page.
    settings::WatermarkValues Watermark;

    // Font Embedding page.
    int EnableFontEmbedStatus = 0;
    int FontEmbedIntoPDFDocMode = 0;
    int EnableFontSubsettingStatus = 1;
    QStringList SelectedFonts;

    // TIFF Options page.
    int TIFFConvertModeOptions = 1;
    int TIFFConvertRangeOptions = 1;
    int TIFFImageConvert_PageFrom_StartPage = 1;
    int TIFFImageConvert_PageFrom_EndPage = 1;
    int TIFFImageConvert_PageRange_ComboIndex = 1;
    QString TIFFImageConvert_PageNumber;
    std::vector<PAGERANGETEXT> TIFFPageRanges;  // the page's parsed table
};

// The Viewer Options page's transition names: "Blinds" ... "Wipe", "Random".
QStringList defaultTransitionNames();

// Copies the committed values of the pages into a snapshot. GUI thread.
BuildSettingsSnapshot takeBuildSettingsSnapshot(const settings::PDFSettings& pages);

// ---- Conversions used while filling ---------------------------------------------

// Font size in points of a decoration text size index: 1-19 give
// 5 ... 72 points, 0 and any other index kAutoFontSize (58).
int GetDecorationFontSize(int sizeIndex);
// The page-layout option of the index (" pagelayout=default " ...).
std::string pageLayoutOption(int pageLayoutIndex);
// Page size in points of the snapshot's Page Options values.
PageSize GetPageSizeInPoints(const BuildSettingsSnapshot& values);

// ---- Filling the record -----------------------------------------------------------------

// Fills a record that ResetJobSettings has reset, for a build, and ends with
// the decorations' preparation (option lists and macro lines of the header,
// footer and watermark; engine/pagedecorations.h).
void LoadBuildSettings(PDFJobSettings& job, const BuildSettingsSnapshot& values);

// The page-range values of a page-tool's page (remover, extractor).
struct ToolPageRangeValues {
    int pagesToOneFile = 1;  // extractor only: 0 one PDF per page, 1 all pages into one
    int rangeMode = 0;
    int fromPage = 1;
    int toPage = 1;
    int rangeIndex = 1;
    QString pageNumbers;
    std::vector<PAGERANGETEXT> pageRanges;
};

// Fills a record reset by the tool's defaults routine with the fixed values
// of every tool, then the tool's own values (remove and extract take the
// tool page's range values; split and merge ignore `tool`).
void LoadToolSettings(PDFJobSettings& job, JobKind kind, const ToolPageRangeValues& tool = {});
// The split tool's range of one source.
void LoadSplitPageRange(PDFJobSettings& job, int fromPage, int toPage);

// ---- Handing settings to the engine -----------------------------------------------------

// Document-wide settings right after a destination document was begun:
// warnings off, document information, and for a build the viewer options and
// the font embedding. Engine errors propagate (pdfengine::Error).
void SetDocumentOptions(pdfengine::Context& context, const PDFJobSettings& job, JobKind kind);
// Document information: Creator always; Author, Subject, Title, Keywords when
// not empty; the base link when not empty.
void applyDocumentInformation(pdfengine::Context& context, const PDFJobSettings& job);

// The seed of the random transition: ((seconds mod 65536) + ms) XOR ms.
std::uint32_t transitionSeed(std::int64_t seconds, int milliseconds);
// The entry of the random transition: a generator owned by the caller (never
// the process-wide one) seeded with seed + sourcesBuilt; entry (first number
// + sourcesBuilt) modulo 12.
int randomTransitionEntry(std::uint32_t seed, int sourcesBuilt);
// Seconds of the duration index: 0..7 give 1, 2, 3, 4, 5, 10, 15, 30; any
// other the custom seconds.
int transitionDurationSeconds(int durationIndex, int customSeconds);
// The transition name for the page just begun ("" when none), by
// TransitionIndex or, for 12 ("Random"), by randomTransitionEntry.
std::string transitionNameFor(const PDFJobSettings& job, std::uint32_t seed, int sourcesBuilt);
// Sets "transition" and "duration" of the page just begun, only in full-screen
// mode (PageModeIndex 3).
void SetPageTransition(pdfengine::Context& context, const PDFJobSettings& job, std::uint32_t seed,
                       int sourcesBuilt);

}  // namespace tamvero::engine
