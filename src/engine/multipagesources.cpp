/*
 * Places the chosen pages of a multipage source, TIFF or PDF, and builds the texts that its
 * prompts and reports use. Both kinds run the same loop in placePages, which differs only in the
 * lambda that turns a page number into a composer call. After each call the loop reads the
 * composer's stop and abort flags. It writes the placed pages and the cut-short flag back into the
 * MultipagePlacement it is given.
 */
#include "engine/multipagesources.h"

#include "engine/pdfjobsettings.h"
#include "engine/pdfsourceopener.h"
#include "pdfengine/context.h"
#include "platform/jobcontrol.h"

#include <QStringList>

namespace tamvero::engine {
namespace {

// The page loop shared by both kinds: place, ask on failure, report.
template <class PlacePage>
int placePages(MultipagePlacement& p, const std::vector<int>& pages, PlacePage place)
{
    int added = 0;
    const int total = int(pages.size());
    // Both results are reset first, so a placement that is used again for another source reports
    // only this run.
    p.placedPages.clear();
    p.cutShort = false;
    for (int i = 0; i < total; ++i) {
        // A cancel between pages ends the loop and keeps the pages placed so far, with cutShort
        // set; the page that was never tried gets no progress call.
        if (!p.control.checkpoint()) {
            p.cutShort = true;
            break;
        }
        const int page = pages[std::size_t(i)];
        bool placed = false;
        try {
            placed = place(page);
        } catch (const pdfengine::Error&) {
            // A cancel's stop that left the page in hand out: the pages
            // placed before it stay, as at a cancel between pages.
            if (!p.composer.stopLeftPageOut())
                throw;
            p.cutShort = true;
            break;
        }
        // After an abort the caller drops the context without further engine calls, so the loop
        // stops at once, with no progress call and without cutShort.
        if (p.composer.pageAborted())
            break;
        if (placed) {
            ++added;
            p.placedPages.push_back(page);
        } else {
            if (p.pageFailed)
                p.pageFailed(page);
            // The question is asked only when the job does not skip unsupported files, always-skip
            // is not already set, the job is not cancelled and a callback exists. Its answer
            // becomes the always-skip flag, so a true answer silences the question for the
            // remaining pages.
            if (p.job.SkipUnsupportedFile == 0 && !(p.alwaysSkip && *p.alwaysSkip)
                && !p.control.isCancelled() && p.askContinue) {
                const bool always = p.askContinue(page);
                if (p.alwaysSkip)
                    *p.alwaysSkip = always;
            }
        }
        if (p.progress)
            p.progress(i + 1, total);
    }
    return added;
}

}  // namespace

// Only steps of exactly one upward form a run: {1, 2, 3, 5, 8, 9} gives "1-3, 5, 8-9", {3, 2}
// gives "3, 2", and no pages give an empty text.
QString pageNumbersText(const std::vector<int>& pages)
{
    QStringList runs;
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t last = i;
        while (last + 1 < pages.size() && pages[last + 1] == pages[last] + 1)
            ++last;
        runs.append(last == i ? QString::number(pages[i])
                              : QStringLiteral("%1-%2").arg(pages[i]).arg(pages[last]));
        i = last + 1;
    }
    return runs.join(QStringLiteral(", "));
}

QString pageLoadErrorText(int page, const QString& name)
{
    return QStringLiteral("Can't load page %1 of \"%2\".\nDo you want to continue building next page?")
        .arg(page)
        .arg(name);
}

QString alwaysSkipTIFFPagesText()
{
    return QStringLiteral("Always skip building unsupported TIFF pages");
}

QString alwaysSkipPDFPagesText()
{
    return QStringLiteral("Always skip building unsupported PDF pages");
}

int AddTIFFPagesToPDF(MultipagePlacement& p, const QString& loadPath, const std::vector<int>& pages,
                      const QString& rotation, int sourceIndex)
{
    return placePages(p, pages, [&](int page) {
        ImageSource image;
        image.path = loadPath;
        image.kind = kSourceTiff;
        image.page = page;
        image.rotation = rotation;
        image.sourceIndex = sourceIndex;
        return p.composer.AddImagePage(image, p.state);
    });
}

int AddPDFPagesToPDF(MultipagePlacement& p, pdfengine::Context& context, PDFSourceOpener& opener,
                     const QString& path, const std::vector<int>& pages, const QString& rotation,
                     int sourceIndex)
{
    const int document = opener.OpenSourcePDF(context, path);
    // A source that could not be opened returns -1 and needs no close; an opened one is closed on
    // every path below, including the exception path.
    if (document == -1)
        return -1;
    int added = 0;
    try {
        // The source's own warning is noted as page 0 before any page. What its files leave out is
        // asked only after all pages, while the document is still open.
        p.composer.noteLoadWarning(0, context.pdiSourceWarning(document));
        added = placePages(p, pages, [&](int page) {
            ImportedPageSource source;
            source.document = document;
            source.page = page;
            source.rotation = rotation;
            source.sourceIndex = sourceIndex;
            return p.composer.AddImportedPage(source, p.state);
        });
        p.composer.noteLoadWarning(0, context.pdiLeftOutWarning(document));
    } catch (...) {
        context.closePdi(document);
        throw;
    }
    context.closePdi(document);
    return added;
}

}  // namespace tamvero::engine
