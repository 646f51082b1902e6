#pragma once
// The build's finished documents on their way to their names.
//
// Making one small document durable and naming it costs two disk cache
// flushes, far more than writing it. A one-to-one build of thousands of
// small sources therefore hands its finished documents to this batch, which
// makes the data of all of them durable at once and then renames each (see
// pdfengine/commitgroup.h). For every document, as for a single one:
//   - it appears under its name only with all of its data on disk; a crash
//     before the commit leaves only hidden temporary files;
//   - it counts as written (returned by commit) only once it is named;
//   - when the data cannot be made durable, no document of the batch is
//     named and no temporary file is left.
// While a document waits, its name counts as taken by the job for the
// destination naming (DestinationResolver::notePending), so a later
// document of the same batch never takes the same name.
#include "engine/enginedocument.h"
#include "pdfengine/commitgroup.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tamvero::engine {

class DestinationResolver;

// The line of a document that was complete but could not take its name
// `target`: it says whether another file holds the name now.
QString notNamedText(const QString& target);

class FinishedDocuments {
public:
    // A named document and the sources built into it.
    struct Written {
        QString target;
        int sources = 0;
    };

    FinishedDocuments(DestinationResolver& resolver, pdfengine::CommitGroup::Limits limits = {});
    ~FinishedDocuments();  // discards documents still waiting (their names stay free)
    FinishedDocuments(const FinishedDocuments&) = delete;
    FinishedDocuments& operator=(const FinishedDocuments&) = delete;

    // Finishes doc as DestinationDocument::finish does, but leaves its
    // syncing and naming to the batch. sources: the sources built into it.
    bool add(DestinationDocument& doc, int sources, DocumentFailure* failure);

    bool empty() const { return m_waiting.empty(); }
    // True when the batch should be committed now (enough documents, or the
    // oldest waited long enough).
    bool due() const { return m_group.due(); }

    // Makes the waiting documents durable and names them; *written receives
    // the named ones in the order they were added. False with *failure when
    // the data could not be made durable (nothing named) or a document
    // could not take its name, for instance because another file took it
    // meanwhile (the other documents are named; *notNamed, when given,
    // receives the targets of those that were not).
    bool commit(std::vector<Written>* written, DocumentFailure* failure, QStringList* notNamed = nullptr);

private:
    DestinationResolver& m_resolver;
    pdfengine::CommitGroup m_group;
    std::vector<Written> m_waiting;  // in the group's order
};

}  // namespace tamvero::engine
