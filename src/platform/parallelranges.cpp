#include "platform/parallelranges.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace tamvero::platform {

namespace {
// Folder work is bound by the kernel and the disk as much as by the
// processor: a few threads gain nearly all there is to gain.
constexpr unsigned kMaxThreads = 4;
}  // namespace

void forParallelRanges(std::size_t count, std::size_t minimumCount,
                       const std::function<void(std::size_t, std::size_t)>& work)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = count >= minimumCount ? std::min(kMaxThreads, cores) : 1u;
    const std::size_t share = count / threads;
    std::vector<std::thread> helpers;
    std::size_t begin = 0;
    for (unsigned t = 1; t < threads; ++t, begin += share) {
        try {
            helpers.emplace_back(work, begin, begin + share);
        } catch (const std::system_error&) {
            break;  // no thread to spare: this one does the rest
        }
    }
    work(begin, count);
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace tamvero::platform
