/*
 * Turns a job's settings into the engine's option texts for placing an image or an imported PDF
 * page, and composes destination pages from such placements through PageComposer. Every placement
 * goes through composePlacement: BeginPage opens a page when none is in hand, the placement is
 * fitted at its cell's reference point, the decorator marks it, and EndPage decorates and closes
 * the page once it is full. CompositionState carries the open page and its count of placements
 * from call to call. The composer writes the current page size back into the job for the
 * decorations, and gathers engine warnings until takeLoadWarnings hands them out.
 */
#include "engine/pagecomposition.h"

#include "engine/jobsettingsloader.h"
#include "engine/pdfjobsettings.h"
#include "pdfengine/context.h"
#include "pdfengine/error.h"
#include "platform/pathutil.h"
#include "platform/textconvert.h"

#include <QDateTime>

#include <array>
#include <exception>
#include <utility>

namespace tamvero::engine {

namespace {

struct KindByExtensions {
    QLatin1StringView extensions;
    int kind;
};

// GetSourceKind returns the first entry whose list holds the key, so a key present in two lists
// gets the kind listed earlier.
constexpr std::array<KindByExtensions, 7> kKindsByExtension{{
    {platform::kJpegTypes, kSourceJpeg},
    {platform::kJpeg2000Types, kSourceJpeg2000},
    {platform::kTiffTypes, kSourceTiff},
    {platform::kBmpTypes, kSourceBmp},
    {platform::kPngTypes, kSourcePng},
    {platform::kGifTypes, kSourceGif},
    {platform::kPdfTypes, kSourcePdf},
}};

// DpiIndex 1 to 13 picks from this table (1 gives 72, 13 gives 2540); resolutionForDpiIndex
// handles 0 and the indexes beyond it.
constexpr std::array<int, 13> kFixedResolutions{72,  96,  100, 144,  150,  200, 288,
                                                300, 400, 600, 1200, 2400, 2540};

std::string scaleAndDpi(const PDFJobSettings& job)
{
    // ScalingFactor is a percentage: 150 gives a scale of 1.5.
    return " scale " + platform::formatFixed(job.ScalingFactor / 100.0, 2) + " dpi " +
           platform::formatInt(resolutionForDpiIndex(job.DpiIndex, job.CustomDpi)) + " ";
}

// Positions 0, 1 and any other give 0, 50 and 100 percent.
int horizontalPercent(int position)
{
    switch (position) {
    case 0:
        return 0;
    case 1:
        return 50;
    default:
        return 100;
    }
}

// The vertical percent runs the other way: positions (0, 0) give "position {0 100}".
int verticalPercent(int position)
{
    switch (position) {
    case 0:
        return 100;
    case 1:
        return 50;
    default:
        return 0;
    }
}

std::string fittingText(const PDFJobSettings& job)
{
    // FitOption 0 fits automatically by ScalingAutoIndex, 1 places without scaling
    // (WithoutScalingIndex 0 nofit, else clip), and any other value gives an explicit scale and
    // resolution.
    switch (job.FitOption) {
    case 0:
        switch (job.ScalingAutoIndex) {
        case 0:
            return " fitmethod meet ";
        case 1:
            return " fitmethod entire ";
        default:
            return " fitmethod slice ";
        }
    case 1:
        return job.WithoutScalingIndex == 0 ? " fitmethod nofit " : " fitmethod clip ";
    default:
        return scaleAndDpi(job);
    }
}

TransitionClock systemClock()
{
    // Milliseconds since the epoch are split into whole seconds and the remainder: 1234567 gives
    // {1234, 567}.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return {now / 1000, static_cast<int>(now % 1000)};
}

}  // namespace

int GetSourceKind(QStringView extensionKey)
{
    for (const KindByExtensions& entry : kKindsByExtension) {
        if (platform::isKeyInTypeList(extensionKey, entry.extensions))
            return entry.kind;
    }
    // A key found in no list, such as an empty one, gives kSourceUnknown.
    return kSourceUnknown;
}

std::string_view GetImageType(int kind)
{
    switch (kind) {
    case kSourceJpeg:
        return "jpeg";
    case kSourceJpeg2000:
        return "jpeg2000";
    case kSourceBmp:
        return "bmp";
    case kSourceGif:
        return "gif";
    case kSourcePng:
        return "png";
    case kSourceTiff:
        return "tiff";
    // PDF and unknown kinds have no image type of their own and leave detection to the engine with
    // "auto".
    default:
        return "auto";
    }
}

int resolutionForDpiIndex(int dpiIndex, int customDpi)
{
    // Index 0 gives 0 and any index past the table gives customDpi: index 14 with customDpi 350
    // gives 350.
    if (dpiIndex == 0)
        return 0;
    if (dpiIndex >= 1 && dpiIndex <= static_cast<int>(kFixedResolutions.size()))
        return kFixedResolutions[static_cast<std::size_t>(dpiIndex - 1)];
    return customDpi;
}

std::string BuildImageFitOptionList(const PDFJobSettings& job)
{
    // Without a fixed page size the fit options and cell position are not used; only FitOption 2
    // adds its scale and resolution.
    if (!isPageSizeFixed(job)) {
        // Every page takes the size of the image placed on it.
        std::string list = " adjustpage ";
        if (job.FitOption == 2)
            list += scaleAndDpi(job);
        return list;
    }
    // A fixed page places into a box of the cell's size, positioned by the job's two positions,
    // then fitted as fittingText says.
    std::string list = " boxsize {" + platform::formatFixed(job.CellWidth, 1) + " " +
                       platform::formatFixed(job.CellHeight, 1) + "} ";
    list += " position {" + platform::formatInt(horizontalPercent(job.HorizontalPosition)) + " " +
            platform::formatInt(verticalPercent(job.VerticalPosition)) + "} ";
    list += fittingText(job);
    return list;
}

std::string RotationOptionText(const PDFJobSettings& job, QStringView sourceRotation)
{
    // RotationOption 1 takes the job's own rotation and ignores the source's rotation altogether.
    if (job.RotationOption == 1) {
        switch (job.RotationIndex) {
        case 0:
            return {};
        case 1:
            return " orientate west ";
        case 2:
            return " orientate south ";
        default:
            return " orientate east ";
        }
    }
    // The source's rotation text: "0" adds nothing, "90" west, "180" south, and any other text
    // east.
    if (sourceRotation == u"0")
        return {};
    if (sourceRotation == u"90")
        return " orientate west ";
    if (sourceRotation == u"180")
        return " orientate south ";
    return " orientate east ";
}

std::string PlacementOptionList(const PDFJobSettings& job, QStringView sourceRotation)
{
    return job.ImageFitOptionList + RotationOptionText(job, sourceRotation);
}

std::vector<LoadAttempt> imageLoadAttempts(std::string_view type, int page)
{
    // A page of a multipage source keeps its page option in every attempt,
    // the "auto" ones included: without it they would load the first page
    // whatever page was asked for.
    const std::string pageOption = page > 0 ? "page=" + platform::formatInt(page) : std::string();
    // The second attempt of each type repeats the first without the colour profile. With type
    // "tiff" and page 3 the four attempts are {tiff, "page=3"}, {tiff, " honoriccprofile=false
    // page=3"}, {auto, "page=3"} and {auto, " honoriccprofile=false page=3"}; page 0 gives options
    // "" and "honoriccprofile=false".
    const std::string withoutProfile =
        page > 0 ? " honoriccprofile=false " + pageOption : std::string("honoriccprofile=false");
    const std::string asked(type);
    return {
        {asked, pageOption},
        {asked, withoutProfile},
        {"auto", pageOption},
        {"auto", withoutProfile},
    };
}

int loadImageWithFallbacks(pdfengine::Context& context, std::string_view type,
                           const std::string& path, int page, std::string* profileLine)
{
    // Tries the attempts in order and returns the first image loaded, or -1 once all four are
    // refused.
    const std::vector<LoadAttempt> attempts = imageLoadAttempts(type, page);
    // Why the attempt before, with the profile, was refused.
    std::string refusal;
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const int image = context.loadImage(attempts[i].type, path, attempts[i].options);
        if (image != -1) {
            // Odd indexes are the attempts without the profile, so only they write profileLine,
            // with the refusal of the attempt just before.
            if (profileLine && i % 2 == 1)
                *profileLine = "colour profile left out, the image loaded only without it (" + refusal + ")";
            return image;
        }
        // A stopped load is no refusal: the attempts after it would stop as well.
        if (context.errnum() == pdfengine::errc::Stopped)
            return -1;
        // The engine's message names the file, which the line does already.
        refusal = context.errmsg();
        const std::string named = "Cannot load image '" + path + "': ";
        // rfind at 0 tests whether the message starts with the prefix; a message without it is
        // kept whole.
        if (refusal.rfind(named, 0) == 0)
            refusal.erase(0, named.size());
    }
    return -1;
}

