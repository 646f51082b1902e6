#include "filelists/pdfinforeader.h"

#include "filelists/pdfdocinfo.h"

namespace tamvero::filelists {

PdfInfoTexts readPdfInfoTexts(const QString& path)
{
    PDFDocInfoRecord record;
    ReadPDFFileInfo(path, record);
    return {record.szPages, record.szSecurity, record.szTitle,
            record.szAuthor, record.szSubject, record.szKeywords};
}

PdfInfoReader enginePdfInfoReader() { return &readPdfInfoTexts; }

}  // namespace tamvero::filelists
