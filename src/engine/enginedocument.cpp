/*
 * Writes one destination PDF and words the failures of a build. DestinationDocument::open checks
 * the passwords, sets up an engine context with the compatibility, passwords and permissions that
 * the job's security settings give, and begins the document under a provisional name in the
 * destination folder. setTarget then names the final path, and finish closes the document and
 * either moves it there or hands it to a commit group. discard, which open and the destructor also
 * run, drops the context. The free functions turn system error numbers and engine errors into the
 * English failure texts.
 */
#include "engine/enginedocument.h"

#include "engine/jobsettingsloader.h"
#include "engine/jobwarnings.h"

#include "engine/destinationnaming.h"
#include "sysfile/folders.h"
#include "sysfile/provisionalfiles.h"
#include "platform/pathutil.h"
#include "platform/textconvert.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvero::engine {

namespace {

std::string utf8(const QString& text) { return platform::toEngineText(text); }

// A provisional name no other file holds: the counter sets it apart from
// this process's other documents and the process id in it from those of
// other live processes; the leftovers of ended processes are swept from
// the folder before its first document (open()). No file system lookup is
// needed, which a build of thousands of small documents would pay for each.
QString provisionalNameIn(const QString& folder)
{
    // One counter serves every document of the process, and fetch_add keeps the names distinct
    // across threads.
    static std::atomic<unsigned> counter{0};
    return platform::joinPath(folder,
                              QString::fromStdString(sysfile::provisionalBuildName(counter.fetch_add(1))));
}

void removeFile(const QString& path)
{
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

}  // namespace

QString systemErrorText(int error)
{
    // The C library's own description, never translated (strerror follows
    // the locale, and every other text of the program is English).
    if (const char* description = ::strerrordesc_np(error))
        return QString::fromUtf8(description);
    return QStringLiteral("system error %1").arg(error);
}

namespace {

// `text` followed by the system's reason, when one is known.
QString withReason(const QString& text, int systemError)
{
    // With no known error the text stays unchanged; otherwise "\nReason: <description>." is
    // appended.
    return systemError == 0 ? text : text + QStringLiteral("\nReason: %1.").arg(systemErrorText(systemError));
}

// An exceeded disk quota counts as a full disk, the same as no space left, for the free-space
// advice.
bool diskFull(int systemError) { return systemError == ENOSPC || systemError == EDQUOT; }

}  // namespace

namespace {

constexpr const char16_t* kCreateFailed = u"Creating destination PDF file failed.";

// What stood in the way of a destination, said after kCreateFailed when
// the program's words (a file holds the name) would be a false guess; empty
// when they are true: no reason known, the name taken (EEXIST), or an
// existing file this user may not write to.
QString obstacleText(int systemError, bool existingFile)
{
    switch (systemError) {
    case 0:
    case EEXIST:
        return {};
    case EISDIR:
        return QStringLiteral("A folder of that name is in the way of the PDF file.");
    case ENOTDIR:
        return QStringLiteral("A file stands where a folder of the destination path should be.");
    case EACCES:
    case EPERM:
        // On an existing file a permission refusal fits the program's words about read-only files,
        // so those words stay; on a new name the refusal means the folder would not take the file.
        return existingFile ? QString()
                            : QStringLiteral("The destination folder does not let this user create files in it.");
    default:
        return QStringLiteral("The destination PDF file could not be created.");
    }
}

// kCreateFailed, then `programWords` where they are true or what happened,
// then the system's reason.
QString destinationFailedText(const QString& programWords, int systemError, bool existingFile)
{
    const QString obstacle = obstacleText(systemError, existingFile);
    // An obstacle replaces the program's words rather than being added to them: EISDIR gives
    // "Creating destination PDF file failed.\nA folder of that name is in the way of the PDF
    // file.", and the reason line follows.
    const QString said = obstacle.isEmpty() ? programWords : u'\n' + obstacle;
    return withReason(QString::fromUtf16(kCreateFailed) + said, systemError);
}

}  // namespace

QString createDestinationFailedText(int systemError, bool existingFile)
{
    return destinationFailedText(QStringLiteral("\nDestination PDF file already exist "
                                                "and please check whether:\n(1) the PDF file has been used by other "
                                                "programs.\n(2) the PDF file has 'Read-only' or 'Hidden' attributes."),
                                 systemError, existingFile);
}

QString documentFailureLine(const QString& document, const QString& text)
{
    // The document name is prefixed in quotes only when there is one and the text does not already
    // contain it, so no name appears twice.
    return printableLine(document.isEmpty() || text.contains(document)
                             ? text
                             : QStringLiteral("\"%1\": %2").arg(document, text));
}

QString textNamingDocuments(const QString& text, const QStringList& documents)
{
    constexpr qsizetype kShown = 10;
    QString named = text;
    // A blank line separates the text from the names, which follow one per line up to ten; with 13
    // documents, ten are named and "(and 3 more)" ends the text.
    if (!documents.isEmpty())
        named += u'\n';
    for (qsizetype i = 0; i < documents.size() && i < kShown; ++i)
        named += u'\n' + documents[i];
    if (documents.size() > kShown)
        named += QStringLiteral("\n(and %1 more)").arg(documents.size() - kShown);
    return named;
}

QString engineErrorText(const pdfengine::Error& error, const QString& path)
{
    return engineErrorText(error.number(), QString::fromStdString(error.what()), path, error.systemError());
}

QString engineErrorText(int number, const QString& engineMessage, const QString& path, int systemError)
{
    switch (number) {
    // The program's words are shown unless the system error names a clearer obstacle, and the file
    // is treated as not existing.
    case pdfengine::errc::CannotCreateOutput:
        return destinationFailedText(QStringLiteral("\nDestination PDF file already "
                                                    "exist and please check whether\n(1) the PDF file has been used by "
                                                    "other programs.\n(2) the PDF file has 'Read-only' or 'Hidden' "
                                                    "attributes."),
                                     systemError, false);
    case pdfengine::errc::WriteFailed: {
        // The free-space advice is added only when no system error is known or the disk is full; a
        // permission error, for example, gets the reason alone.
        const bool adviceFits = systemError == 0 || diskFull(systemError);
        return withReason(QStringLiteral("Couldn't write %1.").arg(path)
                              + (adviceFits ? QStringLiteral("\nEnsure your free disk space is enough!") : QString()),
                          systemError);
    }
    case pdfengine::errc::NeedsPdf15Alias:
    case pdfengine::errc::NeedsPdf15:
        return QStringLiteral(
            "Current PDF settings need PDF version 1.5 or above.\nPlease set current PDF version to "
            "\"PDF 1.5\" or above\nin \"PDF Security -> PDF Security Level\" setting options.");
    case pdfengine::errc::ProtectedSource:
        return QStringLiteral("Current PDF file: %1\nhas been protected by user/owner PDF password.\n"
                              "Can't load it successful, skip loading it.")
            .arg(path);
    default:
        return engineMessage;
    }
}

bool securityPasswordMissing(const PDFJobSettings& job)
{
    // With security off no password is needed; otherwise an enabled password left empty stops open
    // before any engine context is made.
    if (job.SecurityLevel == 0)
        return false;
    return (job.UserPasswordEnabled == 1 && job.UserPassword.empty())
           || (job.OwnerPasswordEnabled == 1 && job.OwnerPassword.empty());
}

QString unreadablePasswordsText()
{
    return QStringLiteral("The stored PDF passwords could not be read (the key that protects them "
                          "was changed or lost).\nNo PDF file has been built. Please enter the "
                          "passwords again in the \"PDF Security\" settings.");
}

QString compatibilityFor(const PDFJobSettings& job, const QString& jobTypes)
{
    // Jobs that accept PDF sources always get 1.6. Otherwise levels 1, 2 and 3 give 1.3, 1.4 and
    // 1.5, and level 0 or any other value gives 1.6.
    if (jobTypesIncludePdf(jobTypes))
        return QStringLiteral("1.6");
    switch (job.SecurityLevel) {
    case 1: return QStringLiteral("1.3");
    case 2: return QStringLiteral("1.4");
    case 3: return QStringLiteral("1.5");
    default: return QStringLiteral("1.6");
    }
}

QString permissionsFor(const PDFJobSettings& job)
{
    // Permissions need both security and an owner password; without them the empty list means open
    // sets no permissions parameter.
    if (job.SecurityLevel == 0 || !job.OwnerPasswordEnabled)
        return {};
    QString words;
    // Each flag adds its space-terminated keyword only when it is exactly 1.
    auto add = [&words](int on, const char16_t* word) {
        if (on == 1)
            words += QString::fromUtf16(word);
    };
    add(job.DisablePrint, u"noprint ");
    add(job.DisableModify, u"nomodify ");
    add(job.DisableCopyAndExtract, u"nocopy ");
    add(job.DisableComment, u"noannots ");
    // Level 1 takes only the first four restrictions, so DisableAssemble set on its own at level 1
    // leaves the list empty.
    if (job.SecurityLevel > 1) {
        add(job.DisableAssemble, u"noassemble ");
        add(job.DisableAccess, u"noaccessible ");
        add(job.DisableFormFieldFilling, u"noforms ");
        add(job.DisableHighResolutionPrint, u"nohiresprint ");
    }
    return words;
}

DestinationDocument::DestinationDocument(const PDFJobSettings& job, QString jobTypes)
    : m_job(job), m_jobTypes(std::move(jobTypes))
{
}

DestinationDocument::~DestinationDocument() { discard(); }

bool DestinationDocument::canReplace(const QString& path, int* systemError)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    int refusal = 0;
    bool replaceable = false;
    if (::lstat(native.constData(), &st) != 0) {
        // A name that does not exist can be taken; any other lookup failure refuses with the error
        // that failedCallError reports.
        replaceable = errno == ENOENT;
        refusal = replaceable ? 0 : pdfengine::failedCallError();
    } else if (S_ISREG(st.st_mode)) {
        // An existing regular file can be replaced only when this user may write to it.
        replaceable = ::access(native.constData(), W_OK) == 0;
        refusal = replaceable ? 0 : pdfengine::failedCallError();
    } else if (S_ISDIR(st.st_mode)) {
        // A folder refuses with EISDIR. Any other kind of entry, including a link, since lstat
        // does not follow it, is refused with no error number.
        refusal = EISDIR;
    }
    if (systemError)
        *systemError = refusal;
    return replaceable;
}