PageComposer::PageComposer(pdfengine::Context& context, PDFJobSettings& job)
    : m_context(&context), m_job(job), m_clock(systemClock)
{
}

// A page that takes its image's size places at the origin; a fixed page places at the origin of
// the cell that the count of placements on it selects.
Point PageComposer::referencePoint(const CompositionState& state) const
{
    if (!isPageSizeFixed(m_job))
        return {0, 0};
    return GetCellOrigin(m_job, state.imageCount);
}

void PageComposer::BeginPage(CompositionState& state)
{
    // Shared pages open a new page only when no placement is on the current one and ImagesPerPage
    // is positive; unshared pages open one for every placement.
    if (arePagesShared(m_job) && !(state.imageCount == 0 && state.imageCount < m_job.ImagesPerPage))
        return;
    m_context->beginPage(m_job.PageWidth, m_job.PageHeight);
    // m_pageNumber counts the pages begun; composePlacement takes one back when the engine leaves
    // a page out.
    ++m_pageNumber;
    state.pageOpen = 1;
    if (isPageSizeFixed(m_job)) {
        // The decorations size their boxes from the page being composed.
        m_job.CurrentPageWidth = m_job.PageWidth;
        m_job.CurrentPageHeight = m_job.PageHeight;
    }
    const TransitionClock now = m_clock();
    SetPageTransition(*m_context, m_job, transitionSeed(now.seconds, now.milliseconds),
                      m_sourcesBuilt);
    // The crop box is set only on fixed-size pages, and only when at least one crop margin is not
    // zero.
    if (isPageSizeFixed(m_job) &&
        (m_job.CropTop != 0 || m_job.CropLeft != 0 || m_job.CropRight != 0 || m_job.CropBottom != 0)) {
        m_context->setValue("CropBox/llx", m_job.CropBoxLeft);
        m_context->setValue("CropBox/lly", m_job.CropBoxBottom);
        m_context->setValue("CropBox/urx", m_job.CropBoxRight);
        m_context->setValue("CropBox/ury", m_job.CropBoxTop);
    }
}

