#pragma once
// Splits the indexes [0, count) into a few consecutive ranges and runs
// `work(begin, end)` for each, on helper threads and the calling one, when
// there are at least `minimumCount` indexes; else runs work(0, count) here.
// Returns when every range is done. Without a thread to spare the calling
// thread does all the work. `work` must be safe to run on several ranges at
// once.
#include <cstddef>
#include <functional>

namespace tamvero::platform {

void forParallelRanges(std::size_t count, std::size_t minimumCount,
                       const std::function<void(std::size_t begin, std::size_t end)>& work);

}  // namespace tamvero::platform
