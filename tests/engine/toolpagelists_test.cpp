// The splitter's pages in each part.
#include "engine/toolpagelists.h"

#include <gtest/gtest.h>

using namespace tamvero::engine;

namespace {

TEST(ToolPageLists, PagesPerPart)
{
    struct Case {
        SplitOptions o;
        int count;
        int perPart;
    };
    const Case cases[] = {
        {{0, 3, 1, 0, 1, 1}, 10, 4},     // 10 pages in 3 parts
        {{1, 1, 4, 0, 1, 1}, 10, 4},     // 4 pages each
        {{1, 1, 25, 0, 1, 1}, 10, 10},   // never more than the range
        {{0, 1, 1, 1, 3, 3}, 10, 1},     // range 3..3
        {{0, 1, 1, 1, 8, 2}, 10, 7},     // range 8..2 has 7 pages
        {{0, 1, 1, 0, 1, 1}, 0, 1},      // no readable pages
        {{1, 1, 5, 0, 1, 1}, 0, 1},
        {{0, 4, 1, 0, 1, 1}, 10, 3},
        {{0, 20, 1, 0, 1, 1}, 10, 1},    // more parts than pages
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases) << " of " << c.count << " pages");
        EXPECT_EQ(GetPagesPerPart(c.o, c.count), c.perPart);
    }
    SplitOptions range{0, 1, 1, 1, 8, 2};
    EXPECT_EQ(SplitFirstPage(range), 8);
    EXPECT_EQ(SplitLastPage(range, 10), 2);
    SplitOptions whole{};
    EXPECT_EQ(SplitFirstPage(whole), 1);
    EXPECT_EQ(SplitLastPage(whole, 10), 10);
    EXPECT_EQ(SplitLastPage(whole, -2), 0);
}

}  // namespace
