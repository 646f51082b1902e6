#include "engine/finisheddocuments.h"

#include "engine/destinationnaming.h"
#include "pdfengine/error.h"

#include <QFile>

namespace tamvero::engine {

FinishedDocuments::FinishedDocuments(DestinationResolver& resolver, pdfengine::CommitGroup::Limits limits)
    : m_resolver(resolver), m_group(limits)
{
}

FinishedDocuments::~FinishedDocuments()
{
    for (const Written& w : m_waiting)
        m_resolver.dropPending(w.target);
}

bool FinishedDocuments::add(DestinationDocument& doc, int sources, DocumentFailure* failure)
{
    const QString target = doc.target();
    const bool writes = doc.isOpen() && doc.hasPages() && doc.hasTarget();
    if (!doc.finish(failure, writes ? &m_group : nullptr))
        return false;
    if (writes) {
        m_waiting.push_back({target, sources});
        m_resolver.notePending(target);
    }
    return true;
}

QString notNamedText(const QString& target)
{
    return DestinationResolver::exists(target)
               ? QStringLiteral("\"%1\" was not written: another file took its name meanwhile").arg(target)
               : QStringLiteral("\"%1\" was not written: it could not be given its name").arg(target);
}

bool FinishedDocuments::commit(std::vector<Written>* written, DocumentFailure* failure, QStringList* notNamed)
{
    if (m_waiting.empty())
        return true;
    const std::vector<Written> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const Written& w : waiting)
        m_resolver.dropPending(w.target);
    std::vector<pdfengine::CommitGroup::Outcome> outcomes;
    try {
        outcomes = m_group.commit();
    } catch (const pdfengine::Error& e) {
        if (failure)
            *failure = {e.number(),
                        engineErrorText(e.number(), QString::fromStdString(e.what()), waiting.front().target),
                        QString::fromUtf16(kBuildingCaption)};
        return false;
    }
    bool allNamed = true;
    for (std::size_t i = 0; i < outcomes.size() && i < waiting.size(); ++i) {
        if (outcomes[i].named) {
            m_resolver.noteCreated(waiting[i].target);
            if (written)
                written->push_back(waiting[i]);
        } else {
            allNamed = false;
            if (notNamed)
                notNamed->append(waiting[i].target);
        }
    }
    if (!allNamed && failure)
        *failure = {0, createDestinationFailedText(), QString::fromUtf16(kCreateFailedCaption)};
    return allNamed;
}

}  // namespace tamvero::engine
