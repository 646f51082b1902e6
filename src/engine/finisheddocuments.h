#pragma once
// The build's finished documents on their way to their names.
//
// A one-to-one build of thousands of small sources hands its finished
// documents to this batch, which commits them in groups on a thread of its
// own while the build makes the next documents (see outputcommits.h). For
// every document, as for a single one:
//   - it appears under its name only with all of its data on disk; a crash
//     before the commit leaves only hidden temporary files;
//   - it counts as written (answered as named) only once it is named;
//   - when the data of its group cannot be made durable, no document of the
//     group is named, no temporary file is left, and each is answered as
//     lost with a line that names it.
// While a document waits, its name counts as taken by the job for the
// destination naming (DestinationResolver::notePending), so a later
// document never takes the same name.
#include "engine/enginedocument.h"
#include "engine/outputcommits.h"

#include <QString>

namespace tamvero::engine {

class DestinationResolver;

class FinishedDocuments {
public:
    using Written = OutputCommits::File;
    using Report = OutputCommits::Report;

    FinishedDocuments(DestinationResolver& resolver, sysfile::CommitGroup::Limits limits = {},
                      sysfile::CommitCalls& calls = sysfile::systemCommitCalls());
    ~FinishedDocuments();  // discards documents not yet queued (their names stay free)
    FinishedDocuments(const FinishedDocuments&) = delete;
    FinishedDocuments& operator=(const FinishedDocuments&) = delete;

    // Finishes doc as DestinationDocument::finish does, but leaves its
    // syncing and naming to the batch, which starts committing once enough
    // documents wait (or the oldest waited long enough). sources: the
    // sources built into it.
    bool add(DestinationDocument& doc, int sources, DocumentFailure* failure);

    // The documents named or lost since the last call, without waiting.
    Report collect();
    // Commits every waiting document and answers those not yet answered.
    Report finish();

private:
    Report settle(Report report);

    DestinationResolver& m_resolver;
    OutputCommits m_commits;
};

}  // namespace tamvero::engine
