#pragma once
// One destination document on the PDF engine: a context with the job's
// compatibility, passwords and permissions, document information, and its
// end: written under its final name when it received pages, or discarded
// without a trace when it received none.
//
// The document is begun under a provisional hidden name in the destination
// folder and gets its final name only when it is complete, so that
// - a destination that receives no page is never created, named or asked
//   about (an unrelated existing file of that name stays untouched);
// - an existing file is replaced only by a complete new one (never emptied
//   before the build, never lost to a failed job);
// - a failure leaves nothing behind (the engine's own temporary file and
//   the provisional file are removed).
#include "engine/pdfjobsettings.h"
#include "pdfengine/context.h"
#include "pdfengine/error.h"
#include "pdfengine/stop.h"
#include "sysfile/provisionalfiles.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tamvero::engine {

// What the system said of a failed call (an errno), in English whatever
// the locale: "Read-only file system", "No space left on device".
QString systemErrorText(int error);

// Texts of the engine error box. systemError: the errno of the failed open,
// write, sync or rename behind the error (0: none known), said after the
// text; a write failure other than a full disk drops the free-space advice,
// which would send the user the wrong way.
QString engineErrorText(int number, const QString& engineMessage, const QString& path, int systemError = 0);
QString engineErrorText(const pdfengine::Error& error, const QString& path);
// The box shown when a destination cannot be created or an existing one
// replaced, with the system's reason when one is known. The program's words
// (a file holds the name: used by other programs, read-only or hidden) stand
// where they are true: no reason known, the name taken (EEXIST), or
// existingFile (the destination is a file) with permission refused; else
// the box says what happened: a folder in the way (EISDIR), a file where a
// folder of the path should be (ENOTDIR), a folder that refuses new files.
QString createDestinationFailedText(int systemError = 0, bool existingFile = false);
// The line a job's report keeps of a failure box about `document` (the
// destination, or the source whose placing failed): the box's text on one
// line, after the document's name in quotes unless the text names it.
QString documentFailureLine(const QString& document, const QString& text);
// A failure box's text followed by the documents it concerns, one a line
// (the first ten, then how many more), so that the box names what was lost.
QString textNamingDocuments(const QString& text, const QStringList& documents);
inline constexpr const char16_t* kBuildingCaption = u"Building";
inline constexpr const char16_t* kCreateFailedCaption = u"Building ";

// A job that asks for security with a password switched on but empty: the
// settings page refuses such values, so the stored password no longer
// decrypts (the per-user key was replaced or lost). Nothing may be written
// then: the documents would come out unprotected.
bool securityPasswordMissing(const PDFJobSettings& job);
QString unreadablePasswordsText();

// Engine parameters of a job (also used by tests).
QString compatibilityFor(const PDFJobSettings& job, const QString& jobTypes);
QString permissionsFor(const PDFJobSettings& job);

// A failure of a document step: the engine's number (0 for failures of our
// own: the destination cannot be created or renamed) and its text.
struct DocumentFailure {
    int number = 0;
    QString text;
    QString caption;
};

class DestinationDocument {
public:
    DestinationDocument(const PDFJobSettings& job, QString jobTypes);
    ~DestinationDocument();  // discards an unfinished document
    DestinationDocument(const DestinationDocument&) = delete;
    DestinationDocument& operator=(const DestinationDocument&) = delete;

    // Creates the context, sets the parameters and begins the document in
    // folder under a provisional name. The first open in a folder removes
    // the provisional files that ended processes left there. False with
    // *failure filled.
    bool open(const QString& folder, DocumentFailure* failure);
    // The stop check of the contexts opened from now on
    // (pdfengine::Context::setStopCheck); a finish() it stops fails with
    // errc::Stopped and leaves nothing.
    void setStopCheck(pdfengine::StopCheck check) { m_stopCheck = std::move(check); }
    bool isOpen() const { return m_context != nullptr; }
    pdfengine::Context& context() { return *m_context; }

    // A source gave this document at least one page.
    void notePages() { m_hasPages = true; }
    bool hasPages() const { return m_hasPages; }

    // The final name; overwrite allows replacing an existing file there.
    void setTarget(const QString& path, bool overwrite);
    bool hasTarget() const { return !m_target.isEmpty(); }
    QString target() const { return m_target; }

    // Checks that an existing file may be replaced (a writable regular
    // file), without changing it. *systemError: the errno of the check
    // that refused, EISDIR for a folder (0 for another kind of file).
    static bool canReplace(const QString& path, int* systemError = nullptr);

    // Ends the document: with pages and a target, written and renamed to
    // the target (true); otherwise discarded (true, nothing written). False
    // with *failure when writing or renaming failed; nothing is left.
    // With group, the written document is handed to it instead, which makes
    // it durable and names it together with other documents (see
    // finisheddocuments.h); true then means written, not yet named.
    bool finish(DocumentFailure* failure, sysfile::CommitGroup* group = nullptr);
    // Drops the document without writing anything.
    void discard();

private:
    const PDFJobSettings& m_job;
    QString m_jobTypes;
    std::unique_ptr<pdfengine::Context> m_context;
    pdfengine::StopCheck m_stopCheck;
    QString m_provisional;
    QString m_target;
    bool m_overwrite = false;
    bool m_hasPages = false;
    sysfile::ProvisionalSweep m_sweep;
};

}  // namespace tamvero::engine
