#pragma once
// Stopping the engine's long work from outside: a cancelled job's page that
// decodes a gigabyte, a document that takes seconds to write.
//
// A Context is given a stop check (Context::setStopCheck). While one of its
// calls that may take long runs (opening a source, loading an image, placing
// a page, ending a page, closing the document), the loops and data pipelines
// deep in the engine -- a content part decoding, an image's rows, the
// writer's streams, the reads of a source's file -- call pollStop() at least
// every few megabytes and milliseconds of work. Once the check answers true,
// pollStop throws Stopped, which leaves the call whatever it passes through,
// and the Context turns it into Error errc::Stopped at its surface.
//
// The check polled is that of the Context call in progress on the calling
// thread, installed by a StopScope for the call's length (or, for a
// Context without one, that of the work around it): the pipelines need no
// context in hand, and a Context is used by one thread at a time, so no
// check is ever seen by another thread.
#include <functional>

namespace pdfengine {

// What pollStop throws. Not a std::exception: no handler of failures takes it
// for one -- neither the engine's own, which turn an unexpected fault into
// "damaged", nor libqpdf's, which take whatever a pipeline throws while a
// stream decodes for damage to the stream's data and go on.
struct Stopped {
    const char* what() const noexcept { return "the work was stopped"; }
};

// Answers whether the work should stop; asked often, from the thread of the
// call (see above), so it must be cheap and thread-safe.
using StopCheck = std::function<bool()>;

// Installs `check` as the check pollStop asks on this thread for as long as
// the scope lives; the check of an enclosing scope comes back after it. An
// empty check leaves that of the enclosing scope in force (a Context with
// no check of its own, used within work that has one, stops with it; that
// work then takes Stopped from calls that make no error of it). `stopped`,
// where given, is set when pollStop throws within the scope: the caller's
// state that the call was changing is then incomplete.
class StopScope {
public:
    explicit StopScope(const StopCheck& check, bool* stopped = nullptr);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    friend void pollStop();
    const StopCheck& m_check;
    bool* m_stopped;
    StopScope* m_enclosing;
};

// Throws Stopped when the check of this thread's innermost StopScope that
// has one answers true; nothing outside any scope.
void pollStop();

}  // namespace pdfengine
