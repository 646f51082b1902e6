#pragma once
// Copies the file rows of a list into a build's sources a few thousand at a
// time, one turn of the event loop each, so that asking a build of a
// hundred thousand files does not freeze the window while its sources are
// taken.
//
// The rows are fixed when it starts (in the order they were shown then);
// each is read in its own turn, so a rotation set meanwhile is taken. When
// the list's records are replaced or freed meanwhile (a new listing, "Clear
// list") the collection is dropped: its rows are gone.
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

#include "engine/buildjobinput.h"
#include "filelists/filelistcore.h"

namespace tamvero::app {

class BuildSourceCollector : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::vector<engine::BuildSource> sources)>;

    explicit BuildSourceCollector(QObject* parent = nullptr);

    // Takes the files among `rows` (folders and the parent row are no
    // sources) of `list`, which outlives this object; `done` runs with them
    // unless the collection is dropped first. Drops a running collection.
    void start(const filelists::FileListCore& list, std::vector<const filelists::FileListItem*> rows, Done done);
    void cancel();
    bool isRunning() const { return m_list != nullptr; }

private:
    void takeSome();

    const filelists::FileListCore* m_list = nullptr;
    quint64 m_recordGeneration = 0;
    std::vector<const filelists::FileListItem*> m_rows;
    std::size_t m_next = 0;
    std::vector<engine::BuildSource> m_sources;
    Done m_done;
    QTimer m_turn;
};

// The files among `rows` as build sources, at once.
std::vector<engine::BuildSource> buildSourcesOf(const std::vector<const filelists::FileListItem*>& rows);

}  // namespace tamvero::app
