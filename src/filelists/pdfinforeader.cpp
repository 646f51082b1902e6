#include "filelists/pdfinforeader.h"

#include "filelists/pdfdocinfo.h"
#include "pdfengine/stop.h"

namespace tamvero::filelists {

PdfInfoTexts readPdfInfoTexts(const QString& path)
{
    PDFDocInfoRecord record;
    ReadPDFFileInfo(path, record);
    return {record.szPages, record.szSecurity, record.szTitle,
            record.szAuthor, record.szSubject, record.szKeywords};
}

PdfInfoReader enginePdfInfoReader() { return &readPdfInfoTexts; }

PdfInfoTexts readPdfInfoUnlessStopped(const PdfInfoReader& reader, const QString& path,
                                      const std::function<bool()>& stop)
{
    // The engine's contexts made by the read have no check of their own:
    // they ask this one.
    const pdfengine::StopScope scope(stop);
    return reader(path);
}

}  // namespace tamvero::filelists