void PageComposer::EndPage(CompositionState& state)
{
    // A shared page that is not yet full stays open for the next placement.
    if (isPageFull(state))
        FinishPage(state);
}

void PageComposer::FinishPage(CompositionState& state)
{
    // With no page open this does nothing, so it can be called at a document's end whether or not
    // a page is in hand.
    if (!state.pageOpen)
        return;
    // The page decoration gets the source of the page's first placement, recorded by
    // composePlacement.
    if (m_decorator)
        m_decorator->decoratePage(*m_context, m_job, m_pageNumber, m_pageSourceIndex);
    closePage(state);
}

bool PageComposer::isPageFull(const CompositionState& state) const
{
    // With ImagesPerPage 4, a shared page is full after its fourth placement; an unshared page is
    // full after its only one.
    return !arePagesShared(m_job) || state.imageCount == m_job.ImagesPerPage;
}

// Ends the page without decorations, which is why the abort path calls it instead of FinishPage.
void PageComposer::closePage(CompositionState& state)
{
    // The end-page warning is asked only after endPage and is noted under the source of the
    // sheet's first placement.
    m_context->endPage();
    // The page placed first, drawn as its form after all, gives the lines
    // its form gives: a page of the source of the sheet's first placement,
    // which pages of later sources may have followed.
    const pdfengine::EndPageWarning& ended = m_context->endPageWarning();
    noteLoadWarning(ended.page, ended.text, m_pageSourceIndex);
    state.imageCount = 0;
    state.pageOpen = 0;
}

void PageComposer::PlaceImage(int image, const CompositionState& state, QStringView sourceRotation)
{
    const Point at = referencePoint(state);
    m_context->fitImage(image, at.x, at.y, PlacementOptionList(m_job, sourceRotation));
    // Read after fitting, since a page that adjusts to its image knows its size only then.
    updateCurrentPageSize();
}

void PageComposer::PlaceImportedPage(int page, const CompositionState& state,
                                     QStringView sourceRotation)
{
    const Point at = referencePoint(state);
    m_context->fitPdiPage(page, at.x, at.y, PlacementOptionList(m_job, sourceRotation));
    updateCurrentPageSize();
}

