#pragma once
// How a job's cancel reaches the PDF engine's long work -- a page that
// decodes a gigabyte, a document that takes seconds to write -- so that a
// cancelled job ends within a second whatever it is doing
// (pdfengine::Context::setStopCheck).
//
// The engine stops once the job has been cancelled for a grace, counted
// from the cancel:
//  - kPlacingGrace while the job opens sources and places and ends pages: a
//    page that was nearly done when the cancel came is still kept (a cancel
//    keeps what was built), a page that costs seconds stops;
//  - kFinishingGrace while it finishes a document that holds what the
//    cancel keeps (the last page ended, the document written): one that
//    cannot be written by then is dropped with its temporary file, and the
//    job names it as not written.
// A page stopped while it was placed or ended leaves its document
// unfinishable: the job drops that document too and names it.
#include "pdfengine/error.h"
#include "pdfengine/stop.h"
#include "platform/jobcontrol.h"

#include <atomic>
#include <chrono>

namespace tamvero::engine {

class EngineStop {
public:
    static constexpr std::chrono::milliseconds kPlacingGrace{200};
    static constexpr std::chrono::milliseconds kFinishingGrace{500};

    explicit EngineStop(const platform::JobControl& control) : m_control(control) {}
    EngineStop(const EngineStop&) = delete;
    EngineStop& operator=(const EngineStop&) = delete;

    // The check for the job's contexts; it refers to this object, which
    // must outlive them. Thread-safe (it reads the job's state).
    pdfengine::StopCheck check() const
    {
        return [this] { return due(); };
    }
    // Whether the engine's work is to stop now.
    bool due() const
    {
        const std::optional<std::chrono::steady_clock::duration> cancelled = m_control.cancelledFor();
        return cancelled && *cancelled >= (m_finishing.load(std::memory_order_relaxed) ? kFinishingGrace : kPlacingGrace);
    }

    // For as long as it lives the job finishes a document (worker thread).
    class Finishing {
    public:
        explicit Finishing(EngineStop& stop) : m_stop(stop), m_was(stop.m_finishing.exchange(true)) {}
        ~Finishing() { m_stop.m_finishing.store(m_was); }
        Finishing(const Finishing&) = delete;
        Finishing& operator=(const Finishing&) = delete;

    private:
        EngineStop& m_stop;
        bool m_was;
    };

    // Whether `error` is the engine's stop (errc::Stopped) rather than a
    // failure: the job was cancelled, and nothing is shown as failed.
    static bool isStop(const pdfengine::Error& error) { return error.number() == pdfengine::errc::Stopped; }
    static bool isStop(int errorNumber) { return errorNumber == pdfengine::errc::Stopped; }

private:
    const platform::JobControl& m_control;
    std::atomic<bool> m_finishing{false};
};

}  // namespace tamvero::engine
