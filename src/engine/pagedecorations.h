#pragma once
// Page headers, footers and watermarks: a text line or an image at the top,
// at the bottom and in one of nine places of every composed page, each with
// an optional web link.
//
// Preparation (PrepareDecorations, once per job after the record is filled)
// builds the option lists of the three decorations and cuts the header and
// footer texts into lines at their macros. The decorator rebuilds the
// page-dependent part of the lists on "Auto Size" pages, loads the fonts and
// images once per destination document and draws the decorations and their
// links: a header or footer in section mode after each placement, in its
// cell; the watermark and a header or footer in page mode once per page,
// before the page ends, with the page's first placement's values, so that a
// text of several images' values is never drawn over itself.
//
// Macros of header and footer texts: "#[PageNumber]", "#[FileName]",
// "#[BuildDate]" (MM/DD/YYYY) and "#[BuildTime]" (HH:MM:SS, 24 hours), case
// sensitive. Any other "#[name]" stays as written; "#" followed by another
// character goes through with it; "#[" without a closing "]" ends the text
// (the "#" is kept). "%" is plain text everywhere.
//
// Failures never end a build: a font that does not load (or none chosen)
// falls back to the job's default font and, when that fails too, the text
// is left out (its link is still added), said once a job in a line of the
// decorator's (takeLines); an image that does not load, or whose path is not a
// regular file, is left out of every page of the document. Errors of the
// drawing calls themselves propagate (pdfengine::Error).
#include "engine/pagecomposition.h"
#include "engine/pdfjobsettings.h"

#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace pdfengine {
class Context;
}

namespace tamvero::engine {

// ---- Option list pieces (each with a blank before and after) ----------------

// " boxsize {w h} " with one decimal, C locale.
std::string boxsizeOption(double width, double height);
// 0 none, 1 underline, 2 overline, any other strikeout.
std::string effectOption(int effect);
// " textrendering N ".
std::string renderingOption(int renderMode);
// 0 meet, 1 entire, 2 slice, 3 nofit, any other clip.
std::string imageFitOption(int fitOption);
// " position {X 50} " with X 0, 50, 100 for left, centre, right (other: centre).
std::string headerFooterPositionOption(int position);

// Section mode: a fixed page size holding several images per page, with the
// decoration's fit mode 1.
bool isSectionMode(const PDFJobSettings& job, int fitMode);

void BuildHeaderOptionLists(PDFJobSettings& job);
void BuildFooterOptionLists(PDFJobSettings& job);
void BuildWatermarkOptionLists(PDFJobSettings& job);

// ---- Macro lines ---------------------------------------------------------------

// Cuts block.TextSource (at most kMaxDecorationTextChars characters) into
// LineFormats / LineMacros / LineCount / Template.
void PrepareDecorationLines(DecorationBlock& block);
inline void PrepareHeaderLines(PDFJobSettings& job) { PrepareDecorationLines(job.HeaderBlock); }
inline void PrepareFooterLines(PDFJobSettings& job) { PrepareDecorationLines(job.FooterBlock); }

// All option lists and lines of a job; runs after LoadBuildSettings.
void PrepareDecorations(PDFJobSettings& job);

// What the macros of one page stand for. `now` is asked again for each
// date or time slot.
struct MacroValues {
    int pageNumber = 0;
    std::string fileName;  // name with extension, no folder, UTF-8
    std::function<std::tm()> now;
};
// The local time (std::localtime_r).
std::tm localNow();

// The text of a prepared block for one page: at most kMaxDecorationTextChars
// characters once it would pass 512 (cut at a whole character).
std::string ExpandDecorationText(const DecorationBlock& block, const MacroValues& values);

// ---- Per page ------------------------------------------------------------------------

// The decorator the page composer calls after every placed image or
// imported page, and before every page ends.
class PageDecorations : public PageDecorator {
public:
    // fileNameOfSource answers the name (with extension, without folder) of
    // the build source at an index, for "#[FileName]".
    explicit PageDecorations(std::function<std::string(int)> fileNameOfSource = {});

    // For tests: a fixed clock for the date and time macros.
    void setClock(std::function<std::tm()> now) { m_now = std::move(now); }

    // The header and footer that are in section mode, in the cell.
    void decoratePlacement(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                           int sourceIndex, int cell) override;
    // The header and footer that are in page mode, then the watermark.
    void decoratePage(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                      int sourceIndex) override;

    // What the decorations drawn since the last call could not draw as set,
    // one line each, each at most once a job: "page header: the font "X" is
    // not installed; its text is written in Helvetica-Bold".
    std::vector<std::string> takeLines();

    // The destination document is finished: its loaded images are closed
    // and every loaded handle goes back to "not loaded"; a handle that
    // failed stays failed, so it is not tried again in later documents.
    // `context` may be null when the document's context is already gone.
    void documentFinished(pdfengine::Context* context, PDFJobSettings& job);

    // The steps of one decoration, in the order they run.
    static void UpdateHeaderOptionLists(pdfengine::Context& context, PDFJobSettings& job);
    static void UpdateFooterOptionLists(pdfengine::Context& context, PDFJobSettings& job);
    static void UpdateWatermarkOptionLists(pdfengine::Context& context, PDFJobSettings& job);
    static void LoadHeaderResources(pdfengine::Context& context, PDFJobSettings& job);
    static void LoadFooterResources(pdfengine::Context& context, PDFJobSettings& job);
    static void LoadWatermarkResources(pdfengine::Context& context, PDFJobSettings& job);
    void DrawHeader(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                    int sourceIndex, int imageCount) const;
    void DrawFooter(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                    int sourceIndex, int imageCount) const;
    static void DrawWatermark(pdfengine::Context& context, PDFJobSettings& job);

private:
    enum class Edge { Top, Bottom };
    // A call for another document than the last one releases the last one's
    // handles first.
    void noteDocument(const pdfengine::Context& context, PDFJobSettings& job);
    // The header and the footer (in this order) whose mode is section mode
    // (inCells true) or page mode (inCells false).
    void drawHeaderAndFooter(pdfengine::Context& context, PDFJobSettings& job, int pageNumber,
                             int sourceIndex, int imageCount, bool inCells);
    // Keeps the line of a decoration whose text another font draws, or
    // that is left out (`standIn` says why), when it has text to draw.
    void noteStandIn(const char* decoration, bool drawsText, const std::string& standIn);
    void drawHeaderOrFooter(pdfengine::Context& context, PDFJobSettings& job, Edge edge,
                            int pageNumber, int sourceIndex, int imageCount) const;

    std::function<std::string(int)> m_fileNameOfSource;
    std::function<std::tm()> m_now;
    // The document the last call was for, to notice a new document.
    const pdfengine::Context* m_lastContext = nullptr;
    std::vector<std::string> m_lines;  // not yet taken
    std::set<std::string> m_saidLines;
};

}  // namespace tamvero::engine
