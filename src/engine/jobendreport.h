#pragma once
// The box that ends a job in the window, a build as each tool: what the
// job did, in the lines the list modes print (one source of truth: the
// job's problem and warning lines, jobwarnings.h and
// CPDFConverterDialog::problems()).
//
// - Every source gave its pages (as many sources built as the job had,
//   and no problem line): the job's own success text, alone, or, when
//   pages came with less than their sources hold or a document took
//   another name than its own, followed by the first of those lines
//   ("warning: ...", "note: ...").
// - Otherwise the text never claims success: the cancel text or a count of
//   the sources that gave their pages ("Building finished: 2 of 3 sources
//   were built."), then what is on disk ("Kept: "a.pdf"." or "Nothing was
//   kept: no PDF file was written."), then the first lines that say why.
// The details hold every line, problems first, then warnings prefixed
// "warning: " and notes prefixed "note: " as the list modes print them,
// for reading and copying.
#include <QString>
#include <QStringList>

namespace tamvero::engine {

// What a finished job did, as its window reports it.
struct JobOutcome {
    // The job's own texts.
    QString caption;
    QString successText;    // "Building complete successful."
    QString cancelledText;  // "Building process has been canceled."
    QString nothingText;    // "No files has been converted to PDF document."
    // How many sources gave their pages: "%1 of %2 sources were built."
    QString countFormat;
    // The opening of a count that is no success: "Building finished: ".
    QString finishedPrefix;

    int sources = 0;       // sources of the job: every one the user chose, those left out included
    int sourcesDone = 0;   // sources that gave their pages
    bool cancelled = false;
    QStringList written;   // files named on disk, full paths, in order
    QStringList problems;  // what was not built or written, one line each
    QStringList warnings;  // what came with less than its source holds
    // What the user should know of the files written although nothing was
    // lost: a destination written under another name than its own.
    QStringList notes;
};

// The end box: caption, text, the lines for reading and copying, and the
// box type (MB_OK with the information or warning icon).
struct JobEndBox {
    QString caption;
    QString text;
    QString details;
    unsigned type = 0;
};

class JobEndReport {
public:
    // Lines of the details shown in the text itself (the rest are counted).
    static constexpr int kLinesInText = 3;
    // Files named in the text's "Kept:" sentence (the rest are counted).
    static constexpr int kFilesInText = 3;

    static JobEndBox compose(const JobOutcome& outcome);

    // Every source gave its pages (counted, not only without a problem
    // line), something was written, and nothing was lost.
    static bool isComplete(const JobOutcome& outcome);
    // "Kept: "a.pdf", "b.pdf" and 2 more PDF files." or "Nothing was kept:
    // no PDF file was written."
    static QString keptText(const QStringList& written);
};

}  // namespace tamvero::engine
