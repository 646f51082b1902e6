#include "engine/outputcommits.h"

#include "engine/enginedocument.h"
#include "platform/pathutil.h"

#include "pdfengine/error.h"

#include <QFile>

#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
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

namespace {

// A file lost in its group's commit (groupError and error as for notWrittenLine).
OutputCommits::Lost lostInCommit(OutputCommits::File file, int groupError, int error)
{
    OutputCommits::Lost lost{std::move(file), {}, groupError,
                             groupError != 0 ? QStringLiteral("Writing the output file failed") : QString(), error};
    lost.line = notWrittenLine(lost.file.target, groupError, error);
    return lost;
}

// A file and the commit's outcome for it could not be paired.
OutputCommits::Lost lostUnmatched(OutputCommits::File file)
{
    OutputCommits::Lost lost{std::move(file), {}, pdfengine::errc::Internal,
                             QStringLiteral("The job lost track of the files it was saving (internal error)")};
    lost.line = QStringLiteral("\"%1\" may not have been written: the job lost track of it while saving it "
                               "(internal error)")
                    .arg(lost.file.target);
    return lost;
}

}  // namespace

OutputCommits::OutputCommits(sysfile::CommitGroup::Limits limits, sysfile::CommitCalls& calls)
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

OutputCommits::Report OutputCommits::answer(std::vector<sysfile::CommitQueue::Result> results)
{
    Report report;
    for (const sysfile::CommitQueue::Result& result : results) {
        // One result for each queued group; a result beyond them answers
        // files nobody noted, and answerGroup reports each as unmatched.
        std::vector<File> files;
        if (!m_queued.empty()) {
            files = std::move(m_queued.front());
            m_queued.pop_front();
        }
        answerGroup(std::move(files), result, report);
    }
    return report;
}

void OutputCommits::answerGroup(std::vector<File> files, const sysfile::CommitQueue::Result& result,
                                Report& report)
{
    // The group's outcomes and the noted files both come in the order the
    // files were handed over, but two callers fill them: the target decides
    // which file an outcome answers. A file and an outcome that find no partner are a fault of
    // the program, never of the disk: each is answered as lost with an
    // internal error, which fails the job with a line that names the file.
    std::vector<bool> answered(files.size(), false);
    // The files not yet answered by their native target (converted once
    // each), in the order handed over.
    std::unordered_map<std::string, std::deque<std::size_t>> waiting;
    waiting.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        waiting[platform::nativePath(files[i].target)].push_back(i);
    auto partnerOf = [&](const std::string& target) -> std::optional<std::size_t> {
        const auto found = waiting.find(target);
        if (found == waiting.end() || found->second.empty())
            return std::nullopt;
        const std::size_t i = found->second.front();
        found->second.pop_front();
        return i;
    };
    const int groupError = result.dataError != 0 ? pdfengine::errc::WriteFailed : 0;
    for (const sysfile::CommitGroup::Outcome& outcome : result.outcomes) {
        const std::optional<std::size_t> i = partnerOf(outcome.target);
        if (!i) {
            report.lost.push_back(lostUnmatched({QFile::decodeName(QByteArray::fromStdString(outcome.target)), 0}));
            continue;
        }
        answered[*i] = true;
        if (outcome.named)
            report.named.push_back(std::move(files[*i]));
        else
            report.lost.push_back(lostInCommit(std::move(files[*i]), groupError,
                                               outcome.error != 0 ? outcome.error : result.dataError));
    }
    // A commit stopped by an unexpected failure (out of memory) answers
    // fewer files: the others count as not written. Any other commit
    // answers every file of its group.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (answered[i])
            continue;
        report.lost.push_back(result.dataError != 0
                                  ? lostInCommit(std::move(files[i]), pdfengine::errc::WriteFailed, result.dataError)
                                  : lostUnmatched(std::move(files[i])));
    }
}

}  // namespace tamvero::engine
