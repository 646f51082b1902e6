#pragma once
// Putting one source image (or one imported PDF page) on a destination page:
// loading the image with its sequence of load attempts, beginning a page when
// one is needed, placing the image in its cell with the job's fitting,
// position and rotation options, drawing the page decorations and ending the
// page when it is full.
//
// One PageComposer serves one job on the job's worker thread. It works on the
// job's record and on the engine Context of the current destination document;
// the caller (the build pipeline) owns the per-document counters
// (CompositionState) and hands them in. The page number of the current
// document is kept here: it starts at 0 and goes back to 0 whenever the
// caller finishes a destination document (resetPageNumber()).
//
// Engine errors (pdfengine::Error) leave through the caller's guarded block.
// Any other fault raised while an image or an imported page is composed is
// caught by AddImagePage / AddImportedPage (the page-abort step):
// pageAborted() then answers true, the caller drops the engine context
// without further calls and cancels the job.
#include "engine/jobwarnings.h"
#include "engine/placementgeometry.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pdfengine {
class Context;
}

namespace tamvero::engine {

struct PDFJobSettings;

// ---- Source kinds and engine image types ----------------------------------------

enum SourceKind : int {
    kSourceJpeg = 1264,
    kSourceJpeg2000 = 1269,
    kSourceBmp = 1274,
    kSourceGif = 1279,
    kSourcePng = 1284,
    kSourceTiff = 1289,
    kSourcePdf = 1290,
    kSourceUnknown = 1294,
};

// The kind of a source by its extension key (the extension followed by one
// blank, such as ".jpg "), ignoring case.
int GetSourceKind(QStringView extensionKey);
// The engine image type of a kind: "jpeg", "jpeg2000", "bmp", "gif", "png",
// "tiff"; PDF and any other kind "auto".
std::string_view GetImageType(int kind);

// ---- Option lists ---------------------------------------------------------------------

// Resolution of the DPI index: 0 the image's own (0), 1-13 the fixed list
// 72 ... 2540, any other customDpi.
int resolutionForDpiIndex(int dpiIndex, int customDpi);
// The image fitting option list of the job (box, position, fitting), built
// once while the record is filled. Needs CellWidth/CellHeight and the image
// layout values of the record.
std::string BuildImageFitOptionList(const PDFJobSettings& job);
// The rotation option of one placement: by RotationIndex when RotationOption
// is 1, else by the source's rotation text ("0", "90", "180", anything else
// is read as 270).
std::string RotationOptionText(const PDFJobSettings& job, QStringView sourceRotation);
// The option list of one placement: ImageFitOptionList + rotation option.
std::string PlacementOptionList(const PDFJobSettings& job, QStringView sourceRotation);

// ---- Image loading ----------------------------------------------------------------------

// The load attempts of a source, in order, until one gives a handle:
//   (type, options), (type, honoriccprofile=false + options),
//   ("auto", options), ("auto", honoriccprofile=false + options)
// where options is "page=N" for a page of a multipage source (page > 0) and
// empty otherwise. Returns the image handle or -1 when all four fail. An
// image that loads only without its colour profile (one the engine refuses,
// not of the image's colour space) has that said in `profileLine`, with the
// engine's reason; empty otherwise.
struct LoadAttempt {
    std::string type;
    std::string options;
};
std::vector<LoadAttempt> imageLoadAttempts(std::string_view type, int page);
int loadImageWithFallbacks(pdfengine::Context& context, std::string_view type,
                           const std::string& path, int page, std::string* profileLine = nullptr);

// ---- Composition --------------------------------------------------------------------------

// The counters of the current destination document, owned by the caller:
// whether a page is begun and not yet ended, and how many images the open
// page holds. Both start at 0 for every destination document.
struct CompositionState {
    int pageOpen = 0;
    int imageCount = 0;
};

// One source to place as an image.
struct ImageSource {
    QString path;            // full path
    int kind = kSourceUnknown;
    int page = 0;            // page of a multipage source (1-based); 0 for a single image
    QString rotation = QStringLiteral("0");  // rotation text of the source's list entry
    int sourceIndex = 0;     // position in the build's source list
};

// One page of a source PDF to place, opened in the destination document's
// context (document: the handle of the open source).
struct ImportedPageSource {
    int document = -1;
    int page = 0;            // 1-based
    QString rotation = QStringLiteral("0");  // rotation text of the source's list entry
    int sourceIndex = 0;     // position in the build's source list
};

// Draws the header, footer and watermark of the composed pages. A decoration
// that belongs to an image's cell (section mode) is drawn after each
// placement, in that cell; one that belongs to the page (page mode, the
// watermark) once per page, just before the page ends, over everything
// placed on it. Implemented by the decorations; the composer works without
// one (nothing is drawn).
class PageDecorator {
public:
    virtual ~PageDecorator() = default;
    // After a placement: cell is its position on a shared page (0 when pages
    // are not shared), the cell whose corner the placement took.
    virtual void decoratePlacement(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                                   int sourceIndex, int cell) = 0;
    // Before the page ends, once: with the values of the page's first
    // placement (its source stands for "#[FileName]").
    virtual void decoratePage(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                              int sourceIndex) = 0;
};

// Seconds and milliseconds of "now" for the random transition's seed.
struct TransitionClock {
    std::int64_t seconds = 0;
    int milliseconds = 0;
};

class PageComposer {
public:
    PageComposer(pdfengine::Context& context, PDFJobSettings& job);

