// The names content hands to resource operators: the engine's own lexer
// finds what libqpdf's tokenizer finds, and tells a bad token where libqpdf
// does.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdfengine/pagecopy/content/contentclosing.h"
#include "pdfengine/pagecopy/content/contentnames.h"
#include "pdfengine/pagecopy/content/partcheck.h"

using namespace pdfengine;

namespace {

using Names = std::set<std::string>;

TEST(ContentNames, FindsTheNamesBeforeResourceOperatorsAndNothingInsideStringsOrComments)
{
    const struct {
        const char* what;
        std::string content;
        std::optional<Names> names;  // nullopt: a bad token
    } cases[] = {
        {"every resource operator",
         "/F1 12 Tf /Im1 Do /GS1 gs /CS1 cs /CS2 CS /P1 scn /P2 SCN /Sh1 sh /OC BDC /Tag /Prop DP",
         Names{"/F1", "/Im1", "/GS1", "/CS1", "/CS2", "/P1", "/P2", "/Sh1", "/OC", "/Prop"}},
        {"operands around other operators", "q 1 0 0 1 0 0 cm /Im2 Do Q BT /F2 9 Tf (x) Tj ET", Names{"/Im2", "/F2"}},
        {"a name not before a resource operator", "/Im3 12 Tw 0 0 m /Tag BMC /C1 SC /C2 sc /P MP", Names{}},
        {"the last name before the operator counts", "/OC <</MCID 3>> BDC", Names{"/MCID"}},
        {"a resource operator without a name before it", "0 g 1 Tf", Names{}},
        {"a name kept for a later operator", "/F1 12 Tf ET BT 10 Tf", Names{"/F1"}},
        {"a string that reads like a name and an operator", "(/Im9 Do) Tj /F1 1 Tf", Names{"/F1"}},
        {"nested parentheses and escapes in a string", "(a (b /X Do) \\) /Y Do \\\\) Tj /F1 1 Tf", Names{"/F1"}},
        {"a hex string", "<2F 49 6D 39 20 44 6F> Tj /Im1 Do", Names{"/Im1"}},
        {"dictionaries and arrays", "/Span <</ActualText <FEFF0041> /Lang (en)>> BDC [/F3 Do] TJ", Names{"/Lang", "/F3"}},
        {"a comment", "% /Im9 Do\n/Im1 Do %/Im8 Do\r/Im2 Do", Names{"/Im1", "/Im2"}},
        {"names written with # escapes", "/F#32 1 Tf /Im#20A Do /#41 Do", Names{"/F2", "/Im A", "/A"}},
        {"a vertical tab ends a name, as libqpdf reads it", "/Im1\vDo", Names{"/Im1"}},
        {"names ended by delimiters", "/Im1/Im2 Do/F1[]Tf/F2(s)Tf", Names{"/Im2", "/F1", "/F2"}},
        {"an operator ended by a delimiter", "/Im1 Do/F1 1 Tf(s)Tj", Names{"/Im1", "/F1"}},
        {"a slash alone is a name", "/ Do", Names{"/"}},
        {"words that only begin like operators", "/Im1 Dox /Im2 D /F1 Tff", Names{}},
        {"braces", "{ /Im1 Do }", Names{"/Im1"}},
        {"an inline image whose data reads like a name and an operator",
         "BI /W 4 /H 1 /CS /G /BPC 8 ID /X Do EI /F1 1 Tf", Names{"/F1"}},
        {"an inline image whose data would be a bad token", "BI /W 2 /H 1 /BPC 8 ID )> EI /Im1 Do", Names{"/Im1"}},
        {"names between and after inline images",
         "BI /W 1 /H 1 ID x EI /Im1 Do BI /W 1 /H 1 ID y EI /F1 1 Tf", Names{"/Im1", "/F1"}},
        {"an inline image and a name whose # libqpdf reads", "BI /W 1 /H 1 ID x EI /Im1 Do /F#4 1 Tf",
         Names{"/Im1", std::string("/F\0" "4", 4)}},
        {"an inline image without its EI", "/Im1 Do BI /W 1 /H 1 ID xyz", std::nullopt},
        {"a lone closing parenthesis", "/Im1 Do ) /F1 1 Tf", std::nullopt},
        {"a lone >", "/Im1 Do > /F1 1 Tf", std::nullopt},
        {"a string left open", "/Im1 Do (open /F1 1 Tf", std::nullopt},
        {"a hex string left open", "/Im1 Do <4142", std::nullopt},
        {"a hex string with a bad digit", "<41G2> Tj /Im1 Do", std::nullopt},
        {"a # escape of a null byte", "/F#00 1 Tf", std::nullopt},
        {"empty content", "", Names{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(resourceNamesIn(c.content), c.names);
        EXPECT_EQ(resourceNamesByLibqpdf(c.content), c.names) << "libqpdf's tokenizer reads it so too";
    }
}

TEST(ContentNames, LeavesInlineImagesAndStrayEscapesToLibqpdf)
{
    for (const char* content : {"/Im1 Do BI /W 1 /H 1 ID x EI /Im2 Do", "/Im1 Do /F#4 1 Tf /Im2 Do"}) {
        SCOPED_TRACE(content);
        ResourceNameCollector collector;
        EXPECT_EQ(scanContentNames(content, collector), ContentScan::ForLibqpdf);
        EXPECT_EQ(collector.names(), Names{"/Im1"});
    }
}

// 1 to 24 of `fragments` drawn by `random`, each followed by a space always
// or at a coin's toss.
enum class Spacing { Always, AtRandom };
std::string generatedContent(const std::vector<std::string>& fragments, std::mt19937& random, Spacing spacing)
{
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(1, 24);
    std::string content;
    for (int i = length(random); i > 0; --i) {
        content += fragments[pick(random)];
        if (spacing == Spacing::Always || random() % 2)
            content += ' ';
    }
    return content;
}

// Content strung together from fragments that lexers trip on: both reads
// must agree on every piece of it, on the names and on a bad token.
TEST(ContentNames, AgreesWithLibqpdfOnGeneratedContent)
{
    const std::vector<std::string> fragments{
        "/F1", "/Im2", "/F#31", "/A#2", "Tf", "Do", "gs", "scn", "BDC", "DP", "cs", "12", "-3.5", "q", "Q", "cm",
        " ", "\n", "\r", "\t", "\f", "\v", std::string(1, '\0'), "(", ")", "\\", "(s /Im9 Do)", "(a(b)c)", "(\\))", "<",
        ">", "<<", ">>", "<41 42>", "<4", "[", "]", "{", "}", "%", "% /Im9 Do\n", "/", "#", "Tj", "T", "ID", "EI",
        "\xff", "/F1#20x",
    };
    std::mt19937 random(20261215);
    int agreedWithNames = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string content = generatedContent(fragments, random, Spacing::AtRandom);
        NamesByCategory ourCategories;
        NamesByCategory libqpdfCategories;
        const std::optional<Names> ours = resourceNamesIn(content, &ourCategories);
        const std::optional<Names> libqpdf = resourceNamesByLibqpdf(content, &libqpdfCategories);
        ASSERT_EQ(ours, libqpdf) << "content: [" << content << "]";
        if (ours) {
            ASSERT_EQ(ourCategories, libqpdfCategories) << "content: [" << content << "]";
        }
        if (ours && !ours->empty())
            ++agreedWithNames;
    }
    EXPECT_GT(agreedWithNames, 1000) << "the generated content found names often enough to compare them";
}

// The names the stored copy's reading (PartStateCheck) takes off the
// operands and operators of `content`, written `piece` bytes at a time;
// nullopt where that reading cannot tell them.
std::optional<StreamNames> namesOfTheOneReading(const std::string& content, std::size_t piece)
{
    ContentEffectReader effect;
    OperatorNames names;
    PartStateCheck check(content.size() + 1, 16, &effect, PartStateCheck::Tokens::Lexed, &names);
    try {
        for (std::size_t at = 0; at < content.size(); at += piece)
            check.write(reinterpret_cast<const unsigned char*>(content.data()) + at,
                        std::min(piece, content.size() - at));
        check.finish();
    } catch (const PartStateCheck::Decided&) {
    }
    return names.take(check.verdict().value_or(false) && !check.operandsLeft(), check.bytesWritten());
}

// Where the one reading of a stream tells its names (it reads the stream
// to its end, and meets no inline image and no # escape), they are the
// names reading's, by category too, however the content comes in pieces.
TEST(ContentNames, TheOneReadingTellsWhatTheNamesReadingTells)
{
    const std::vector<std::string> fragments{
        "/F1", "/Im2", "/F#31", "Tf", "Do", "gs", "scn", "BDC", "DP", "cs", "CS", "sh", "12", "-3.5", ".5", "q",
        "Q", "cm", "true", "null", " ", "\n", "\r", "(s /Im9 Do)", "(a(b)c)", "<41 42>", "<<", ">>", "[", "]",
        "% /Im9 Do\n", "/", "Tj", "BI /W 1 /H 1 /BPC 8 /CS /G ID x EI", "/DeviceRGB", "/Pattern", "(", "{",
    };
    std::mt19937 random(20261217);
    int told = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string content = generatedContent(fragments, random, Spacing::Always);
        const std::optional<StreamNames> read = namesOfTheOneReading(content, 1 + random() % 9);
        if (!read)
            continue;
        ++told;
        NamesByCategory categories;
        ASSERT_EQ(std::optional<Names>(read->names), resourceNamesIn(content, &categories)) << "[" << content << "]";
        ASSERT_EQ(read->operands, categories) << "[" << content << "]";
        EXPECT_EQ(read->decoded, content.size());
    }
    EXPECT_GT(told, 2000) << "the generated content was told often enough to compare";
    EXPECT_FALSE(namesOfTheOneReading("/Im1 Do BI /W 1 /H 1 ID x EI /Im2 Do", 64)) << "an inline image";
    EXPECT_FALSE(namesOfTheOneReading("/F#31 1 Tf", 64)) << "a # escape";
    EXPECT_FALSE(namesOfTheOneReading("/Im1 Do (open", 64)) << "a string left open";
    EXPECT_FALSE(namesOfTheOneReading("/Im1 Do /F1 12", 64)) << "operands left for what follows";
}

// Content of several streams: their names together are those of their
// joined text, where no stream after the first hands a resource operator
// the last name of the stream before it.
TEST(ContentNames, StreamsReadOneByOneJoinAsTheirText)
{
    const struct {
        std::vector<std::string> streams;
        bool told;
    } cases[] = {
        {{"/F1 12 Tf (a) Tj", "/Im1 Do /GS1 gs", "q /P1 scn Q"}, true},
        {{"12 Tf /Im1 Do", "/F1 1 Tf"}, true},  // the first stream's operator finds no name before it
        {{"/F1 12 Tw", "12 Tf"}, false},
        {{"/Im1 Do", "Do /F2 1 Tf"}, false},
        {{"/Im1 Do", "q Q /F2 1 Tf 0 g"}, true},
        {{}, true},
    };
    for (const auto& c : cases) {
        std::string joined;
        std::vector<std::optional<StreamNames>> read;
        for (const std::string& stream : c.streams) {
            read.push_back(namesOfTheOneReading(stream, 64));
            ASSERT_TRUE(read.back()) << stream;
            joined += stream + "\n";
        }
        SCOPED_TRACE(joined);
        std::vector<const StreamNames*> streams;
        for (const std::optional<StreamNames>& names : read)
            streams.push_back(&*names);
        const std::optional<StreamNames> together = joinedStreamNames(streams);
        ASSERT_EQ(together.has_value(), c.told);
        if (!together)
            continue;
        NamesByCategory categories;
        EXPECT_EQ(std::optional<Names>(together->names), resourceNamesIn(joined, &categories));
        EXPECT_EQ(together->operands, categories);
    }
    EXPECT_FALSE(joinedStreamNames({nullptr})) << "a stream whose reading told nothing";
}

// The classes of every byte at every place within 64, and of the bytes
// past the text's end, as the lexer's table has them.
TEST(WordFinding, ClassesEveryByteAsTheLexerDoes)
{
    std::string text;
    for (int round = 0; round < 3; ++round)
        for (int c = 0; c < 256; ++c)
            text += static_cast<char>((c * (2 * round + 1) + round) % 256);
    for (std::size_t from = 0; from < text.size() + 2; ++from) {
        const ByteMasks masks = byteMasksAt(text, from);
        for (std::size_t i = 0; i < 64; ++i) {
            const bool in = from + i < text.size();
            const char c = in ? text[from + i] : '\0';
            const auto bit = [i](std::uint64_t mask) { return ((mask >> i) & 1) != 0; };
            ASSERT_EQ(bit(masks.space), in && contentCharOf(c) == ContentChar::Space) << from << "+" << i;
            ASSERT_EQ(bit(masks.regular), in && contentCharOf(c) == ContentChar::Regular) << from << "+" << i;
            ASSERT_EQ(bit(masks.digit), in && c >= '0' && c <= '9') << from << "+" << i;
        }
    }
}

// Content of words of every length up to past 64 bytes, parted by white
// space of every kind, delimiters and comments: every word the finder
// hands is the token the lexer reads there, ended before the text's end,
// whether asked word after word or anywhere.
TEST(WordFinding, FindsTheWordsTheLexerReads)
{
    const std::vector<std::string> fragments{
        "q", "re", "BDC", "SCNX", "72", "-3.5", "+.5", ".", "007", "true", "null", "1e5", "0x1", " ", "  ", "\n",
        "\r\n", "\t", "\v", "\f", std::string(1, '\0'), "/F1", "(s 1 2)", "<41>", "<<", ">>", "[", "]", "{", "%",
        "% c 1 2\n", "\x01", "\xff", "BI", "ID", "EI",
    };
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<std::size_t> longWord(1, 70);
    std::size_t found = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int i = 0; i < 60; ++i) {
            if (random() % 8 == 0)
                text += std::string(longWord(random), random() % 2 ? '7' : 'w');
            else
                text += fragments[pick(random)];
            if (random() % 3 != 0)
                text += ' ';
        }
        SCOPED_TRACE("text: [" + text + "]");
        const ContentLexer lexer(text);
        WordFinder finder(text);
        const bool anywhere = round % 2 == 1;
        for (std::size_t at = 0; at < text.size();) {
            const WordFinder::Word word = finder.wordAt(at);
            const ContentToken token = lexer.tokenAt(at);
            if (word.end != 0) {
                ASSERT_EQ(token.kind, ContentToken::Word) << "at " << at;
                ASSERT_EQ(word.start, token.start) << "at " << at;
                ASSERT_EQ(word.end, token.end) << "at " << at;
                ASSERT_LT(word.end, text.size());
                const std::string_view value = lexer.textOf(token);
                ASSERT_EQ(word.digits, value.find_first_not_of("0123456789") == std::string_view::npos) << value;
                ++found;
            }
            if (token.kind == ContentToken::End)
                break;
            // Word after word, or from anywhere after the token (within
            // a word, on white space).
            at = anywhere ? token.start + 1 + random() % (token.end - token.start + 2) : token.end;
        }
    }
    EXPECT_GT(found, 20000u) << "words were found to compare";
}

}  // namespace
