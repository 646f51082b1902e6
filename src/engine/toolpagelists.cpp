/*
 * Derives the splitter's page range and part size from SplitOptions: range mode 1 uses the
 * options' first and last page as given, any other mode the whole source (a negative count counts
 * as 0).
 */
#include "engine/toolpagelists.h"

#include <algorithm>
#include <cstdlib>

namespace tamvero::engine {

int SplitFirstPage(const SplitOptions& options)
{
    return options.rangeMode == 1 ? options.firstPage : 1;
}

int SplitLastPage(const SplitOptions& options, int sourcePageCount)
{
    return options.rangeMode == 1 ? options.lastPage : std::max(0, sourcePageCount);
}

int GetPagesPerPart(const SplitOptions& options, int sourcePageCount)
{
    // Computed in long long, so the difference of two extreme ints plus 1 cannot overflow; a
    // reversed range (first 9, last 3) counts 7 pages like 3 to 9.
    const long long rangePages =
        options.rangeMode == 1
            ? std::llabs(static_cast<long long>(options.lastPage) - options.firstPage) + 1
            : std::max(0, sourcePageCount);
    long long perPart;
    if (options.splitMode == 1) {
        perPart = std::min<long long>(rangePages, std::max(1, options.pagesPerPart));
    } else {
        const long long parts = std::max(1, options.partCount);
        // Division rounded up: 10 range pages in 3 parts gives (10 + 2) / 3 = 4 pages a part.
        perPart = (rangePages + parts - 1) / parts;
    }
    return static_cast<int>(std::clamp<long long>(perPart, 1, 0x7fffffff));
}

}  // namespace tamvero::engine
