#pragma once
// The data of files that leave a list by dragging, and of files dropped on
// one: a text/uri-list of the full paths plus the program's private
// one-byte type, which marks drags that start in the program's own lists.
#include <QMimeData>
#include <QStringList>
#include <memory>

namespace tamvero::filelists {

// The drag data of the paths, in their order. Paths are handed over whole.
std::unique_ptr<QMimeData> makeDragMimeData(const QStringList& paths);

// The local paths named by dropped data, in their order; other URLs are
// left out.
QStringList droppedPaths(const QMimeData& data);

// Whether the data carries the program's private type.
bool isOwnDrag(const QMimeData& data);

}  // namespace tamvero::filelists
