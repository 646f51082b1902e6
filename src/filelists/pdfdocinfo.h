#pragma once
// The document-information probe of one PDF file: page count, protection
// and the four information texts, as the file lists show them.
//
// Each call makes its own short-lived engine context, so calls may run on
// any thread at the same time; nothing is shown and nothing is kept.
#include <QString>

namespace tamvero::filelists {

struct PDFDocInfoRecord {
    // Field limits in characters (the fields' sizes without terminator).
    static constexpr qsizetype kPagesMax = 7;
    static constexpr qsizetype kSecurityMax = 23;
    static constexpr qsizetype kTextMax = 255;
    static constexpr qsizetype kKeywordsMax = 511;

    int nPageCount = 0;   // -2 protected, -1 unreadable
    int bProtected = 0;   // 1 when a password is needed
    QString szPages;      // "%d", "*" protected, "-" unreadable
    QString szSecurity;   // "Unprotected", "Password protected", "Can't Access PDF"
    QString szTitle;
    QString szAuthor;
    QString szSubject;
    QString szKeywords;

    // Count and flag 0, every text empty (what callers do before a read).
    void reset();
};

// The security texts.
QString unprotectedText();
QString passwordProtectedText();
QString cantAccessPdfText();

// Reads the information of the PDF at `path` into `record` (filled in
// every case) and answers 1 when the information was read, 0 otherwise:
// - opens for import: its count, "Unprotected", its texts;
// - needs a password to open: -2, "*", "Password protected", texts "*";
// - opens only for its information (damaged beyond import, no pages):
//   its count, "Unprotected", its texts;
// - does not open at all, or any engine failure: -1, "-",
//   "Can't Access PDF", texts "-".
// Texts are cut to their fields. Only regular files are opened.
int ReadPDFFileInfo(const QString& path, PDFDocInfoRecord& record);

}  // namespace tamvero::filelists
