// The decode budget the image checks and decodes of a process share.
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pdfengine/image/decodebudget.h"

using pdfengine::image::DecodeBudget;

namespace {

// Many threads reserving at once never hold more than the budget together;
// one reservation beyond the budget is made once it is alone; every byte is
// given back.
TEST(DecodeBudget, ReservationsTogetherStayWithinTheBudget)
{
    DecodeBudget budget(100);
    // Counted after each reservation is made and before it is given back.
    std::atomic<std::uint64_t> together {0};
    std::atomic<int> alone {0}, overdrawn {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const std::uint64_t bytes = t == 0 && round % 50 == 0 ? 250 : std::uint64_t(10 + (t * 7 + round) % 60);
                const DecodeBudget::Reservation held = budget.reserve(bytes);
                const std::uint64_t now = together += bytes;
                if (bytes > budget.capacity())
                    alone += now == bytes;
                else
                    overdrawn += now > budget.capacity();
                std::this_thread::yield();
                together -= bytes;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The large ones ran alone, and nothing else ever passed the budget.
    EXPECT_EQ(alone.load(), 4);
    EXPECT_EQ(overdrawn.load(), 0);
    EXPECT_EQ(budget.held(), 0u);
}

// The budget the decoders of the process share holds one large picture at a
// time and small ones beside it: the decode of a 3000 x 3000 RGB JPEG 2000
// picture (108 MB: openjpeg holds a sample in four bytes) waits while
// another holds as much, one of a 1000 x 1000 picture (12 MB) does not.
TEST(DecodeBudget, TheSharedBudgetRunsLargeDecodesOneAfterAnother)
{
    using namespace std::chrono_literals;
    DecodeBudget& shared = DecodeBudget::shared();
    ASSERT_EQ(shared.held(), 0u);
    const std::uint64_t large = 3000ull * 3000 * 3 * 4, small = 1000ull * 1000 * 3 * 4;
    std::optional<DecodeBudget::Reservation> first = shared.reserve(large);
    auto beside = std::async(std::launch::async, [&] { return shared.reserve(small); });
    const bool besideRan = beside.wait_for(10s) == std::future_status::ready;
    auto second = std::async(std::launch::async, [&] { return shared.reserve(large); });
    const bool secondWaited = second.wait_for(300ms) == std::future_status::timeout;
    first.reset();
    const DecodeBudget::Reservation besideHeld = beside.get();
    EXPECT_TRUE(besideRan) << "a small decode waited for a large one";
    EXPECT_TRUE(secondWaited) << "two large decodes ran at once";
    EXPECT_EQ(second.get().bytes(), large);
}

TEST(DecodeBudget, AReservationMovedGivesBackOnce)
{
    DecodeBudget budget(100);
    {
        DecodeBudget::Reservation outer;
        {
            DecodeBudget::Reservation inner = budget.reserve(60);
            outer = std::move(inner);
        }
        EXPECT_EQ(budget.held(), 60u);
    }
    EXPECT_EQ(budget.held(), 0u);
}

}  // namespace
