#pragma once
// Page lists: the 1-based page numbers to take from one multipage TIFF or
// PDF source, in the order they are placed, made from the job's page choice
// and the source's page count n.
//
// Every page number in a list lies in 1..n: from-to values and page-number
// list entries are clamped against each source's own count (the record's
// values stay as the job set them). A source without pages (n <= 0) gives
// an empty list. Ranges may run downwards (8 to 2 gives 8, 7, ..., 2); open
// ends ("6-") run to n; entries of a number list are neither merged nor
// sorted, so overlapping entries repeat pages.
#include "settings/pagerangetext.h"

#include <vector>

namespace tamvero::engine {

struct PDFJobSettings;

// A page number of 0 or less becomes 1; one above n becomes n.
int ClampPageNumber(int page, int n);

// Page choices of the TIFF page and the extractor (0 all, 1 first, 2 last,
// 3 odd, 4 even); any other value is taken as even.
std::vector<int> pageChoiceList(int choice, int n);
std::vector<int> pageRangeList(int from, int to, int n);
std::vector<int> everyPageList(int n);
// The pages of the first `count` table entries, each as a clamped range.
std::vector<int> pageNumberList(const std::vector<PAGERANGETEXT>& table, int count, int n);

// The pages that remain when the remover's choice is removed: c = 0 the
// first page, 1 the last, 2 the odd pages, 3 (and above) the even pages.
std::vector<int> keepAllButChoiceList(int choice, int n);
std::vector<int> keepAllButRangeList(int from, int to, int n);
std::vector<int> keepAllButNumberList(const std::vector<PAGERANGETEXT>& table, int count, int n);

// The part of a chosen range that lies past the last page n of a source:
// pages first..last (ascending; last is 0 for a range open at its end,
// "6-"). Whole: the range lies past n altogether, so that clamping makes it
// page n alone (a removal removes nothing for it).
struct PagesPastTheEnd {
    int first = 0;
    int last = 0;
    bool whole = false;
};
// Of the range from-to (either way round; an open end reaches the end, never
// past it): at most one part.
std::vector<PagesPastTheEnd> rangePastTheEnd(int from, int to, int n);
// Of the page choice the extractor's and the remover's lists read
// (PDFRangeOption: 0 the from-to range, 1 a choice, which never passes the
// end, any other the number list, entry by entry). None for a source
// without pages.
std::vector<PagesPastTheEnd> ChoicePastTheEnd(const PDFJobSettings& job, int n);

// The builders of the engine: each writes the list's length into the
// record's TIFFPageListCount or PDFPageListCount and answers the list.
// Range options: 0 from-to, 1 the choice, any other the number list.
std::vector<int> BuildPageList(PDFJobSettings& job, int n);         // build, TIFF sources
std::vector<int> BuildExtractPageList(PDFJobSettings& job, int n);  // page extraction
std::vector<int> BuildRemovePageList(PDFJobSettings& job, int n);   // removal: pages kept
std::vector<int> BuildSplitPageList(PDFJobSettings& job, int n);    // split: the range
std::vector<int> BuildMergePageList(PDFJobSettings& job, int n);    // merge: every page
std::vector<int> BuildPDFSourcePageList(PDFJobSettings& job, int n);  // build, PDF sources

}  // namespace tamvero::engine
