#pragma once
// Requests to end the program that come as signals: SIGTERM (a session end,
// `kill`), SIGINT (Ctrl+C in a terminal), SIGHUP (the terminal went away)
// and SIGQUIT (Ctrl+\ in a terminal), each taken as the same request.
//
// The handler only writes the signal's number into a pipe; a socket notifier
// reads it on the thread that made the object and emits requested(). The
// handlers are installed once and stay for the life of the process: a signal
// that comes again while the program winds down is one more request, never
// the signal's default action, so it cannot cut the ending of the first one
// short (lines unsaid, provisional files left). A program that does not end
// can still be stopped with SIGKILL.
#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace tamvero::platform {

class TerminationRequests : public QObject {
    Q_OBJECT
public:
    // Makes the pipe and installs the handlers, before any work starts (the
    // first thing main() does): a request that comes before the object
    // exists waits in the pipe and is emitted once the object's thread runs
    // its event loop. Later calls do nothing. False when the pipe could not
    // be made (the signals then keep their default actions).
    static bool installHandlers();

    // Installs the handlers unless done already.
    explicit TerminationRequests(QObject* parent = nullptr);
    ~TerminationRequests() override;  // requests from then on are not read

    // False when the pipe or the handlers could not be set up.
    bool isInstalled() const { return m_notifier != nullptr; }

    // Emits requested() now for each request waiting in the pipe (those that
    // came while the program started), not at the event loop's next turn.
    void readPending() { readPipe(); }

Q_SIGNALS:
    void requested(int signalNumber);

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace tamvero::platform
