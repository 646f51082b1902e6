#pragma once
// Requests to end the program that come as signals: SIGTERM (a session end,
// `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away).
//
// The handler only writes the signal's number into a pipe; a socket notifier
// reads it on the thread that made this object and emits requested(). Each
// handler acts once: a second signal of the same kind ends the process at
// once (its default action), so a program that cannot end cleanly, for
// instance because a question waits for an answer, can still be stopped.
//
// One object per process; it restores the default actions when destroyed.
#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace tamvero::platform {

class TerminationRequests : public QObject {
    Q_OBJECT
public:
    explicit TerminationRequests(QObject* parent = nullptr);
    ~TerminationRequests() override;

    // False when the pipe or the handlers could not be set up (the signals
    // then keep their default actions).
    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void requested(int signalNumber);

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace tamvero::platform
