/*
 * Reads one PDF's page count, protection and four information texts into a PDFDocInfoRecord, with
 * a new engine context for each call. ReadPDFFileInfo resets the record and first tries an import
 * open. If that fails, it sorts the failure into protected, stopped or other, and for other
 * failures retries in information mode. Every failed path fills the record through fillMarked with
 * one placeholder mark, while readValues and infoText turn the engine's answers into QStrings cut
 * to the record's field limits.
 */
#include "filelists/pdfdocinfo.h"

#include <cmath>
#include <exception>
#include <string>

#include "pdfengine/context.h"
#include "pdfengine/error.h"
#include "pdfengine/stop.h"
#include "platform/pathutil.h"
#include "platform/textconvert.h"

namespace tamvero::filelists {

namespace {

// The longest text taken from the engine per field before conversion.
constexpr std::size_t kEngineTextBytes = 2047;

// A record without values: `mark` stands in the pages and the four texts.
void fillMarked(PDFDocInfoRecord& record, int count, int isProtected, const QString& mark, const QString& security)
{
    // The count carries the kind of failure (-1 unreadable, -2 protected), and the same mark fills
    // the pages and all four texts.
    record.nPageCount = count;
    record.bProtected = isProtected;
    record.szPages = mark;
    record.szSecurity = security;
    record.szTitle = record.szAuthor = record.szSubject = record.szKeywords = mark;
}

void fillUnreadable(PDFDocInfoRecord& record)
{
    // Unreadable: count -1, pages and texts "-", security "Can't Access PDF", not protected.
    fillMarked(record, -1, 0, QStringLiteral("-"), cantAccessPdfText());
}

void fillProtected(PDFDocInfoRecord& record)
{
    // Protected: count -2, pages and texts "*", security "Password protected", bProtected 1.
    fillMarked(record, -2, 1, QStringLiteral("*"), passwordProtectedText());
}

QString infoText(pdfengine::Context& context, std::string_view key, int document, qsizetype maxChars)
{
    const std::string raw = context.pdiParameter(key, document, -1);
    // The raw engine text is first cut to 2047 bytes, then converted and cut to `maxChars`
    // characters; a 300-character title, say, comes back as its first 255.
    const std::string cut = platform::cutUtf8(raw, kEngineTextBytes);
    return platform::cutText(platform::fromUtf8(cut), maxChars);
}

void readValues(pdfengine::Context& context, int document, PDFDocInfoRecord& record)
{
    const double count = context.pdiValue("/Root/Pages/Count", document, -1);
    // The count arrives as a double: NaN, infinity, negatives and values from 2147483647 up become
    // -1 so the cast to int cannot overflow; 12.0 becomes 12.
    record.nPageCount = std::isfinite(count) && count >= 0 && count < 2147483647.0 ? static_cast<int>(count) : -1;
    // A valid count is shown as its decimal text cut to 7 characters ("12" for 12); an invalid one
    // shows "-".
    record.szPages = record.nPageCount >= 0
                         ? platform::cutText(QString::number(record.nPageCount), PDFDocInfoRecord::kPagesMax)
                         : QStringLiteral("-");
    record.szTitle = infoText(context, "/Info/Title", document, PDFDocInfoRecord::kTextMax);
    record.szAuthor = infoText(context, "/Info/Author", document, PDFDocInfoRecord::kTextMax);
    record.szSubject = infoText(context, "/Info/Subject", document, PDFDocInfoRecord::kTextMax);
    record.szKeywords = infoText(context, "/Info/Keywords", document, PDFDocInfoRecord::kKeywordsMax);
}

}  // namespace

void PDFDocInfoRecord::reset()
{
    nPageCount = 0;
    bProtected = 0;
    szPages.clear();
    szSecurity.clear();
    szTitle.clear();
    szAuthor.clear();
    szSubject.clear();
    szKeywords.clear();
}

QString unprotectedText() { return QStringLiteral("Unprotected"); }
QString passwordProtectedText() { return QStringLiteral("Password protected"); }
QString cantAccessPdfText() { return QStringLiteral("Can't Access PDF"); }

int ReadPDFFileInfo(const QString& path, PDFDocInfoRecord& record)
{
    // Resetting first keeps nothing from an earlier read of the same record.
    record.reset();
    if (path.isEmpty()) {
        fillUnreadable(record);
        return 0;
    }
    const std::string file = platform::nativePath(path);
    try {
        pdfengine::Context context;
        context.setParameter("pdiwarning", "false");
        // A negative handle means the import open failed; errnum then tells why.
        int document = context.openPdi(file, "");
        if (document >= 0) {
            record.bProtected = 0;
            record.szSecurity = unprotectedText();
            readValues(context, document, record);
            return 1;
        }
        if (context.errnum() == pdfengine::errc::ProtectedSource) {
            fillProtected(record);
            return 0;
        }
        // A stopped read is marked unreadable at once, without the information-mode retry.
        if (context.errnum() == pdfengine::errc::Stopped) {
            fillUnreadable(record);
            return 0;
        }
        // Damaged beyond import, or without pages: its information may
        // still be readable.
        document = context.openPdiDocument(file, "infomode=true");
        if (document < 0) {
            fillUnreadable(record);
            return 0;
        }
        record.bProtected = 0;
        record.szSecurity = unprotectedText();
        readValues(context, document, record);
        return 1;
    } catch (const std::exception&) {
        // A failed read is shown as unreadable, never as a file without
        // PDF information.
        fillUnreadable(record);
        return 0;
    } catch (const pdfengine::Stopped&) {
        // Stopped by the check of the work that reads (see
        // readPdfInfoUnlessStopped): what is read goes with that work.
        fillUnreadable(record);
        return 0;
    }
}

}  // namespace tamvero::filelists
