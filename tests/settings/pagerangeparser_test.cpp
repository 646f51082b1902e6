// The shared page-number list rules: tokens, entries, limits and junk.
#include "settings/pagerangeparser.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using tamvero::settings::pageNumberOfText;
using tamvero::settings::parsePageNumberText;
using tamvero::settings::SplitPageListTokens;

using Entries = std::vector<PAGERANGETEXT>;

struct ParseCase {
    const char* text;
    Entries expected;
};

TEST(PageRangeParser, TableOfListsGivesEntriesInTokenOrder)
{
    const std::vector<ParseCase> cases = {
        {"1, 3, 6-20, 8-2, -18, 6-",
         {{"1", "1"}, {"3", "3"}, {"6", "20"}, {"8", "2"}, {"1", "18"}, {"6", "99999999"}}},
        {"  5  ", {{"5", "5"}}},
        {"1 - 5", {{"1", "5"}}},
        {" - 7", {{"1", "7"}}},
        {"4 -", {{"4", "99999999"}}},
        {"1,1,2-3,2", {{"1", "1"}, {"1", "1"}, {"2", "3"}, {"2", "2"}}},  // duplicates stay
        {"007", {{"007", "007"}}},
        {"999999999", {{"999999999", "999999999"}}},  // nine digits fit their field
        // Every token invalid: nothing.
        {"", {}},
        {",,,", {}},
        {"   ", {}},
        {"-", {}},
        {"0", {}},
        {"0-5", {}},
        {"5-0", {}},
        {"1 2", {}},      // inner blank
        {"1-2-3", {}},    // two dashes
        {"--5", {}},
        {"abc", {}},
        {"3abc", {}},     // junk after digits is not a page
        {"+3", {}},
        {"1000000000", {}},  // ten digits do not fit an entry field
        {"1-1000000000", {}},
        // Invalid tokens are dropped, valid ones kept.
        {"abc, 2, x-3, 4-", {{"2", "2"}, {"4", "99999999"}}},
        {"1;2, 3", {{"3", "3"}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePageNumberText(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(PageRangeParser, SplitKeepsEmptyTokensAndStopsAtTheTokenLimit)
{
    EXPECT_EQ(SplitPageListTokens(""), std::vector<std::string>{""});
    EXPECT_EQ(SplitPageListTokens(",,,"), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(SplitPageListTokens("1, 2"), (std::vector<std::string>{"1", " 2"}));

    // 600 single-page tokens: only the first 511 are looked at.
    std::string many;
    for (int i = 1; i <= 600; ++i)
        many += (i > 1 ? "," : "") + std::to_string(i % 9 + 1);
    const auto tokens = SplitPageListTokens(many);
    ASSERT_EQ(tokens.size(), kMaxPageRangeEntries);
    EXPECT_EQ(tokens.back(), std::to_string(511 % 9 + 1));
}

TEST(PageRangeParser, OnlyTheFirst511BytesAreRead)
{
    // "1," repeated: 511 bytes hold 256 numbers, the last one cut after "1".
    QString text;
    for (int i = 0; i < 400; ++i)
        text += u"1,"_s;
    const Entries entries = parsePageNumberText(text);
    EXPECT_EQ(entries.size(), 256u);

    // A number cut at the limit is read as cut.
    QString cut(509, u' ');
    cut += u"123"_s;  // bytes 510-511 hold "12", "3" is beyond the limit
    EXPECT_EQ(parsePageNumberText(cut), (Entries{{"12", "12"}}));

    // A character that straddles the limit is dropped whole, never split.
    QString wide(510, u' ');
    wide += u"é5"_s;
    EXPECT_TRUE(parsePageNumberText(wide).empty());
}

TEST(PageRangeParser, NeverMoreThan511Entries)
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += u"1,"_s;  // 600 bytes: cut to 511 bytes = 256 tokens
    EXPECT_LE(parsePageNumberText(text).size(), kMaxPageRangeEntries);
    std::vector<std::string> tokens(700, "2");
    EXPECT_EQ(tamvero::settings::ParsePageList(tokens).size(), kMaxPageRangeEntries);
}

TEST(PageRangeParser, EntryTextsReadAsPageNumbers)
{
    EXPECT_EQ(pageNumberOfText("12"), 12);
    EXPECT_EQ(pageNumberOfText("007"), 7);
    EXPECT_EQ(pageNumberOfText("99999999"), 99999999);
    EXPECT_EQ(pageNumberOfText(""), 0);
    EXPECT_EQ(pageNumberOfText("x"), 0);
}

}  // namespace
