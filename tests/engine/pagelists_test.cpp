// Page lists per choice and page count, clamped per source.
#include "engine/pagelists.h"
#include "engine/pdfjobsettings.h"
#include "settings/pagerangeparser.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::engine;
using List = std::vector<int>;

// Builds the inclusive run of pages from a to b, stepping down when a is above b, so range(8, 2)
// gives 8, 7, 6, 5, 4, 3, 2 and range(4, 4) gives just 4.
List range(int a, int b)
{
    List l;
    for (int p = a;; p += a <= b ? 1 : -1) {
        l.push_back(p);
        if (p == b)
            break;
    }
    return l;
}

List concat(std::initializer_list<List> parts)
{
    List all;
    for (const List& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct ChoiceCase {
    int choice;
    int n;
    List expected;
};

TEST(PageLists, ChoicesPerPageCount)
{
    // Each case is a choice index, a page count and the pages expected. Choice 0 gives every page,
    // 1 the first, 2 the last, 3 the odd pages and 4 the even ones. On one page, choices 2 to 4
    // still give page 1, and a count of zero always gives an empty list.
    const std::vector<ChoiceCase> cases = {
        {0, 3, {1, 2, 3}}, {1, 5, {1}},          {2, 5, {5}},       {3, 7, {1, 3, 5, 7}},
        {3, 6, {1, 3, 5}}, {4, 7, {2, 4, 6}},    {4, 1, {1}},       {3, 1, {1}},
        {2, 1, {1}},       {9, 4, {2, 4}},       {0, 0, {}},        {4, 0, {}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << " n " << c.n);
        EXPECT_EQ(pageChoiceList(c.choice, c.n), c.expected);
    }
}

TEST(PageLists, RangesAreClampedPerSourceAndMayRunDownwards)
{
    PDFJobSettings job;
    job.TIFFRangeOption = 0;
    job.TIFFFromPage = 3;
    job.TIFFToPage = 10;
    // Option 0 reads TIFFFromPage to TIFFToPage clamped to this source's count, so 3 to 10 on five
    // pages gives 3, 4, 5. The list length is written back into TIFFPageListCount.
    EXPECT_EQ(BuildPageList(job, 5), (List{3, 4, 5}));
    EXPECT_EQ(job.TIFFPageListCount, 3);
    EXPECT_EQ(BuildPageList(job, 12), range(3, 10));  // the record keeps its values
    EXPECT_EQ(job.TIFFPageListCount, 8);
    // A from and to of zero read as page 1; a range from 8 to 2 runs downwards.
    EXPECT_EQ(pageRangeList(0, 0, 9), (List{1}));
    EXPECT_EQ(pageRangeList(8, 2, 9), range(8, 2));
    EXPECT_EQ(pageRangeList(20, 30, 4), (List{4}));  // beyond the count: the last page
    EXPECT_TRUE(pageRangeList(1, 3, 0).empty());     // a source without pages
}

TEST(PageLists, NumberListOnTenPages)
{
    PDFJobSettings job;
    job.TIFFRangeOption = 2;
    // On ten pages, "6-20" is clamped to 6..10, "8-2" runs downwards, "-18" starts at page 1 and
    // stops at 10, and "6-" runs to the last page. The expected list is built from these pieces.
    job.TIFFPageRanges = tamvero::settings::parsePageNumberText(u"1, 3, 6-20, 8-2, -18, 6-"_s);
    job.TIFFPageRangeCount = int(job.TIFFPageRanges.size());
    const List expected = concat({{1}, {3}, range(6, 10), range(8, 2), range(1, 10), range(6, 10)});
    EXPECT_EQ(BuildPageList(job, 10), expected);
    EXPECT_EQ(job.TIFFPageListCount, int(expected.size()));
    // A count larger than the table reads only the table.
    job.TIFFPageRangeCount = 900;
    EXPECT_EQ(BuildPageList(job, 10), expected);
}

TEST(PageLists, RemovalKeepsTheOtherPages)
{
    EXPECT_EQ(keepAllButChoiceList(2, 5), (List{2, 4}));   // odd pages removed
    EXPECT_EQ(keepAllButChoiceList(3, 5), (List{1, 3, 5}));
    EXPECT_TRUE(keepAllButChoiceList(0, 1).empty());       // first page of one page
    EXPECT_EQ(keepAllButChoiceList(1, 3), (List{1, 2}));
    // The range from 4 down to 2 is removed from six pages, so 1, 5 and 6 remain. Below, "2, 5-"
    // on seven pages removes 2 and 5 to 7.
    EXPECT_EQ(keepAllButRangeList(4, 2, 6), (List{1, 5, 6}));
    const auto table = tamvero::settings::parsePageNumberText(u"2, 5-"_s);
    EXPECT_EQ(keepAllButNumberList(table, int(table.size()), 7), (List{1, 3, 4}));

    PDFJobSettings job;
    // Option 1 uses the choice in PDFRangeIndex, here 2, giving the same result as
    // keepAllButChoiceList(2, 5). The count of kept pages is written back.
    job.PDFRangeOption = 1;
    job.PDFRangeIndex = 2;
    EXPECT_EQ(BuildRemovePageList(job, 5), (List{2, 4}));
    EXPECT_EQ(job.PDFPageListCount, 2);
}

TEST(PageLists, WholeSourceBuildersAndLongLists)
{
    PDFJobSettings job;
    EXPECT_EQ(BuildPDFSourcePageList(job, 3), (List{1, 2, 3}));
    EXPECT_EQ(job.PDFPageListCount, 3);
    EXPECT_EQ(BuildMergePageList(job, 0), List{});
    EXPECT_EQ(job.PDFPageListCount, 0);
    // From 45000 down to 1 on a source of 50000 pages gives a 45000-entry list in descending
    // order.
    job.PDFFromPage = 45000;
    job.PDFToPage = 1;
    const List split = BuildSplitPageList(job, 50000);
    ASSERT_EQ(split.size(), 45000u);
    EXPECT_EQ(split.front(), 45000);
    EXPECT_EQ(split.back(), 1);
}

}  // namespace
