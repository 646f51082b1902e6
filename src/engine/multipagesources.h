#pragma once
// Placing the pages of a multipage source (the chosen pages of a TIFF, every
// page of a source PDF) into the open destination document of a build, one
// destination page each, through the job's PageComposer.
//
// Each page is a checkpoint of the job (a paused job waits there; a
// cancelled one stops). A page that cannot be loaded is reported through
// askContinue (unless the job skips unsupported files or the user chose to
// always skip such pages); engine errors propagate to the caller's guarded
// block.
#include "engine/pagecomposition.h"

#include <QString>

#include <functional>
#include <vector>

namespace tamvero::platform {
class JobControl;
}

namespace tamvero::engine {

class PDFSourceOpener;
struct PDFJobSettings;

struct MultipagePlacement {
    PageComposer& composer;
    CompositionState& state;
    PDFJobSettings& job;
    platform::JobControl& control;
    // "Can't load page %d of ..." (No cancels the job); answers the "always
    // skip" check box.
    std::function<bool(int page)> askContinue;
    // Called after each page with (pages done, pages chosen).
    std::function<void(int, int)> progress;
    // Called for every page that gave nothing (before any question).
    std::function<void(int page)> pageFailed;
    bool* alwaysSkip = nullptr;  // the job's always-skip flag for these pages
    // Filled by the placement: the pages placed, in the order placed, and
    // whether a cancel stopped it before its last chosen page.
    std::vector<int> placedPages;
    bool cutShort = false;
};

// Page numbers as a short text: runs of consecutive pages as ranges
// ("1-32", "1-3, 5, 8-9").
QString pageNumbersText(const std::vector<int>& pages);

// Places pages of the TIFF at loadPath (the source itself or its temporary
// copy). Answers the pages placed.
int AddTIFFPagesToPDF(MultipagePlacement& placement, const QString& loadPath, const std::vector<int>& pages,
                      const QString& rotation, int sourceIndex);

// Opens the source PDF with the opener, places the pages (each composed
// like an image page, decorations included) and closes it. -1 when the
// source stays closed, else the pages placed. What the engine noted of the
// source and its pages waits in the composer (takeLoadWarnings).
int AddPDFPagesToPDF(MultipagePlacement& placement, pdfengine::Context& context, PDFSourceOpener& opener,
                     const QString& path, const std::vector<int>& pages, const QString& rotation,
                     int sourceIndex);

// The prompt texts of a page that cannot be loaded.
QString pageLoadErrorText(int page, const QString& name);
QString alwaysSkipTIFFPagesText();  // "Always skip building unsupported TIFF pages"
QString alwaysSkipPDFPagesText();   // "Always skip building unsupported PDF pages"

}  // namespace tamvero::engine