    // The context of the current destination document (a new one per document).
    void setContext(pdfengine::Context& context) { m_context = &context; }
    void setDecorator(PageDecorator* decorator) { m_decorator = decorator; }
    // How many sources the job has built so far (the random transition's seed).
    void setSourcesBuilt(int count) { m_sourcesBuilt = count; }
    // For tests: a fixed clock for the random transition.
    void setClock(std::function<TransitionClock()> clock) { m_clock = std::move(clock); }

    int pageNumber() const { return m_pageNumber; }
    void resetPageNumber() { m_pageNumber = 0; }
    bool pageAborted() const { return m_pageAborted; }
    // Whether the engine error the last placement threw is a stop that left
    // its page out with nothing but this placement on it (the engine keeps
    // the document and its pages before, pdfengine::Context::setStopCheck):
    // no page is open, and the page number is that of the page before.
    bool stopLeftPageOut() const { return m_stopLeftPageOut; }
    // What the engine noted of the images and imported pages placed since
    // the last call, for the job's warning lines (jobwarnings.h): damage
    // worked around the way the usual decoders do, annotations of an
    // imported page left out. Cleared by the call.
    std::vector<EngineWarning> takeLoadWarnings();
    // Keeps an engine warning of page `page` of a source (0: of the source
    // as a whole, or of a source of one page) for takeLoadWarnings(): of the
    // source being placed, or of the build's source `sourceIndex`.
    void noteLoadWarning(int page, const std::string& warning, int sourceIndex = -1);

    // Loads the source with its load attempts, begins a page when needed,
    // places the image, draws the decorations and ends the page when it is
    // full. True when the image was placed; false when it could not be
    // loaded (no page begun, counters unchanged) or when the page was aborted
    // (pageAborted()). Engine errors propagate.
    bool AddImagePage(const ImageSource& source, CompositionState& state);
    // The same for one page of an open source PDF: opens the page, begins a
    // page when needed, places it like an image, closes it, draws the
    // decorations and ends the page when it is full. False when the page
    // does not open (nothing begun) or when the page was aborted.
    bool AddImportedPage(const ImportedPageSource& source, CompositionState& state);

    // The begin-page and end-page rules (shared with the TIFF and PDF paths):
    // EndPage ends the open page once it is full (a shared page holds
    // ImagesPerPage images, any other page one).
    void BeginPage(CompositionState& state);
    void EndPage(CompositionState& state);
    // Ends the open page however full it is (the last page of a document);
    // nothing when no page is open. A page that ends gets its page
    // decorations first.
    void FinishPage(CompositionState& state);
    // Fits an image / an imported page at the reference point of the current
    // image with the placement option list.
    void PlaceImage(int image, const CompositionState& state, QStringView sourceRotation);
    void PlaceImportedPage(int page, const CompositionState& state, QStringView sourceRotation);
    // The reference point of the current image: the cell's corner on a fixed
    // page size, (0, 0) with "Auto Size".
    Point referencePoint(const CompositionState& state) const;

private:
    // After a placement: the size of the page being composed (the fixed
    // size, or what the engine made of an "Auto Size" page).
    void updateCurrentPageSize();
    // The steps every placement shares once its object is loaded or opened:
    // begin the page, place (which also releases the object), decorate,
    // count, end the page; with the page-abort step for faults other than
    // engine errors. `place` gets the state with the placement's cell.
    bool composePlacement(CompositionState& state, int sourceIndex,
                          const std::function<void(const CompositionState&)>& place);
    bool isPageFull(const CompositionState& state) const;
    // Ends the open page without its page decorations (an aborted page gets
    // no engine call beyond that) and resets the page's counters.
    void closePage(CompositionState& state);

    pdfengine::Context* m_context;
    PDFJobSettings& m_job;
    PageDecorator* m_decorator = nullptr;
    std::function<TransitionClock()> m_clock;
    int m_sourcesBuilt = 0;
    int m_pageNumber = 0;
    // The source of the open page's first placement.
    int m_pageSourceIndex = 0;
    bool m_pageAborted = false;
    bool m_stopLeftPageOut = false;
    std::vector<EngineWarning> m_loadWarnings;
};

}  // namespace tamvero::engine
