#pragma once
// The memory that whole-picture decodes of this process may hold at once.
// A build checks its upcoming image files on every core (checkahead.h) while
// the writer decodes the file at hand; without a common bound eight large
// JPEG 2000 pictures would be held at once. Each decode reserves what its
// header says it will need before it starts and waits while the others hold
// too much; one that needs more than the whole budget waits until it is the
// only one and then runs alone, so that no file is refused for the budget.
// A wait is stopped by the stop check of its thread (stop.h).
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

namespace pdfengine::image {

class DecodeBudget {
public:
    explicit DecodeBudget(std::uint64_t capacity);
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Held memory, given back on destruction.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        ~Reservation();
        std::uint64_t bytes() const { return m_bytes; }

    private:
        friend class DecodeBudget;
        Reservation(DecodeBudget* budget, std::uint64_t bytes) : m_budget(budget), m_bytes(bytes) {}
        void release();
        DecodeBudget* m_budget = nullptr;
        std::uint64_t m_bytes = 0;
    };

    // Waits until the reservations asked before are made and `bytes` fit
    // beside what is held (or nothing is held), and holds them. Throws
    // Stopped (stop.h) when the work is stopped while it waits; the
    // reservations asked after it are then no longer held up by it.
    Reservation reserve(std::uint64_t bytes);
    std::uint64_t capacity() const { return m_capacity; }
    std::uint64_t held() const;

    // The budget every decoder of the process shares: under two large
    // pictures (a 3000 x 3000 RGB JPEG 2000 holds about 110 MB in openjpeg),
    // so that large decodes follow one another while small ones run side
    // by side. It outlives every thread: a decode that a stopped load left
    // to finish alone may give its share back while the process ends.
    static DecodeBudget& shared();

private:
    void give(std::uint64_t bytes);
    // The next waiting reservation's turn, past those withdrawn (m_mutex held).
    void serveNext();
    const std::uint64_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::uint64_t m_held = 0;
    std::uint64_t m_nextTicket = 0;  // of the next to ask
    std::uint64_t m_serving = 0;     // of the first still waiting
    std::set<std::uint64_t> m_withdrawn;  // tickets of stopped waits not yet served
};

}  // namespace pdfengine::image
