#pragma once
// One event filter of a kind for the whole application: the first call
// makes a Filter (a QObject taking its parent) owned by the application and
// installs it on it; later calls, and calls before the application exists,
// do nothing.
#include <QCoreApplication>

namespace tamvero::controls {

template <class Filter>
void installApplicationFilterOnce()
{
    static Filter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace tamvero::controls
