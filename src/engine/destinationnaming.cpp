/*
 * Builds a job's destination paths from its General values and each source, and settles what
 * happens when a destination is taken. MakeDestinationPath and MakePageDestinationPath join a
 * folder choice and a name choice. DestinationResolver::resolve then tries candidates, taking the
 * policy in force from policyFor and, under policy 3, asking through ask(), whose answer is
 * remembered for the rest of the job. The created and pending sets, which the caller fills through
 * noteCreated and notePending, make the job's own files count as taken.
 */
#include "engine/destinationnaming.h"

#include "platform/pathutil.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tamvero::engine {

namespace {

// Cuts at the last dot only when that dot is past the first character: "scan.v2.jpg" gives
// "scan.v2", while ".hidden" and "notes" stay whole.
QString baseNameOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

// Build mode 1 names the one document by the set name alone. Otherwise the source's base name is
// used, taken from the path's file name when the list gave none, and the set name is prefixed when
// nameOption is 1: set name "Set" and source "a.jpg" give "Set_a".
QString destinationName(const BuildJobInput& job, const BuildSource& source, int mode)
{
    const BuildGeneralValues& g = job.general;
    if (mode == 1)
        return g.name;
    const QString own = baseNameOf(source.name.isEmpty() ? platform::fileNamePart(source.path)
                                                        : source.name);
    return g.nameOption == 1 ? g.name + u'_' + own : own;
}

// The set folder wins when it is chosen. A hand-off start, or one PDF per source from a recursive
// scan, writes beside each source, and every other case writes to the file browser's folder.
QString destinationFolder(const BuildJobInput& job, const BuildSource& source, int mode)
{
    const BuildGeneralValues& g = job.general;
    if (g.pathOption == 1)
        return g.folder;
    if (job.listMode || (mode == 0 && job.recursive))
        return platform::folderPart(source.path);
    return job.currentFolder;
}

}  // namespace

bool jobTypesIncludePdf(const QString& jobTypes)
{
    // The key must be followed by a space, so ".pdfx " does not match.
    return jobTypes.contains(QLatin1StringView(".pdf "), Qt::CaseInsensitive);
}

QString MakeDestinationPath(const BuildJobInput& job, const BuildSource& source, int buildMode)
{
    return platform::joinPath(destinationFolder(job, source, buildMode),
                              QString(destinationName(job, source, buildMode) + u".pdf"));
}

QString MakePageDestinationPath(const BuildJobInput& job, const BuildSource& source,
                                int namingMode, int n)
{
    return platform::joinPath(destinationFolder(job, source, namingMode),
                              QString(destinationName(job, source, namingMode) + u'_'
                                          + QString::number(n) + u".pdf"));
}

QString MakeNumberedFileName(const QString& firstCandidate, int n)
{
    const QString name = platform::fileNamePart(firstCandidate);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the file name part is searched for the dot, so a dot in a folder name is never cut at:
    // "/out/a.b.pdf" with n 2 keeps the 8 characters "/out/a.b" and gives "/out/a.b (2).pdf".
    const QString stem = firstCandidate.left(firstCandidate.size() - name.size()
                                             + (dot > 0 ? dot : name.size()));
    return stem + u" (" + QString::number(n) + u").pdf";
}

DestinationResolver::DestinationResolver(const BuildJobInput& job, NewFileNameAsker asker)
    : m_job(job), m_asker(std::move(asker))
{
}

