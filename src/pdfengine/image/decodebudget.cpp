#include "pdfengine/image/decodebudget.h"

#include "pdfengine/stop.h"

#include <chrono>
#include <utility>

namespace pdfengine::image {

DecodeBudget::DecodeBudget(std::uint64_t capacity) : m_capacity(capacity) {}

DecodeBudget::Reservation::Reservation(Reservation&& other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(std::exchange(other.m_bytes, 0))
{
}

DecodeBudget::Reservation& DecodeBudget::Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

DecodeBudget::Reservation::~Reservation() { release(); }

void DecodeBudget::Reservation::release()
{
    if (m_budget)
        m_budget->give(m_bytes);
    m_budget = nullptr;
    m_bytes = 0;
}

DecodeBudget::Reservation DecodeBudget::reserve(std::uint64_t bytes)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // In the order asked: a large decode is not passed over for ever by
    // small ones coming after it.
    const std::uint64_t ticket = m_nextTicket++;
    const auto admitted = [&] {
        return ticket == m_serving && (m_held == 0 || (bytes <= m_capacity && m_held <= m_capacity - bytes));
    };
    while (!admitted()) {
        // The wait may last as long as the decodes ahead of it: the stop
        // check is asked every few milliseconds, outside the lock.
        if (m_released.wait_for(lock, std::chrono::milliseconds(10), admitted))
            break;
        lock.unlock();
        try {
            pollStop();
        } catch (const Stopped&) {
            lock.lock();
            if (ticket == m_serving)
                serveNext();
            else
                m_withdrawn.insert(ticket);
            lock.unlock();
            m_released.notify_all();
            throw;
        }
        lock.lock();
    }
    serveNext();
    m_held += bytes;
    lock.unlock();
    m_released.notify_all();  // the next in line may fit beside this one
    return Reservation(this, bytes);
}

void DecodeBudget::serveNext()
{
    ++m_serving;
    while (m_withdrawn.erase(m_serving) > 0)
        ++m_serving;
}

std::uint64_t DecodeBudget::held() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

void DecodeBudget::give(std::uint64_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held -= bytes;
    }
    m_released.notify_all();
}

DecodeBudget& DecodeBudget::shared()
{
    static DecodeBudget* const budget = new DecodeBudget(std::uint64_t(192) << 20);
    return *budget;
}

}  // namespace pdfengine::image
