#pragma once
// The file browser list reads a folder on a worker thread: a test that looks
// at its rows first lets the event loop run until all of them are in.
#include <QApplication>
#include <QElapsedTimer>

#include "browser/ui/rightfilelistview.h"

namespace tamvero::test {

// False when the listing has not ended within `ms`.
inline bool waitForListing(const browser::CRightFileListView& list, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (list.isListing() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return !list.isListing();
}

}  // namespace tamvero::test