bool DestinationDocument::open(const QString& folder, DocumentFailure* failure)
{
    // Any document still open is dropped first, so open can be called again for the next document.
    discard();
    m_hasPages = false;
    m_target.clear();
    auto fail = [&](int number, const QString& text, const char16_t* caption) {
        if (failure)
            *failure = {number, text, QString::fromUtf16(caption)};
        // A failure never leaves a half-set context behind, so a later finish has nothing to do
        // and returns true.
        m_context.reset();
        return false;
    };
    // This check runs before any context exists, so a job with missing passwords fails without
    // touching the folder.
    if (securityPasswordMissing(m_job))
        return fail(0, unreadablePasswordsText(), kBuildingCaption);
    try {
        m_context = std::make_unique<pdfengine::Context>();
        pdfengine::Context& c = *m_context;
        c.setStopCheck(m_stopCheck);
        c.setParameter("compatibility", utf8(compatibilityFor(m_job, m_jobTypes)));
        if (m_job.SecurityLevel != 0) {
            if (m_job.UserPasswordEnabled)
                c.setParameter("userpassword", m_job.UserPassword);
            if (m_job.OwnerPasswordEnabled)
                c.setParameter("masterpassword", m_job.OwnerPassword);
        }
        const QString permissions = permissionsFor(m_job);
        if (!permissions.isEmpty())
            c.setParameter("permissions", utf8(permissions));
    } catch (const pdfengine::Error& e) {
        return fail(e.number(), engineErrorText(e, folder), kBuildingCaption);
    }
    // The folder is visited before the provisional name is made, because leftovers of ended
    // processes must be swept before the folder's first document.
    m_sweep.visit(platform::nativePath(folder));
    m_provisional = provisionalNameIn(folder);
    try {
        // -1 means the engine could not create the file, and errsystem supplies the error for the
        // message.
        if (m_context->beginDocument(platform::nativePath(m_provisional),
                                     m_job.DocumentOptionList) == -1) {
            m_provisional.clear();
            return fail(0, createDestinationFailedText(m_context->errsystem()), kCreateFailedCaption);
        }
        SetDocumentOptions(*m_context, m_job, JobKind::Build);
    } catch (const pdfengine::Error& e) {
        m_provisional.clear();
        return fail(e.number(), engineErrorText(e, folder), kBuildingCaption);
    }
    return true;
}

