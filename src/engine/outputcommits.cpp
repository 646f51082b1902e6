#include "engine/outputcommits.h"

#include "engine/enginedocument.h"

#include "pdfengine/error.h"

#include <cerrno>
#include <utility>

namespace tamvero::engine {

QString notWrittenLine(const QString& target, int groupError, int error)
{
    const QString reason = systemErrorText(error != 0 ? error : EIO);
    if (groupError != 0)
        return QStringLiteral("\"%1\" was not written: its data could not be saved to the disk (%2)")
            .arg(target, reason);
    if (error == EEXIST)
        return QStringLiteral("\"%1\" was not written: another file took its name meanwhile").arg(target);
    return QStringLiteral("\"%1\" was not written: it could not be given its name (%2)").arg(target, reason);
}

QString lostFileBoxText(const OutputCommits::Lost& lost)
{
    if (lost.errorNumber != 0)
        return engineErrorText(lost.errorNumber, lost.errorMessage, lost.file.target, lost.systemError);
    // The box says already that a file holds the name.
    return createDestinationFailedText(lost.systemError == EEXIST ? 0 : lost.systemError);
}

OutputCommits::OutputCommits(pdfengine::CommitGroup::Limits limits, pdfengine::CommitCalls& calls)
    : m_group(limits, calls)
{
}

OutputCommits::~OutputCommits() = default;

void OutputCommits::noteHandedOver(File file) { m_inGroup.push_back(std::move(file)); }

void OutputCommits::queueIfDue()
{
    // While the last group is still being committed, a due group keeps
    // growing instead of waiting in the queue: a slow disk then gets fewer,
    // larger groups, and the job goes on making files meanwhile.
    if (m_group.full() || (m_group.due() && m_queue.idle()))
        queueGroup();
}

void OutputCommits::queueGroup()
{
    if (m_group.empty())
        return;
    m_queued.push_back(std::exchange(m_inGroup, {}));
    m_queue.add(m_group);
}

OutputCommits::Report OutputCommits::collect() { return answer(m_queue.take()); }

OutputCommits::Report OutputCommits::finish()
{
    queueGroup();
    return answer(m_queue.finish());
}

std::vector<OutputCommits::File> OutputCommits::discardWaiting()
{
    m_group.discard();
    return std::exchange(m_inGroup, {});
}

OutputCommits::Report OutputCommits::answer(std::vector<pdfengine::CommitQueue::Result> results)
{
    Report report;
    for (pdfengine::CommitQueue::Result& result : results) {
        if (m_queued.empty())
            break;  // cannot happen: one result for each queued group
        std::vector<File> files = std::move(m_queued.front());
        m_queued.pop_front();
        const QString message = QString::fromStdString(result.errorMessage);
        for (std::size_t i = 0; i < files.size(); ++i) {
            // A commit stopped by an unexpected failure answers fewer files:
            // the others count as not written.
            const bool answered = i < result.outcomes.size();
            if (answered && result.outcomes[i].named) {
                report.named.push_back(std::move(files[i]));
                continue;
            }
            const int groupError = answered ? result.errorNumber : pdfengine::errc::WriteFailed;
            const int error = answered ? result.outcomes[i].error : EIO;
            Lost lost{std::move(files[i]), {}, groupError, groupError != 0 ? message : QString(), error};
            lost.line = notWrittenLine(lost.file.target, groupError, error);
            report.lost.push_back(std::move(lost));
        }
    }
    return report;
}

}  // namespace tamvero::engine
