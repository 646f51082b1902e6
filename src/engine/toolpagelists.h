#pragma once
// The splitter's page arithmetic: the range of a source and the pages in
// each part. (The page lists themselves are pagelists.h.)
#include <vector>

namespace tamvero::engine {

// The splitter's pages in each part for a source: the range's page count
// (the source's count in range mode 0, |last - first| + 1 in range mode 1),
// then in split mode 1 the smaller of that and pagesPerPart, in split mode
// 0 that divided by partCount rounded up; never below 1.
struct SplitOptions {
    int splitMode = 0;
    int partCount = 1;
    int pagesPerPart = 1;
    int rangeMode = 0;
    int firstPage = 1;
    int lastPage = 1;
};
int GetPagesPerPart(const SplitOptions& options, int sourcePageCount);
// The split range of a source: (1, count) in range mode 0, else the
// options' first and last page as given.
int SplitFirstPage(const SplitOptions& options);
int SplitLastPage(const SplitOptions& options, int sourcePageCount);

}  // namespace tamvero::engine