void PageComposer::updateCurrentPageSize()
{
    if (isPageSizeFixed(m_job)) {
        m_job.CurrentPageWidth = m_job.PageWidth;
        m_job.CurrentPageHeight = m_job.PageHeight;
        return;
    }
    // The engine's page size after fitting becomes the size the decorations use.
    m_job.CurrentPageWidth = static_cast<float>(m_context->getValue("pagewidth"));
    m_job.CurrentPageHeight = static_cast<float>(m_context->getValue("pageheight"));
}

bool PageComposer::AddImagePage(const ImageSource& source, CompositionState& state)
{
    const std::string path = platform::toUtf8(source.path);
    std::string profileLine;
    const int image = loadImageWithFallbacks(*m_context, GetImageType(source.kind), path, source.page, &profileLine);
    // A refused load returns false, which placePages counts as a page that gave nothing.
    if (image == -1)
        return false;
    const std::string& warning = m_context->imageLoadWarning();
    // The engine's warning and the profile line are joined with "; " when both say something;
    // otherwise the one present is kept as it is.
    noteLoadWarning(source.page, warning.empty() || profileLine.empty() ? warning + profileLine
                                                                        : warning + "; " + profileLine);
    return composePlacement(state, source.sourceIndex, [&](const CompositionState& at) {
        PlaceImage(image, at, source.rotation);
        // The image is closed right after fitting, inside the placement.
        m_context->closeImage(image);
    });
}

void PageComposer::noteLoadWarning(int page, const std::string& warning, int sourceIndex)
{
    if (!warning.empty())
        m_loadWarnings.push_back({page, warning, sourceIndex});
}

std::vector<EngineWarning> PageComposer::takeLoadWarnings()
{
    // Hands over the warnings gathered so far and leaves the list empty for the next ones.
    return std::exchange(m_loadWarnings, {});
}

bool PageComposer::AddImportedPage(const ImportedPageSource& source, CompositionState& state)
{
    const int page = m_context->openPdiPage(source.document, source.page, "");
    // A page that cannot be opened gives false, as a refused image does.
    if (page == -1)
        return false;
    return composePlacement(state, source.sourceIndex, [&](const CompositionState& at) {
        PlaceImportedPage(page, at, source.rotation);
        // The import warning is asked after fitting and before the page is closed.
        noteLoadWarning(source.page, m_context->pageImportWarning());
        m_context->closePdiPage(page);
    });
}

bool PageComposer::composePlacement(CompositionState& state, int sourceIndex,
                                    const std::function<void(const CompositionState&)>& place)
{
    m_stopLeftPageOut = false;
    // The placements of earlier sources on the page in hand.
    const int before = state.pageOpen ? state.imageCount : 0;
    try {
        BeginPage(state);
        // Only the first placement on a page sets the source that the page's decoration and end
        // warning are noted under.
        if (state.imageCount == 0)
            m_pageSourceIndex = sourceIndex;
        place(state);
        if (m_decorator)
            m_decorator->decoratePlacement(*m_context, m_job, m_pageNumber, sourceIndex, state.imageCount);
        // Only shared pages count placements; unshared pages stay at 0 and are full through
        // arePagesShared.
        if (arePagesShared(m_job))
            ++state.imageCount;
        EndPage(state);
        return true;
    } catch (const pdfengine::Error& e) {
        // A stop while a page is open, with the document itself still running, means the engine
        // left that page out. The state is reset and the page number taken back. m_stopLeftPageOut
        // is set only when the page held no earlier placement, so placePages can keep the pages
        // before it and stop; otherwise the error goes on to the caller.
        if (e.number() == pdfengine::errc::Stopped && state.pageOpen && !m_context->documentStopped()) {
            // The engine left the page out. With earlier placements on it,
            // sources counted as built went with it: the caller drops the
            // document as for any stop.
            state.pageOpen = 0;
            state.imageCount = 0;
            --m_pageNumber;
            m_stopLeftPageOut = before == 0;
        }
        throw;
    } catch (const std::exception&) {
        // Page abort: the context is dropped by the caller without further
        // engine calls beyond closing the page in hand.
        m_pageAborted = true;
        // The failed placement is counted so that a shared page that would now be full is closed.
        // If closing fails, the page is only marked closed.
        if (state.pageOpen) {
            if (arePagesShared(m_job))
                ++state.imageCount;
            try {
                if (isPageFull(state))
                    closePage(state);
            } catch (...) {
                state.pageOpen = 0;
            }
        }
        // false with m_pageAborted set makes placePages stop rather than ask about the page.
        return false;
    }
}

}  // namespace tamvero::engine
