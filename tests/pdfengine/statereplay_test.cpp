// The state a part of content leaves, set again after its form: what each
// kind of operator leaves, what a later setting of the same parameter
// supersedes, the q's left open, and where the state cannot be set again.
#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "pdfengine/pagecopy/content/statereplay.h"

namespace pdfengine::test {
namespace {

TEST(LeftState, ReplaysWhatThePartLeaves)
{
    struct Case {
        std::string content;
        std::optional<std::string> replay;  // nullopt: cannot be set again
        int savedOpen = 0;
        bool namesResources = false;
    };
    const std::vector<Case> cases = {
        {"q 1 0 0 rg 0 0 5 5 re f Q", ""},
        {"1 0 0 rg 0 g", "0 g\n"},
        {"0 0 1 rg /DeviceRGB cs 0.5 0 0 sc 1 0 0 RG", "1 0 0 RG\n/DeviceRGB cs\n0.5 0 0 sc\n"},
        {"2 w 1 J 3 w [3 2] 0 d /Perceptual ri 4 M 1 j 50 i", "3 w\n1 J\n1 j\n4 M\n[ 3 2 ] 0 d\n/Perceptual ri\n50 i\n"},
        {"q 1 0 0 1 20 0 cm 0 0 0.8 rg 0 0 5 5 re f", "q\n1 0 0 1 20 0 cm\n0 0 0.8 rg\n", 1},
        {"1 0 0 1 5 5 cm q 2 0 0 2 0 0 cm 0 g Q 2 0 0 2 0 0 cm", "1 0 0 1 5 5 cm\n2 0 0 2 0 0 cm\n"},
        {"q q 1 w Q 0 g", "q\n0 g\n", 1},
        {"0 0 10 10 re W n 0 0 m 5 5 l 0 5 l W* f 0 0 4 4 re f", "0 0 10 10 re\nW n\n0 0 m\n5 5 l\n0 5 l\nW* n\n"},
        {"BT /F1 12 Tf 1 2 TD (x) Tj ET", "-2 TL\n/F1 12 Tf\n", 0, true},
        {"BT 1 2 (x) \" 3 Tr 1 Ts 90 Tz ET", "2 Tc\n1 Tw\n90 Tz\n3 Tr\n1 Ts\n"},
        {"2 w /GS1 gs 3 J 4 w", "2 w\n/GS1 gs\n4 w\n3 J\n", 0, true},
        {"/CS0 cs 0.3 sc", "/CS0 cs\n0.3 sc\n", 0, true},
        {"q BT /F1 12 Tf ET /GS1 gs Q 0 g", "0 g\n"},
        {"q BI /W 1 /H 1 /CS /G /BPC 8 ID \x01 EI 0 g /Im1 Do 0 0 m 1 1 l S", "q\n0 g\n", 1},
        {"/P <</MCID 0>> BDC 0 g EMC", "0 g\n"},
        // Readers pass over an EMC that ends no sequence: so does the part.
        {"EMC", ""},
        {"/P BMC EMC EMC 0 g", "0 g\n"},
        {"EMC /P BMC", std::nullopt},
        // A Q that restores what came before the part: the replays begin
        // with such a Q, which ends poppler's drawing as the part's did.
        {"q Q Q", "Q\n"},
        {"Q q 1 0 0 1 5 5 cm 0 g", "Q\nq\n1 0 0 1 5 5 cm\n0 g\n", 1},
        // A level closed and opened again starts with nothing set, the
        // level below it with what it had.
        {"q 1 w q 2 0 0 2 0 0 cm /GS1 gs 0 g q 3 J /F1 9 Tf Q Q 2 w q 0.5 g", "q\n2 w\nq\n0.5 g\n", 2},
        {"q /F1 9 Tf q 1 0 0 1 3 3 cm 1 w Q q Q q q 4 M Q 1 J", "q\n/F1 9 Tf\nq\n1 J\n", 2, true},
        // Not set again: a text object, marked content or a path left open,
        // a pattern, an unknown operator, operands left for what follows,
        // text shown outside a text object, a path painted that came
        // before, a replay past its bound.
        {"BT /F1 12 Tf", std::nullopt},
        {"/P BMC 0 g", std::nullopt},
        {"0 0 m 5 5 l", std::nullopt},
        {"0 0 m 5 5 l W", std::nullopt},
        {"/Pattern cs /P0 scn", std::nullopt},
        {"0 0 1 d0", std::nullopt},
        {"q 0 0 1", std::nullopt},
        {"(x) Tj", std::nullopt},
        {"f", std::nullopt},
        {"1 0 0 1 x 0 cm", std::nullopt},
        // Short of the operands readers need: poppler stops drawing there.
        {"gs", std::nullopt},
        {"[3 2] d", std::nullopt},
        {"0 0 rg", std::nullopt},
        {[] {
             std::string many;
             for (int i = 0; i < 2000; ++i)
                 many += "1 0 0 1 0 0 cm\n";
             return many;
         }(),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 80));
        const std::optional<LeftState> left = leftStateOf(c.content);
        ASSERT_EQ(left.has_value(), c.replay.has_value());
        if (!left)
            continue;
        EXPECT_EQ(left->replay, *c.replay);
        EXPECT_EQ(left->savedOpen, c.savedOpen);
        EXPECT_EQ(left->namesResources, c.namesResources);
    }
}

// A replay goes into every page that draws the part: it takes no more than
// its bound, which the part's stored size sets.
TEST(LeftState, NoReplayPassesItsBound)
{
    const std::string text = "2 w 1 J 1 j 4 M q 0 0 1 rg";
    const std::string replay = "2 w\n1 J\n1 j\n4 M\nq\n0 0 1 rg\n";
    EXPECT_EQ(leftStateOf(text, replay.size()).value_or(LeftState{}).replay, replay);
    // Its q's past the bound: only the state it leaves, without them.
    const std::string flat = "2 w\n1 J\n1 j\n4 M\n0 0 1 rg\n";
    const std::optional<LeftState> unsaved = leftStateOf(text, replay.size() - 1);
    ASSERT_TRUE(unsaved);
    EXPECT_FALSE(unsaved->saves);
    EXPECT_EQ(unsaved->replay, "");
    EXPECT_EQ(unsaved->flatReplay, flat);
    EXPECT_EQ(unsaved->savedOpen, 1);
    EXPECT_FALSE(leftStateOf(text, flat.size() - 1));
    // A million q's with a colour set among them hold one level, and leave
    // the colour alone to set again.
    std::string deep;
    for (int i = 0; i < 1'000'000; ++i)
        deep += i == 500'000 ? "q 1 0 0 rg " : "q ";
    const std::optional<LeftState> left = leftStateOf(deep + "0 0 5 5 re f");
    ASSERT_TRUE(left);
    EXPECT_FALSE(left->saves);
    EXPECT_EQ(left->flatReplay, "1 0 0 rg\n");
    EXPECT_EQ(left->savedOpen, 1'000'000);
    // Restored down to one q, below the colour's level: the q alone.
    std::string restores;
    for (int i = 0; i < 999'999; ++i)
        restores += "Q ";
    const std::optional<LeftState> closed = leftStateOf(deep + restores);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->saves);
    EXPECT_EQ(closed->replay, "q\n");
    EXPECT_EQ(closed->savedOpen, 1);
}

// The matrix the replay leaves is that of the cm's of the levels left
// open, the later applied first.
TEST(LeftState, MatrixOfTheLevelsLeftOpen)
{
    const std::optional<LeftState> left = leftStateOf("2 0 0 2 0 0 cm q 1 0 0 1 10 0 cm q 3 0 0 3 0 0 cm Q");
    ASSERT_TRUE(left);
    const std::array<double, 6> expected{2, 0, 0, 2, 20, 0};
    EXPECT_EQ(left->matrix, expected);
    EXPECT_EQ(left->savedOpen, 1);
    // A level opened again starts from the matrix of the level below it.
    const std::optional<LeftState> again = leftStateOf("2 0 0 2 0 0 cm q 1 0 0 1 10 0 cm q 3 0 0 3 0 0 cm Q q 0 g");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->matrix, expected);
    EXPECT_EQ(again->savedOpen, 2);
}

