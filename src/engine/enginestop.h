#pragma once
// How a job's cancel reaches the PDF engine's long work -- a page that
// decodes a gigabyte, a document that takes seconds to write -- so that a
// cancelled job ends within a second whatever it is doing
// (pdfengine::Context::setStopCheck).
//
// The engine stops once the job has been cancelled for a grace, counted
// from the cancel:
//  - kPlacingGrace while the job opens sources and places and ends pages of
//    a document that holds nothing built yet: a page that was nearly done
//    when the cancel came is still kept (a cancel keeps what was built), a
//    page that costs seconds stops;
//  - kKeepingGrace while it places or ends a page of a document that holds
//    pages built before the cancel (keepsBuiltPages): a page stopped while it
//    was placed or ended leaves its document unfinishable, so the stop would
//    throw away every page built before it; the page in hand gets longer;
//  - kFinishingGrace while it finishes a document that holds what the
//    cancel keeps (the last page ended, the document written), counted from
//    the cancel or, for a document that holds built pages, from the start
//    of its finishing where that came later: one that cannot be written by
//    then is dropped with its temporary file, and the job names it as not
//    written.
// The graces add up to less than the second within which a cancelled job
// ends, with room left for the job's and the program's own end.
#include "pdfengine/error.h"
#include "pdfengine/stop.h"
#include "platform/jobcontrol.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>

namespace tamvero::engine {

class EngineStop {
public:
    static constexpr std::chrono::milliseconds kPlacingGrace{200};
    static constexpr std::chrono::milliseconds kKeepingGrace{450};
    static constexpr std::chrono::milliseconds kFinishingGrace{400};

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
        if (!cancelled)
            return false;
        const bool keeps = m_keepsBuiltPages.load(std::memory_order_relaxed);
        const std::chrono::steady_clock::rep finishingSince = m_finishingSince.load(std::memory_order_relaxed);
        if (finishingSince == kNotFinishing)
            return *cancelled >= (keeps ? kKeepingGrace : kPlacingGrace);
        if (!keeps)
            return *cancelled >= kFinishingGrace;
        const std::chrono::steady_clock::duration finishing =
            std::chrono::steady_clock::now().time_since_epoch() - std::chrono::steady_clock::duration(finishingSince);
        return std::min(*cancelled, finishing) >= kFinishingGrace;
    }

    // Whether the document the job writes now holds pages built before a
    // cancel, which a stop of the page in hand or of its finishing would
    // throw away (worker thread).
    void keepsBuiltPages(bool keeps) { m_keepsBuiltPages.store(keeps, std::memory_order_relaxed); }

    // For as long as it lives the job finishes a document (worker thread).
    class Finishing {
    public:
        explicit Finishing(EngineStop& stop)
            : m_stop(stop),
              m_was(stop.m_finishingSince.exchange(std::chrono::steady_clock::now().time_since_epoch().count()))
        {
            if (m_was != kNotFinishing)
                m_stop.m_finishingSince.store(m_was);  // an enclosing finish's start stands
        }
        ~Finishing() { m_stop.m_finishingSince.store(m_was); }
        Finishing(const Finishing&) = delete;
        Finishing& operator=(const Finishing&) = delete;

    private:
        EngineStop& m_stop;
        std::chrono::steady_clock::rep m_was;
    };

    // Whether `error` is the engine's stop (errc::Stopped) rather than a
    // failure: the job was cancelled, and nothing is shown as failed.
    static bool isStop(const pdfengine::Error& error) { return error.number() == pdfengine::errc::Stopped; }
    static bool isStop(int errorNumber) { return errorNumber == pdfengine::errc::Stopped; }

private:
    static constexpr std::chrono::steady_clock::rep kNotFinishing = std::numeric_limits<std::chrono::steady_clock::rep>::min();

    const platform::JobControl& m_control;
    // When the finishing in progress began (steady clock ticks); kNotFinishing
    // while the job places pages.
    std::atomic<std::chrono::steady_clock::rep> m_finishingSince{kNotFinishing};
    std::atomic<bool> m_keepsBuiltPages{false};
};

}  // namespace tamvero::engine
