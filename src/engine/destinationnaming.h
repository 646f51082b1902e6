#pragma once
// Destination file names of a build: the path made from the General page's
// values and the source, the numbered form "name (n).pdf", the per-page
// form "name_n.pdf", and the resolution of an existing destination by the
// existing-file policy (numbered name, overwrite, skip, ask for a new name).
//
// A job never overwrites one of its own sources or a file it created
// earlier in the same job: where the policy says overwrite, such a conflict
// takes the numbered name instead (a source with PDF sources enabled asks,
// with overwriting disabled in the dialog).
#include "engine/buildjobinput.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace tamvero::engine {

// The path of the build's destination for source (build mode 0 or 1).
QString MakeDestinationPath(const BuildJobInput& job, const BuildSource& source, int buildMode);
// The same name with "_n" before ".pdf" (TIFF pages; numbering from 0).
QString MakePageDestinationPath(const BuildJobInput& job, const BuildSource& source,
                                int namingMode, int n);
// The candidate without its extension, " (n)" and ".pdf".
QString MakeNumberedFileName(const QString& firstCandidate, int n);

// The line a job's report keeps for an existing destination it did not
// write: skipped by the existing-file policy or the dialog's choice, or left
// without a new name (the dialog cancelled, or an empty name).
QString destinationNotReplacedLine(const QString& candidate, bool skipped);
// The line of a destination written under another name than its own (the
// numbered name, or a name from the dialog): "\"<candidate>\" exists
// already: the new PDF file is \"<written's file name>\"".
QString renamedDestinationLine(const QString& candidate, const QString& written);
// The lines of the files `written` that took another name than their own,
// as `renamedFrom` (written path -> its own name) holds them, in order.
QStringList renamedDestinationLines(const QStringList& written, const QHash<QString, QString>& renamedFrom);

// The answer of the "Get New PDF File Name" dialog.
struct NewFileNameAnswer {
    bool accepted = false;  // false: cancelled
    int choice = 3;         // 0 numbered, 1 overwrite, 2 skip, 3 the new name
    QString newName;        // without ".pdf" (choice 3)
};

// Shows the dialog (on the GUI thread) for the existing file's name.
using NewFileNameAsker =
    std::function<NewFileNameAnswer(const QString& existingFileName, bool overwriteDisabled)>;

// One job's resolution state: the remembered choice of the dialog and the
// files this job wrote.
class DestinationResolver {
public:
    DestinationResolver(const BuildJobInput& job, NewFileNameAsker asker);

    // -1 when none is remembered.
    int rememberedChoice() const { return m_remembered; }
    // The policy in force: the remembered choice, else the General page's.
    int effectivePolicy() const;

    // Resolves candidate: the path to write, or empty to skip the
    // destination. *skipped tells whether a skip was the policy's decision
    // (as opposed to a cancelled dialog). A path other than the candidate
    // is remembered with it (renamedFrom). *existing tells whether the path
    // answered exists (as exists() says), from the lookup that settled it:
    // the caller need not look it up again.
    QString resolve(const QString& candidate, bool* skipped = nullptr, bool* existing = nullptr);
    // Each path resolve() gave in place of its candidate -> that candidate.
    const QHash<QString, QString>& renamedFrom() const { return m_renamedFrom; }

    // The job wrote path; later conflicts with it never overwrite it.
    void noteCreated(const QString& path)
    {
        m_pending.remove(path);
        m_created.insert(path);
    }
    // A finished document waits to be named path (see FinishedDocuments):
    // until noteCreated or dropPending, path counts as taken by this job.
    void notePending(const QString& path) { m_pending.insert(path); }
    void dropPending(const QString& path) { m_pending.remove(path); }
    bool isOwnFile(const QString& path) const;
    bool isSourcePath(const QString& path) const;

    // Exists as a file system entry (a dangling link counts).
    static bool exists(const QString& path);

private:
    int policyFor(const QString& path, bool* overwriteDisabled) const;
    QString ask(const QString& path, bool overwriteDisabled);

    const BuildJobInput& m_job;
    NewFileNameAsker m_asker;
    int m_remembered = -1;
    QSet<QString> m_created;
    QSet<QString> m_pending;
    QHash<QString, QString> m_renamedFrom;
};

// True when the job's types include PDF sources.
bool jobTypesIncludePdf(const QString& jobTypes);

}  // namespace tamvero::engine
