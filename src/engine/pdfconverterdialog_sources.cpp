// The build's multipage sources: source PDFs (every page, through page
// import, with the owner-password handling) and counted TIFF files (the
// pages chosen on the TIFF page; multipage old-style JPEG files through a
// temporary JPEG copy).
#include "engine/multipagesources.h"
#include "engine/pagelists.h"
#include "engine/pdfconverterdialog.h"
#include "engine/pdfsourceopener.h"
#include "platform/messagebox.h"
#include "platform/pathutil.h"

namespace tamvero::engine {

bool CPDFConverterDialog::askContinueAfterPageError(int page, const BuildSource& source, const QString& checkText)
{
    platform::MessageBoxRequest request;
    request.text = pageLoadErrorText(page, source.name);
    request.caption = QStringLiteral("Building...");
    request.type = platform::MB_ICONWARNING | platform::MB_YESNO;
    request.checkText = checkText;
    request.owner = m_ui.messageOwner();
    const platform::MessageBoxResult answer = platform::showMessageBox(request);
    if (answer.id != platform::IDYES)
        m_control.cancel();
    return answer.checked;
}

bool CPDFConverterDialog::placeMultipageSource(DestinationDocument& doc, const BuildSource& source, int index,
                                               int* placed)
{
    *placed = 0;
    const int kind = GetSourceKind(platform::extensionKey(source.path));
    if (kind != kSourcePdf && kind != kSourceTiff)
        return false;

    MultipagePlacement placement{*m_composer, m_composition, *m_job, m_control, {}, {}, nullptr};
    const auto showPages = [this, &source](int done, int total) {
        m_progress.update([&](platform::JobProgressSnapshot& p) {
            p.pageBar = {0, total, done};
            p.pageCountText = platform::progressCountText(done, total);
            p.pagePercentText = platform::progressPercentText(done, total);
            p.pageText = source.name;
        });
    };
    placement.progress = showPages;

    if (kind == kSourcePdf) {
        PDFSourceOpener opener(m_passwords, [this](const QString& path) { return m_ui.askOwnerPassword(path); },
                               m_ui.messageOwner());
        int count = 0;
        if (GetPDFPageCount(source.path, opener, count, m_ui.messageOwner()) != 1)
            return true;  // stays closed: not built
        const std::vector<int> pages = BuildPDFSourcePageList(*m_job, count);
        placement.alwaysSkip = &m_passwords.skipPdfPages;
        placement.askContinue = [this, &source](int page) {
            return askContinueAfterPageError(page, source, alwaysSkipPDFPagesText());
        };
        showPages(0, int(pages.size()));
        *placed = std::max(0, AddPDFPagesToPDF(placement, doc.context(), opener, source.path, pages, source.rotation));
        return true;
    }

    // TIFF: counted files take the page loop; others are plain images.
    auto copy = std::make_unique<TemporaryTIFFCopy>();
    const PreparedTIFFSource prepared =
        PrepareTIFFSource(source.path, source.name, *copy, [this, &showPages](int copied, int count) {
            showPages(std::min(copied, count), count);
            return m_control.checkpoint();
        });
    if (!prepared.counted)
        return false;
    if (prepared.temporary)
        m_temporaryCopies.push_back(std::move(copy));  // read until the document is written
    const std::vector<int> pages = BuildPageList(*m_job, prepared.info.pageCount);
    placement.alwaysSkip = &m_skipTIFFPages;
    placement.askContinue = [this, &source](int page) {
        return askContinueAfterPageError(page, source, alwaysSkipTIFFPagesText());
    };
    showPages(0, int(pages.size()));
    *placed = AddTIFFPagesToPDF(placement, prepared.loadPath, pages, source.rotation, index);
    return true;
}

}  // namespace tamvero::engine
