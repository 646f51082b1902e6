#pragma once
// Tests of widgets and queued signals let the event loop run until what they
// wait for has happened, bounded so that a fault fails the test instead of
// hanging it.
#include <QCoreApplication>
#include <QElapsedTimer>

namespace tamvero::test {

// False when `condition` still does not hold after `ms` milliseconds.
template <class Condition>
bool processEventsUntil(Condition condition, int ms = 10'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace tamvero::test
