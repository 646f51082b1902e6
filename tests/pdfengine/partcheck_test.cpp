// The reading of a content part's operators by the engine's lexer against
// the same reading by libqpdf's tokenizer alone: for every content, the
// same operators with the same operand texts reach each reader of them
// (whether the part draws alone, what it does to the state, what it leaves
// for a replay), in one window or in windows that cut every token.

#include <QDir>
#include <QFile>

#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdfengine/pagecopy/content/contentclosing.h"
#include "pdfengine/pagecopy/content/partcheck.h"
#include "pdfengine/pagecopy/content/statereplay.h"
#include "support/corpus.h"
#include "support/sanitized.h"

using namespace pdfengine;

namespace {

// Writes down every operand and operator it is handed, and hands them on.
// It reads the operands' text where `readsOperands` (else only their
// count, as its reader may), and hands them on where its reader reads them.
class Transcript final : public ContentOperators {
public:
    Transcript(ContentOperators& next, bool readsOperands) : m_next(next), m_readsOperands(readsOperands) {}
    bool readsOperands() const override { return m_readsOperands; }
    void operand(std::string_view raw) override
    {
        m_text.append("operand[").append(raw).append("] ");
        m_count.take(raw);
        if (m_next.readsOperands())
            m_next.operand(raw);
    }
    bool apply(std::string_view op, std::uint32_t operands) override
    {
        m_text.append("op[").append(op).append(" of ").append(std::to_string(operands)).append("]\n");
        // The count the check hands is the count of the operands' text.
        const std::uint32_t counted = m_count.takeAll();
        if (m_readsOperands) {
            EXPECT_EQ(operands, counted) << op;
        }
        return m_next.apply(op, operands);
    }
    bool leftAsFound() const override { return m_next.leftAsFound(); }
    const std::string& text() const { return m_text; }

private:
    ContentOperators& m_next;
    bool m_readsOperands;
    OperandCount m_count;
    std::string m_text;
};

std::string describe(const ContentEffect& e)
{
    std::ostringstream out;
    out << e.savedNet << ' ' << e.savedLowest << ' ' << e.markedNet << ' ' << e.markedLowest << ' '
        << (e.inText ? int(*e.inText) : -1) << ' ' << (e.pathOpen ? int(*e.pathOpen) : -1) << ' ' << e.stopsReaders;
    return out.str();
}

std::string describe(const std::optional<LeftState>& left)
{
    if (!left)
        return "none";
    std::ostringstream out;
    out << '[' << left->replay << "] " << left->savedOpen << ' ' << left->namesResources;
    for (double m : left->matrix)
        out << ' ' << m;
    return out.str();
}

// All that one reading of `text` tells: the operators in order, and each
// reader's answer.
std::string readingOf(std::string_view text, std::size_t window, std::size_t piece, PartStateCheck::Tokens tokens)
{
    PartState partState;
    ContentEffectReader effect;
    LeftStateRecorder leftState;
    std::ostringstream out;
    // Each reader as the check hands it what it reads (the effect's, only
    // the operands' count), and the operands' text to the transcript.
    const auto read = [&](ContentOperators& operators, const char* what, bool readsOperands) {
        Transcript transcript(operators, readsOperands);
        PartStateCheck check(text.size(), window, &transcript, tokens);
        try {
            for (std::size_t at = 0; at < text.size(); at += piece) {
                const std::string_view next = text.substr(at, piece);
                check.write(reinterpret_cast<const unsigned char*>(next.data()), next.size());
            }
            check.finish();
        } catch (const PartStateCheck::Decided&) {
        }
        out << what << ": " << (check.verdict() ? int(*check.verdict()) : -1) << " operands left "
            << check.operandsLeft() << " ends clean " << check.endsClean() << "\n"
            << transcript.text() << '\n';
    };
    read(partState, "draws alone", true);
    read(effect, "effect", false);
    out << describe(effect.effect()) << '\n';
    read(leftState, "left state", true);
    out << describe(leftState.leftState()) << '\n';
    return out.str();
}

// Compares the two readings of `text` whole and in windows; `cutEverywhere`
// also in windows of a few bytes, so that every token is cut somewhere.
void expectReadAlike(std::string_view text, bool cutEverywhere)
{
    std::vector<std::pair<std::size_t, std::size_t>> windowsAndPieces{{PartStateCheck::DefaultWindow, 1 << 16},
                                                                      {4096, 1000}};
    if (cutEverywhere) {
        for (const std::size_t window : {1, 2, 3, 5, 8, 13})
            windowsAndPieces.emplace_back(window, 1);
        windowsAndPieces.emplace_back(7, 3);
    }
    for (const auto& [window, piece] : windowsAndPieces) {
        const std::string lexed = readingOf(text, window, piece, PartStateCheck::Tokens::Lexed);
        const std::string byLibqpdf = readingOf(text, window, piece, PartStateCheck::Tokens::ByLibqpdf);
        ASSERT_EQ(lexed, byLibqpdf) << "window " << window << ", pieces of " << piece;
    }
}

TEST(PartStateLexing, ReadsTrickyContentAsLibqpdfsTokenizer)
{
    const char* const cases[] = {
        "q 1 0 0 rg 0 0 10 10 re f Q",
        "BT /F1 18 Tf 10 20 Td (Hello) Tj ET",
        // Strings: escaped and nested parentheses, escapes at the end, line ends.
        "BT (a \\) b ( nested ( deeper ) ) c \\\\) Tj (\\() Tj (x\\\ny) ' ET",
        "BT (open ( nested ) still open) Tj ET",
        "BT <48 65 6c 6C6f> Tj <> Tj < 4 > Tj ET",
        "BT <4G> Tj ET",
        "BT <48 Tj ET",
        // Comments, before, between and at the end.
        "% a comment\nq % (not a string\r0 g Q %% end",
        "q Q % at the very end",
        "q Q %",
        // Numbers as libqpdf reads them, and words that only look like numbers.
        "q +.5 -0 1e5 5. .5 -.5 +5 00012 1.2.3 + - . +. -. --1 1- 0x1 w Q",
        "q [3 2] 0 d [] 0 d [ 1 .5 ] -1.5 d Q",
        "1 0 0 1 +.5 -0 cm 2 w [3 2] 0 d 0.5 g /F1 12 Tf BT 1 Tr ET",
        "q true false null d0 Q",
        // Names: escapes, odd escapes, a slash alone, names ended by delimiters.
        "q /GS#31 gs /a#20b Do /a#4 Do / Do Q",
        "q /F#00x Do Q",
        "/P<</MCID 0>>BDC/Im1 Do[1 2]0 d(x)Tj<41>Tj EMC",
        // Brackets, braces and bad tokens.
        "q << /A [1 2 <<>> ] >> Q",
        "q { } Q",
        "q ) Q",
        "q > Q",
        "q >> Q",
        "q ] [ Q",
        // Inline images: data that reads as tokens, a stray EI, at the end.
        "q BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI Q",
        "q BI /W 4 /H 1 /CS /G /BPC 8 ID \x01 EI \x02\x03 EI Q",
        "q BI /W 4 /H 1 /CS /G /BPC 8 ID ) ( /X Do EI Q",
        "q BI /W 4 /H 1 ID x",
        "q ID",
        "\xff\xfe q Q",
        "",
        " \n\r\t ",
        // Operators of every length, words read at once that begin or end
        // like BI, ID and EI, numbers and words next to delimiters.
        "q 1 0 0 rg /P <</MCID 0>> BDC /Tag BMC EMC EMC 0 0 1 scn /P0 SCN Q",
        "q 1 d0 2 SCNX 3 qq BII 4 IDs 5 EIEI 6 B 7 I 8 xBI 9 xID IDID Q",
        "q BIx /W 1 ID Q",
        "1[2]3(4)5<41>6/N 7<<8>>9{0}1%c\n2 w 3]4)5>6",
        "q 12%c\n34 0 0 cm%\n0.5g-1 -.5+2 3. 4.5.6 re f Q",
        "true false null truex nullnull 1true d",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        expectReadAlike(text, true);
    }
    const std::string nulls("q\v0 g\0Q 0 0 m\0001 1 l\0S", sizeof "q\v0 g\0Q 0 0 m\0001 1 l\0S" - 1);
    SCOPED_TRACE("null bytes and vertical tabs as white space");
    expectReadAlike(nulls, true);
}

// What the stored copy's rule reads of a content's end: it ends clean where
// nothing in it is left open for what follows it to join, read in one piece
// and in windows that cut it everywhere.
TEST(PartStateCheck, EndsCleanWhereNothingIsLeftOpenForWhatFollows)
{
    const std::string data1600(1600, '\x41');
    const struct {
        std::string text;
        bool clean;
    } cases[] = {
        {"q 1 0 0 rg 0 0 10 10 re f Q", true},
        {"", true},
        {"q Q % a comment\n", true},
        {"q Q % a comment at the very end", false},
        {"q Q %", false},
        {"BT (open string) Tj", true},  // state left open is the closing's to count
        {"BT (an open string", false},
        {"BT <48656c", false},
        {"[1 2", false},
        {"<< /A 1", false},
        {"0 0 1", false},
        {"/Name", false},
        {"q BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04 EI Q", true},
        {"q BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04\n\r EI", true},
        {"q BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04", false},
        {"q BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02", false},
        {"q BI /W 2 /H 2 /BPC 8 /CS /G ID", false},
        {"q BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04 x EI Q", false},
        {"BI /W 40 /H 40 /BPC 8 /CS /G ID " + data1600.substr(0, 50), false},
        {"BI /W 40 /H 40 /BPC 8 /CS /G ID " + data1600.substr(0, 20) + " EI Q", false},
        {"BI /W 40 /H 40 /BPC 8 /CS /G ID " + data1600 + " EI Q", true},
        {"q BI /W 2 /H 2 /BPC 8 /CS /G /F /AHx ID 01020304> EI Q", false},
        {"q BI /W 2 /H 2 /BPC 8 /CS /G", false},
        {"q BI", false},
        {"q BI ", false},
        {"q BI /W 2 /H 2 /BPC 8 /CS /G /D [0 1]", false},
    };
    for (const auto& [text, clean] : cases) {
        for (const std::size_t window : {PartStateCheck::DefaultWindow, std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE(text.substr(0, 60) + ", window " + std::to_string(window));
            ContentEffectReader effect;
            PartStateCheck check(text.size(), window, &effect);
            try {
                check.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
                check.finish();
            } catch (const PartStateCheck::Decided&) {
            }
            EXPECT_EQ(check.endsClean(), clean);
        }
    }
}

// Long content of words (read at once) of every length, past 64 bytes too,
// parted by white space, an operator now and then after a delimiter, read in
// windows and pieces that cut words everywhere: the windows' ends, the
// blocks of 64 bytes the words are found in, and the operands a window's
// end leaves for the next.
TEST(PartStateLexing, ReadsWordsAtEveryWindowEndAsLibqpdfsTokenizer)
{
    std::mt19937 random(20261218);
    const std::vector<std::string> words{"q", "Q", "re", "f", "BDC", "EMC", "w", "d0", "BT", "ET", "12", "-3.5", "007"};
    std::string text;
    for (int i = 0; text.size() < 20000; ++i) {
        if (i % 97 == 0)
            text += std::string(1 + random() % 70, random() % 2 ? '7' : 'x');
        else if (i % 31 == 0)
            text += "/N";  // a delimiter before what follows
        else
            text += words[random() % words.size()];
        text += i % 5 == 0 ? "\n" : i % 11 == 0 ? "  " : " ";
    }
    for (const auto& [window, piece] : std::vector<std::pair<std::size_t, std::size_t>>{
             {63, 17}, {64, 64}, {65, 1000}, {127, 7}, {128, 333}, {4096, 999}, {PartStateCheck::DefaultWindow, 1 << 16}}) {
        SCOPED_TRACE(testing::Message() << "window " << window << ", pieces of " << piece);
        ASSERT_EQ(readingOf(text, window, piece, PartStateCheck::Tokens::Lexed),
                  readingOf(text, window, piece, PartStateCheck::Tokens::ByLibqpdf));
    }
}

// The check reads each decoded byte once, a cut token again with what
// follows it: the work it does is the content's size, not the windows'.
TEST(PartStateLexing, ReadsEachByteOnce)
{
    std::string text = "q 0 0.8 0 rg\n";
    while (text.size() < (8u << 20))
        text += "72 72 200 100 re f\n";
    for (const std::size_t piece : {std::size_t{4096}, std::size_t{1} << 16, std::size_t{1} << 20}) {
        SCOPED_TRACE(piece);
        ContentEffectReader reader;
        PartStateCheck check(text.size(), PartStateCheck::DefaultWindow, &reader);
        for (std::size_t at = 0; at < text.size(); at += piece) {
            const std::string_view next = std::string_view(text).substr(at, piece);
            check.write(reinterpret_cast<const unsigned char*>(next.data()), next.size());
        }
        check.finish();
        EXPECT_EQ(check.verdict(), true);
        EXPECT_EQ(reader.effect().savedNet, 1);
        EXPECT_EQ(check.bytesWritten(), text.size());
        // At most a cut line of each window again.
        EXPECT_LE(check.bytesTokenized(), text.size() + 32 * (text.size() / PartStateCheck::DefaultWindow + 1));
    }
}

// Content strung together from fragments that lexers trip on, read in
// windows that cut every token somewhere.
TEST(PartStateLexing, ReadsGeneratedContentAsLibqpdfsTokenizer)
{
    const std::vector<std::string> fragments{
        "q", "Q", "cm", "w", "d", "g", "rg", "Tf", "Tj", "BT", "ET", "m", "l", "re", "f", "S", "n", "BDC", "EMC",
        "Do", "12", "-3.5", "+.5", ".", "1e5", "true", "null", "/F1", "/F#31", "/A#2", "/", " ", "\n", "\r", "\t",
        "\v", std::string(1, '\0'), "(", ")", "\\", "(s /Im9 Do)", "(a(b)c)", "(\\))", "<", ">", "<<", ">>",
        "<41 42>", "<4", "[", "]", "[3 2] 0", "{", "}", "%", "% c\n", "ID", "EI", "BI", "\xff",
    };
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(1, 30);
    for (int round = 0; round < 3000; ++round) {
        std::string content;
        for (int i = length(random); i > 0; --i) {
            content += fragments[pick(random)];
            if (random() % 2)
                content += ' ';
        }
        SCOPED_TRACE("content: [" + content + "]");
        expectReadAlike(content, round % 10 == 0);
        if (HasFatalFailure())
            return;
    }
}

// The decoded page content of every corpus PDF that libqpdf reads. Under
// the sanitizers the memory checks are what this run is for: a smaller
// instance of the same shape, every second PDF of the corpus; the release
// run keeps the full one.
TEST(PartStateLexing, ReadsTheCorpusContentAsLibqpdfsTokenizer)
{
    const QString corpus = tamvero::test::corpusDir();
    ASSERT_FALSE(corpus.isEmpty());
    int streams = 0;
    std::size_t index = 0;
    for (const QString& name : QDir(corpus + QStringLiteral("/pdf")).entryList(QDir::Files, QDir::Name)) {
        if (!tamvero::test::caseRunsHere(index++, 2))
            continue;
        const std::string path = QFile::encodeName(corpus + QStringLiteral("/pdf/") + name).toStdString();
        SCOPED_TRACE(path);
        std::vector<std::string> contents;
        try {
            QPDF q;
            q.setSuppressWarnings(true);
            q.setAttemptRecovery(true);
            q.processFile(path.c_str());
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(q).getAllPages()) {
                for (QPDFObjectHandle stream : page.getPageContents()) {
                    try {
                        const auto data = stream.getStreamData(qpdf_dl_generalized);
                        contents.emplace_back(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
                    } catch (const std::exception&) {
                    }
                }
                if (contents.size() > 200)
                    break;
            }
        } catch (const std::exception&) {
        }
        for (const std::string& content : contents) {
            expectReadAlike(content, content.size() < 4096);
            if (HasFatalFailure())
                return;
            ++streams;
        }
    }
    EXPECT_GT(streams, 100) << "the corpus gave content to compare";
}

}  // namespace
