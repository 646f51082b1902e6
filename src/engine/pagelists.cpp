/*
 * Turns a job's page choice and one source's page count n into the ordered 1-based pages to place,
 * and finds the parts of a chosen range that lie past page n. Each Build function picks a list
 * maker by the job's range option, and withCount stores the list's length in the record's count
 * field before answering it. The range and number-list makers clamp both ends with
 * ClampPageNumber, while the keep-all-but makers walk 1..n and drop the chosen pages. Number-list
 * entries are text, read through settings::pageNumberOfText.
 */
#include "engine/pagelists.h"

#include "engine/pdfjobsettings.h"
#include "settings/pagerangeparser.h"

#include <algorithm>
#include <cstdlib>

namespace tamvero::engine {
namespace {

// Callers check n > 0 first, because ClampPageNumber with n 0 gives 0. After clamping, the loop
// always reaches last; it tests after pushing, so first == last gives one page, and 8 to 2 steps
// down as 8, 7, ..., 2.
void appendRange(std::vector<int>& list, int first, int last, int n)
{
    first = ClampPageNumber(first, n);
    last = ClampPageNumber(last, n);
    const int step = first <= last ? 1 : -1;
    list.reserve(list.size() + std::size_t(std::abs(last - first) + 1));
    for (int page = first;; page += step) {
        list.push_back(page);
        if (page == last)
            break;
    }
}

// Caps a negative count at 0 and a count above the table's size at its size, so table[i] stays in
// range.
int entryCount(const std::vector<PAGERANGETEXT>& table, int count)
{
    return std::clamp(count, 0, int(table.size()));
}

std::vector<int> withCount(std::vector<int> list, int& countField)
{
    countField = int(list.size());
    return list;
}

}  // namespace

// The page <= 0 test comes first, so with n 0 a positive page becomes 0, not 1.
int ClampPageNumber(int page, int n)
{
    if (page <= 0)
        return 1;
    return page > n ? n : page;
}

std::vector<int> everyPageList(int n)
{
    std::vector<int> list;
    if (n <= 0)
        return list;
    list.reserve(std::size_t(n));
    for (int page = 1; page <= n; ++page)
        list.push_back(page);
    return list;
}

std::vector<int> pageRangeList(int from, int to, int n)
{
    std::vector<int> list;
    if (n > 0)
        appendRange(list, from, to, n);
    return list;
}

std::vector<int> pageChoiceList(int choice, int n)
{
    std::vector<int> list;
    if (n <= 0)
        return list;
    switch (choice) {
    case 0:
        return everyPageList(n);
    case 1:
        return {1};
    case 2:
        return {n};
    case 3:
        // Odd pages: with n 6 the list is 1, 3, 5.
        for (int page = 1; page <= n; page += 2)
            list.push_back(page);
        return list;
    default:
        // Even pages; a one-page source gives its only page.
        if (n == 1)
            return {1};
        for (int page = 2; page <= n; page += 2)
            list.push_back(page);
        return list;
    }
}

std::vector<int> pageNumberList(const std::vector<PAGERANGETEXT>& table, int count, int n)
{
    std::vector<int> list;
    if (n <= 0)
        return list;
    const int entries = entryCount(table, count);
    for (int i = 0; i < entries; ++i) {
        const PAGERANGETEXT& entry = table[std::size_t(i)];
        appendRange(list, settings::pageNumberOfText(entry.first),
                    settings::pageNumberOfText(entry.last), n);
    }
    return list;
}

// Numbers differ from pageChoiceList: 0 drops page 1, 1 drops page n, 2 keeps even pages, any
// other keeps odd pages. With n 1, choices 0 and 1 give an empty list; with n <= 0 the loop does
// not run.
std::vector<int> keepAllButChoiceList(int choice, int n)
{
    std::vector<int> list;
    for (int page = 1; page <= n; ++page) {
        const bool keep = choice == 0   ? page > 1
                          : choice == 1 ? page < n
                          : choice == 2 ? page % 2 == 0
                                        : page % 2 == 1;
        if (keep)
            list.push_back(page);
    }
    return list;
}

std::vector<int> keepAllButRangeList(int from, int to, int n)
{
    std::vector<int> list;
    if (n <= 0)
        return list;
    // Either order works: with n 10, 8 to 2 removes 2..8 and keeps 1, 9 and 10.
    from = ClampPageNumber(from, n);
    to = ClampPageNumber(to, n);
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    for (int page = 1; page <= n; ++page) {
        if (page < lo || page > hi)
            list.push_back(page);
    }
    return list;
}

std::vector<int> keepAllButNumberList(const std::vector<PAGERANGETEXT>& table, int count, int n)
{
    // Has n + 1 slots so that page numbers index it directly; slot 0 is never read.
    std::vector<bool> removed(std::size_t(std::max(n, 0)) + 1, false);
    const int entries = entryCount(table, count);
    for (int i = 0; i < entries && n > 0; ++i) {
        const PAGERANGETEXT& entry = table[std::size_t(i)];
        const int a = settings::pageNumberOfText(entry.first);
        const int b = settings::pageNumberOfText(entry.last);
        // Only the ends inside 1..n are trimmed, not the whole range: with n 5, an entry 7-9 gives
        // lo 7 and hi 5 and removes nothing. Overlapping or repeated entries just mark pages
        // again.
        const int lo = std::max(std::min(a, b), 1);
        const int hi = std::min(std::max(a, b), n);
        for (int page = lo; page <= hi; ++page)
            removed[std::size_t(page)] = true;
    }
    std::vector<int> list;
    for (int page = 1; page <= n; ++page) {
        if (!removed[std::size_t(page)])
            list.push_back(page);
    }
    return list;
}

std::vector<PagesPastTheEnd> rangePastTheEnd(int from, int to, int n)
{
    // The number the open-end text reads as, worked out once; any hi at or above it counts as an
    // open end.
    static const int openEnd = settings::pageNumberOfText(settings::kOpenEndPageText);
    if (n <= 0)
        return {};
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    // With n 5: 7-9 gives {7, 9, whole}; 3-9 gives {6, 9, not whole}; an open 7- gives {7, 0,
    // whole}; an open 3- gives nothing, since an open end stops at n.
    const bool open = hi >= openEnd;
    if (lo > n)
        return {{lo, open ? 0 : hi, true}};
    if (!open && hi > n)
        return {{n + 1, hi, false}};
    return {};
}

std::vector<PagesPastTheEnd> ChoicePastTheEnd(const PDFJobSettings& job, int n)
{
    switch (job.PDFRangeOption) {
    case 0:
        return rangePastTheEnd(job.PDFFromPage, job.PDFToPage, n);
    case 1:
        return {};
    default: {
        std::vector<PagesPastTheEnd> parts;
        const int entries = entryCount(job.PDFPageRanges, job.PDFPageRangeCount);
        for (int i = 0; i < entries; ++i) {
            const PAGERANGETEXT& entry = job.PDFPageRanges[std::size_t(i)];
            for (const PagesPastTheEnd& part : rangePastTheEnd(settings::pageNumberOfText(entry.first),
                                                               settings::pageNumberOfText(entry.last), n))
                parts.push_back(part);
        }
        return parts;
    }
    }
}

// Reads the TIFF fields and writes TIFFPageListCount; the others read the PDF fields.
std::vector<int> BuildPageList(PDFJobSettings& job, int n)
{
    switch (job.TIFFRangeOption) {
    case 0:
        return withCount(pageRangeList(job.TIFFFromPage, job.TIFFToPage, n), job.TIFFPageListCount);
    case 1:
        return withCount(pageChoiceList(job.TIFFRangeIndex, n), job.TIFFPageListCount);
    default:
        return withCount(pageNumberList(job.TIFFPageRanges, job.TIFFPageRangeCount, n),
                         job.TIFFPageListCount);
    }
}

std::vector<int> BuildExtractPageList(PDFJobSettings& job, int n)
{
    switch (job.PDFRangeOption) {
    case 0:
        return withCount(pageRangeList(job.PDFFromPage, job.PDFToPage, n), job.PDFPageListCount);
    case 1:
        return withCount(pageChoiceList(job.PDFRangeIndex, n), job.PDFPageListCount);
    default:
        return withCount(pageNumberList(job.PDFPageRanges, job.PDFPageRangeCount, n),
                         job.PDFPageListCount);
    }
}

// Answers the pages that are kept, not the ones removed, so its count is what stays.
std::vector<int> BuildRemovePageList(PDFJobSettings& job, int n)
{
    switch (job.PDFRangeOption) {
    case 0:
        return withCount(keepAllButRangeList(job.PDFFromPage, job.PDFToPage, n), job.PDFPageListCount);
    case 1:
        return withCount(keepAllButChoiceList(job.PDFRangeIndex, n), job.PDFPageListCount);
    default:
        return withCount(keepAllButNumberList(job.PDFPageRanges, job.PDFPageRangeCount, n),
                         job.PDFPageListCount);
    }
}

// Uses the from-to range whatever PDFRangeOption holds.
std::vector<int> BuildSplitPageList(PDFJobSettings& job, int n)
{
    return withCount(pageRangeList(job.PDFFromPage, job.PDFToPage, n), job.PDFPageListCount);
}

std::vector<int> BuildMergePageList(PDFJobSettings& job, int n)
{
    return withCount(everyPageList(n), job.PDFPageListCount);
}

std::vector<int> BuildPDFSourcePageList(PDFJobSettings& job, int n)
{
    return withCount(everyPageList(n), job.PDFPageListCount);
}

}  // namespace tamvero::engine