void DestinationDocument::setTarget(const QString& path, bool overwrite)
{
    m_target = path;
    m_overwrite = overwrite;
}

void DestinationDocument::discard()
{
    // Destroying the context removes the engine's temporary file; the
    // provisional name was never written.
    m_context.reset();
    m_provisional.clear();
}

bool DestinationDocument::finish(DocumentFailure* failure, sysfile::CommitGroup* group)
{
    if (!m_context)
        return true;
    // With no pages or no target name, nothing is written and the call still succeeds.
    if (!m_hasPages || m_target.isEmpty()) {
        discard();
        return true;
    }
    const QString target = m_target;
    try {
        if (group) {
            // With a commit group, the group receives the target and the overwrite choice, and the
            // provisional file is not renamed here.
            m_context->close(*group, m_overwrite, platform::nativePath(target));
            m_context.reset();
            m_provisional.clear();
            return true;
        }
        m_context->close();
    } catch (const pdfengine::Error& e) {
        discard();
        if (failure)
            *failure = {e.number(), engineErrorText(e, target), QString::fromUtf16(kBuildingCaption)};
        return false;
    }
    m_context.reset();
    const std::string from = platform::nativePath(m_provisional);
    const std::string to = platform::nativePath(target);
    // Overwriting uses rename, which replaces an existing target; otherwise renameNoReplace
    // refuses a name that is taken.
    const bool renamed = m_overwrite ? ::rename(from.c_str(), to.c_str()) == 0 : sysfile::renameNoReplace(from, to);
    // The error is read before the provisional file is removed, because the unlink could change
    // errno; after a successful rename the empty path removes nothing.
    const int renameError = renamed ? 0 : pdfengine::failedCallError();
    removeFile(renamed ? QString() : m_provisional);
    m_provisional.clear();
    if (!renamed) {
        if (failure)
            *failure = {0, createDestinationFailedText(renameError), QString::fromUtf16(kCreateFailedCaption)};
        return false;
    }
    return true;
}

}  // namespace tamvero::engine
