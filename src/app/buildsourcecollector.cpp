/*
 * Turns list rows into build sources, either all at once (buildSourcesOf) or in timed turns driven
 * by a zero-interval single-shot timer. start() drops any earlier run, records the list's record
 * generation and the rows, and arms the timer. Each takeSome() checks the generation, copies rows
 * for about 4 ms, and then either arms the timer again or hands the sources to the done callback.
 */
#include "app/buildsourcecollector.h"

#include <QElapsedTimer>
#include <utility>

#include "app/buildcommands.h"

namespace tamvero::app {

namespace {

// A turn copies rows for about this long, looking at the clock every so
// many rows.
constexpr qint64 kNsPerTurn = 4'000'000;
// The clock is read only between blocks of this many rows, so a turn can run past kNsPerTurn by up
// to one block.
constexpr std::size_t kRowsBetweenLooks = 512;

bool isSource(const filelists::FileListItem& item) { return !item.isFolder() && !item.isParentRow(); }

}  // namespace

std::vector<engine::BuildSource> buildSourcesOf(const std::vector<const filelists::FileListItem*>& rows)
{
    std::vector<engine::BuildSource> sources;
    sources.reserve(rows.size());
    for (const filelists::FileListItem* item : rows) {
        // Null rows, folders and the parent row are skipped, so the result can be shorter than
        // rows.
        if (item && isSource(*item))
            sources.push_back(toBuildSource(*item));
    }
    return sources;
}

BuildSourceCollector::BuildSourceCollector(QObject* parent) : QObject(parent)
{
    m_turn.setInterval(0);
    m_turn.setSingleShot(true);
    connect(&m_turn, &QTimer::timeout, this, &BuildSourceCollector::takeSome);
}

void BuildSourceCollector::start(const filelists::FileListCore& list, std::vector<const filelists::FileListItem*> rows,
                                 Done done)
{
    cancel();
    m_list = &list;
    m_recordGeneration = list.recordGeneration();
    m_rows = std::move(rows);
    m_sources.reserve(m_rows.size());
    m_done = std::move(done);
    m_turn.start();
}

void BuildSourceCollector::cancel()
{
    m_turn.stop();
    m_list = nullptr;
    m_rows.clear();
    m_next = 0;
    m_sources.clear();
    m_done = nullptr;
}

void BuildSourceCollector::takeSome()
{
    if (!m_list)
        return;
    if (m_list->recordGeneration() != m_recordGeneration) {
        cancel();  // the rows' records may be gone
        return;
    }
    QElapsedTimer turn;
    turn.start();
    while (m_next < m_rows.size() && turn.nsecsElapsed() < kNsPerTurn) {
        const std::size_t end = std::min(m_rows.size(), m_next + kRowsBetweenLooks);
        for (; m_next < end; ++m_next) {
            const filelists::FileListItem& item = *m_rows[m_next];
            if (isSource(item))
                m_sources.push_back(toBuildSource(item));
        }
    }
    if (m_next < m_rows.size()) {
        m_turn.start();
        return;
    }
    // The sources and callback are moved out and cancel() runs before done, so done may call
    // start() again without its new state being wiped.
    std::vector<engine::BuildSource> sources = std::move(m_sources);
    const Done done = std::move(m_done);
    cancel();
    done(std::move(sources));
}

}  // namespace tamvero::app
