// The length of an inline image's data, where its dictionary gives it, and
// the EI after it: as poppler and MuPDF read an unfiltered inline image.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdfengine/pagecopy/content/inlineimage.h"

namespace pdfengine {
namespace {

std::optional<std::uint64_t> lengthOf(const std::vector<std::string>& tokens)
{
    InlineImageDictionary dictionary;
    dictionary.clear();
    for (const std::string& token : tokens)
        dictionary.take(token);
    return dictionary.dataLength();
}

TEST(InlineImage, DataLengthWhereTheDictionaryGivesIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> tokens;
        std::optional<std::uint64_t> length;
    };
    const std::vector<Case> cases = {
        {"grey, abbreviated", {"/W", "16", "/H", "2", "/CS", "/G", "/BPC", "8"}, 32},
        {"grey, spelled out", {"/Width", "16", "/Height", "2", "/ColorSpace", "/DeviceGray", "/BitsPerComponent", "8"}, 32},
        {"RGB", {"/W", "3", "/H", "2", "/CS", "/RGB", "/BPC", "8"}, 18},
        {"CMYK, 16 bits", {"/W", "1", "/H", "1", "/CS", "/DeviceCMYK", "/BPC", "16"}, 8},
        {"indexed", {"/W", "5", "/H", "1", "/CS", "[", "/I", "/RGB", "1", "<00ff00ff00ff>", "]", "/BPC", "4"}, 3},
        {"rows padded to bytes", {"/W", "10", "/H", "3", "/CS", "/G", "/BPC", "1"}, 6},
        {"a mask", {"/IM", "true", "/W", "9", "/H", "2"}, 4},
        {"other keys beside", {"/D", "[", "1", "0", "]", "/W", "8", "/DP", "<<", "/K", "-1", ">>", "/H", "1", "/CS", "/G", "/BPC", "8", "/I", "true"}, 8},
        {"an escaped key", {"/#57", "4", "/H", "1", "/CS", "/G", "/BPC", "8"}, 4},
        {"no filters", {"/F", "[", "]", "/W", "4", "/H", "1", "/CS", "/G", "/BPC", "8"}, 4},
        // Not told: filtered data ends where its filters end; a colour space
        // of the resources; a size missing or not a whole number.
        {"filtered", {"/F", "/AHx", "/W", "4", "/H", "1", "/CS", "/G", "/BPC", "8"}, std::nullopt},
        {"filtered in an array", {"/F", "[", "/AHx", "]", "/W", "4", "/H", "1", "/CS", "/G", "/BPC", "8"}, std::nullopt},
        {"a named colour space", {"/W", "4", "/H", "1", "/CS", "/CS0", "/BPC", "8"}, std::nullopt},
        {"no height", {"/W", "4", "/CS", "/G", "/BPC", "8"}, std::nullopt},
        {"a real width", {"/W", "4.5", "/H", "1", "/CS", "/G", "/BPC", "8"}, std::nullopt},
        {"bits no reader takes", {"/W", "4", "/H", "1", "/CS", "/G", "/BPC", "3"}, std::nullopt},
        {"past any content", {"/W", "99999999999", "/H", "99999999999", "/CS", "/RGB", "/BPC", "16"}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lengthOf(c.tokens), c.length) << c.name;
    }
}

TEST(InlineImage, TheEndIsTheNextEIFollowedByWhiteSpace)
{
    EXPECT_EQ(imageEndAfter("abcd EI Q", 4), 5u);
    EXPECT_EQ(imageEndAfter("abcdEIx EI\n", 4), 8u);
    EXPECT_EQ(imageEndAfter("abcd EI", 4), 5u);  // at the content's end
    EXPECT_EQ(imageEndAfter("EI abcd", 2), std::string::npos);
}

}  // namespace
}  // namespace pdfengine
