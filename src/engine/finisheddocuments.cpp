/*
 * Carries finished destination documents into the commit batch and keeps the resolver's record of
 * taken names in step with it. add hands a written document to the group and marks its target
 * pending. collect and finish pass each report through settle, which records named targets as
 * created and frees lost ones. The destructor frees the targets still waiting.
 */
#include "engine/finisheddocuments.h"

#include "engine/destinationnaming.h"

namespace tamvero::engine {

FinishedDocuments::FinishedDocuments(DestinationResolver& resolver, sysfile::CommitGroup::Limits limits,
                                     sysfile::CommitCalls& calls)
    : m_resolver(resolver), m_commits(limits, calls)
{
}

FinishedDocuments::~FinishedDocuments()
{
    for (const Written& w : m_commits.discardWaiting())
        m_resolver.dropPending(w.target);
}

bool FinishedDocuments::add(DestinationDocument& doc, int sources, DocumentFailure* failure)
{
    const QString target = doc.target();
    const bool writes = doc.isOpen() && doc.hasPages() && doc.hasTarget();
    // Only a document that will be written gets the group; any other is discarded by finish and
    // notes nothing, so it never reserves a name.
    if (!doc.finish(failure, writes ? &m_commits.group() : nullptr))
        return false;
    if (writes) {
        m_commits.noteHandedOver({target, sources});
        m_resolver.notePending(target);
        m_commits.queueIfDue();
    }
    return true;
}

FinishedDocuments::Report FinishedDocuments::collect() { return settle(m_commits.collect()); }

FinishedDocuments::Report FinishedDocuments::finish() { return settle(m_commits.finish()); }

FinishedDocuments::Report FinishedDocuments::settle(Report report)
{
    for (const Written& w : report.named)
        m_resolver.noteCreated(w.target);
    for (const OutputCommits::Lost& lost : report.lost)
        m_resolver.dropPending(lost.file.target);
    return report;
}

}  // namespace tamvero::engine
