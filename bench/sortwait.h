#pragma once
// Large lists sort on a worker thread: a bench that times a sort runs the
// event loop until the rows have their new order, which is what a user
// waits for.
#include <QCoreApplication>

#include "filelists/filelistcore.h"

namespace tamvero::bench {

inline void waitUntilSorted(const filelists::FileListCore& list)
{
    while (list.isSorting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

}  // namespace tamvero::bench