// Read a window at a time, written in pieces of any size, a part leaves
// what it leaves read whole: operands that a window's end cuts from their
// operator stay with it.
TEST(LeftState, WindowsCutNoOperandFromItsOperator)
{
    const std::string text = "q 1 0 0 1 20.5 -3 cm [3 2] 0 d 0 0 10 10 re W n (a string) pop 0.25 0.5 0.75 rg\n"
                             "BT /F1 12 Tf 0 -14 TD ET";
    EXPECT_FALSE(leftStateOf(text));
    for (std::size_t window = 1; window < 24; ++window) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{5}, text.size()}) {
            SCOPED_TRACE("window " + std::to_string(window) + ", pieces of " + std::to_string(piece));
            LeftStateRecorder recorder;
            PartStateCheck check(text.size(), window, &recorder);
            try {
                for (std::size_t at = 0; at < text.size(); at += piece)
                    check.write(reinterpret_cast<const unsigned char*>(text.data() + at),
                                std::min(piece, text.size() - at));
                check.finish();
            } catch (const PartStateCheck::Decided&) {
            }
            EXPECT_EQ(check.verdict(), std::optional<bool>(false));  // "pop" is no operator
        }
    }
    const std::string known = "q 1 0 0 1 20.5 -3 cm [3 2] 0 d 0 0 10 10 re W n 0.25 0.5 0.75 rg\n"
                              "BT /F1 12 Tf 0 -14 TD ET";
    const std::optional<LeftState> expected = leftStateOf(known);
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->replay, "q\n1 0 0 1 20.5 -3 cm\n0 0 10 10 re\nW n\n[ 3 2 ] 0 d\n0.25 0.5 0.75 rg\n14 TL\n/F1 12 Tf\n");
    for (std::size_t window = 1; window < 24; ++window) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{5}, known.size()}) {
            SCOPED_TRACE("window " + std::to_string(window) + ", pieces of " + std::to_string(piece));
            LeftStateRecorder recorder;
            PartStateCheck check(known.size(), window, &recorder);
            for (std::size_t at = 0; at < known.size(); at += piece)
                check.write(reinterpret_cast<const unsigned char*>(known.data() + at),
                            std::min(piece, known.size() - at));
            check.finish();
            ASSERT_EQ(check.verdict(), std::optional<bool>(true));
            const std::optional<LeftState> left = recorder.leftState();
            ASSERT_TRUE(left);
            EXPECT_EQ(left->replay, expected->replay);
        }
    }
}

}  // namespace
}  // namespace pdfengine::test
