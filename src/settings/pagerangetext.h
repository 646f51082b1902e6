#pragma once
// One entry of a parsed page-number list ("1, 3, 6-20, 8-2, -18, 6-"): the
// first and the last page as short decimal texts. An open start reads "1",
// an open end "99999999"; a downward range ("8-2") stays downward. Shared
// by the multipage TIFF page, the page extractor and remover and the job
// engine, which copies the entries into its job record.
#include <cstddef>
#include <string>

// The most entries one list yields and the longest page text of an entry.
inline constexpr std::size_t kMaxPageRangeEntries = 511;
inline constexpr std::size_t kPageRangeTextMaxChars = 9;
// Only this many bytes (UTF-8) of a page-number text are read.
inline constexpr std::size_t kPageNumberTextMaxBytes = 511;

struct PAGERANGETEXT {
    std::string first;  // at most kPageRangeTextMaxChars digits
    std::string last;

    friend bool operator==(const PAGERANGETEXT&, const PAGERANGETEXT&) = default;
};