bool DestinationResolver::exists(const QString& path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as taken; an empty path never
    // does.
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool DestinationResolver::isSourcePath(const QString& path) const
{
    for (const BuildSource& s : m_job.sources)
        if (platform::isSamePath(s.path, path))
            return true;
    return false;
}

bool DestinationResolver::isOwnFile(const QString& path) const
{
    return m_created.contains(path) || m_pending.contains(path);
}

int DestinationResolver::effectivePolicy() const
{
    return m_remembered >= 0 ? m_remembered : m_job.general.existingFilePolicy;
}

int DestinationResolver::policyFor(const QString& path, bool* overwriteDisabled) const
{
    const bool protectedFile = isSourcePath(path) || isOwnFile(path);
    *overwriteDisabled = protectedFile || jobTypesIncludePdf(m_job.jobTypes);
    int policy = effectivePolicy();
    // The fallback to 3 applies only while no dialog choice is remembered, so a remembered
    // overwrite on a protected name takes the numbered name instead of asking again.
    if (policy == 1 && protectedFile) {
        // Never overwrite a source or this job's own output: a PDF source
        // is the user's decision (asked, overwrite disabled), anything else
        // takes the numbered name.
        policy = (m_remembered < 0 && isSourcePath(path) && jobTypesIncludePdf(m_job.jobTypes))
                     ? 3
                     : 0;
    }
    return policy;
}

QString destinationNotReplacedLine(const QString& candidate, bool skipped)
{
    return (skipped ? QStringLiteral("\"%1\" exists already and was not replaced (skipped, as chosen for "
                                     "existing destination files)")
                    : QStringLiteral("no new name was given for \"%1\""))
        .arg(candidate);
}

QString renamedDestinationLine(const QString& candidate, const QString& written)
{
    return QStringLiteral("\"%1\" exists already: the new PDF file is \"%2\"")
        .arg(candidate, platform::fileNamePart(written));
}

QStringList renamedDestinationLines(const QStringList& written, const QHash<QString, QString>& renamedFrom)
{
    QStringList lines;
    for (const QString& path : written)
        if (const auto own = renamedFrom.constFind(path); own != renamedFrom.constEnd())
            lines.append(renamedDestinationLine(*own, path));
    return lines;
}

QString DestinationResolver::ask(const QString& path, bool overwriteDisabled)
{
    if (!m_asker)
        return {};
    const NewFileNameAnswer answer = m_asker(platform::fileNamePart(path), overwriteDisabled);
    if (!answer.accepted)
        return {};
    int choice = answer.choice;
    // An overwrite picked while overwriting is disabled is treated as a new-name choice, and with
    // no name given that choice then skips.
    if (choice == 1 && overwriteDisabled)
        choice = 3;
    // The choice holds for every later conflict of the job. Choices 0, 1 and 2 return the same
    // path, so resolve's next pass applies them through policyFor, and choice 2 then reports a
    // policy skip.
    m_remembered = choice;
    if (choice == 3) {
        if (answer.newName.isEmpty())
            return {};
        return platform::joinPath(platform::folderPart(path), QString(answer.newName + u".pdf"));
    }
    return path;
}

QString DestinationResolver::resolve(const QString& candidate, bool* skipped, bool* existing)
{
    if (skipped)
        *skipped = false;
    if (existing)
        *existing = false;
    QString path = candidate;
    int n = 0;
    // Bounded against a dialog that keeps answering an existing name.
    for (int guard = 0; !path.isEmpty(); ++guard) {
        const bool onDisk = exists(path);
        if (existing)
            *existing = onDisk;
        // A name that another finished document of this job is waiting for counts as taken even
        // before it is on disk.
        if (!onDisk && !m_pending.contains(path))
            break;  // free
        bool overwriteDisabled = false;
        const int policy = policyFor(path, &overwriteDisabled);
        if (policy == 0) {
            // Numbering always restarts from the original candidate, so "a.pdf" tries "a (1).pdf",
            // then "a (2).pdf", and so on until one is free.
            path = MakeNumberedFileName(candidate, ++n);
        } else if (policy == 1) {
            break;  // replaced
        } else if (policy == 2) {
            if (skipped)
                *skipped = true;
            if (existing)
                *existing = false;
            return {};
        } else {
            // After more than 1000 passes the dialog is no longer shown, and the empty path ends
            // the loop as a skip that *skipped does not report.
            path = guard > 1000 ? QString() : ask(path, overwriteDisabled);
        }
    }
    if (existing && path.isEmpty())
        *existing = false;
    if (!path.isEmpty() && path != candidate)
        m_renamedFrom.insert(path, candidate);
    return path;
}

}  // namespace tamvero::engine
