#pragma once
// Whether a part of a page's content draws alone: drawn as a form of its
// own among the page's other parts, it draws what it drew among them and
// leaves the graphics state as it found it. Private to the engine.
//
// The content is read as it is decoded, a window at a time, token by token
// as libqpdf's tokenizer reads it (by the engine's lexer, ContentLexer,
// where that reads alike), an unfiltered inline image's data by its length
// as readers read it (inlineimage.h); what it holds at once is a window and the token
// the window's end cut, never the whole part. Reading stops at the first operator that
// shows the part does not draw alone.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/Pipeline.hh>

#include "pdfengine/pagecopy/content/contentoperators.h"
#include "pdfengine/pagecopy/content/inlineimage.h"

namespace pdfengine {

class OperatorNames;
class WordFinder;

// The graphics state a part of content leaves, followed operator by
// operator: the part draws alone when every state it sets is set between q
// and Q, its q and Q, BT and ET, BMC/BDC and EMC pair up, a path it paints
// it made, text it shows is in its own text object, every operator has the
// operands readers need (where one lacks them, poppler stops drawing there,
// which in a form of its own would stop the part alone), and nothing else
// (an unknown operator, a bad token) is met.
class PartState final : public ContentOperators {
public:
    // Takes the next operator; false once the part cannot draw alone.
    bool apply(std::string_view op, std::uint32_t operands) override;
    // Whether the operators taken so far leave the state as found.
    bool leftAsFound() const override;
    // Whether `op` is the operator after which an inline image's data comes.
    static bool beginsImageData(std::string_view op) { return op == "ID"; }

private:
    int m_saved = 0;
    int m_marked = 0;
    bool m_inText = false;
    bool m_pathOpen = false;
};

// Decoded content in, a verdict out. Written in pieces of any size (a cut
// token is read again with what follows it). Once the verdict is known to be
// no, write() throws PartStateCheck::Decided, which ends libqpdf's decoding
// of the part.
class PartStateCheck final : public Pipeline {
public:
    struct Decided : std::exception {
        const char* what() const noexcept override { return "the content part does not draw alone"; }
    };

    // Decoded bytes gathered at least before they are read.
    static constexpr std::size_t DefaultWindow = 1 << 20;
    // A token the window's end cuts is held until it is whole; one still cut
    // once more than this is held (a long string, an inline image) is
    // taken as not drawing alone.
    static constexpr std::size_t MaxHeldToken = 16 << 20;

    // Who reads the tokens: the engine's lexer where it reads as libqpdf's
    // tokenizer does (libqpdf's tokenizer for the rest), or libqpdf's
    // tokenizer alone (the reading the lexer is held to).
    enum class Tokens { Lexed, ByLibqpdf };

    // `limit`: decoded bytes at most that are read; content beyond it is
    // taken as not drawing alone.
    // `operators`: what follows the operators (null: whether the content
    // draws alone, PartState). `names`, where given, takes the operands and
    // operators too: the same reading tells what the content names.
    explicit PartStateCheck(std::uint64_t limit, std::size_t window = DefaultWindow,
                            ContentOperators* operators = nullptr, Tokens tokens = Tokens::Lexed,
                            OperatorNames* names = nullptr);

    void write(unsigned char const* data, size_t length) override;
    void finish() override;

    // Whether the content written draws alone: known after finish(), or
    // once it is no.
    std::optional<bool> verdict() const { return m_verdict; }
    // Whether the verdict is no because the content went beyond `limit`.
    bool overLimit() const { return m_overLimit; }
    // Whether operands followed the last operator (a reader would hand them
    // to whatever operator comes next).
    bool operandsLeft() const { return m_operandsLeft; }
    // Whether the content was read to its end, every token whole, and ends
    // so that nothing in it can join what follows it in a reader: no
    // operand is left for an operator to come, no comment runs to its end,
    // no inline image's dictionary is open (a BI without its ID), and every
    // inline image's data is exactly as long as its dictionary
    // tells (unfiltered, of a told size and colour space) and is followed,
    // past white space alone, by the EI that ends it. A filtered image's
    // data ends where its filters end, which reading the content cannot
    // tell. Known after finish(); false before, and where the reading
    // stopped early (a verdict, a bad token).
    bool endsClean() const
    {
        return m_atEnd && !m_operandsLeft && !m_inImageDictionary && m_imagesExact && !m_commentOpen;
    }
    // Decoded bytes taken, and bytes handed to the lexer and tokenizer (each
    // window read, a cut token again with the next): the work the check did.
    std::uint64_t bytesWritten() const { return m_written; }
    std::uint64_t bytesTokenized() const { return m_tokenized; }

private:
    void readWindow(bool atEnd);
    // Takes an operand of the next operator, counted in m_operands already.
    void takeOperand(std::string_view raw, bool readsOperands);
    // Takes an operator; false once the verdict is no.
    bool takeOperator(std::string_view op);
    // Takes the words `words` finds from `taken` on, up to a BI or an ID,
    // and moves `taken` past them; false once the verdict is no.
    bool takeWords(WordFinder& words, std::size_t& taken, bool readsOperands);

    std::uint64_t m_limit;
    std::size_t m_window;
    std::uint64_t m_written = 0;
    std::uint64_t m_tokenized = 0;
    std::string m_pending;      // decoded bytes not yet read: the cut token, then what followed it
    std::size_t m_heldCut = 0;  // of them, the cut token's, as last read
    PartState m_partState;
    ContentOperators& m_state;
    OperatorNames* m_names;
    OperandCount m_operands;  // of the next operator, as readers count them
    InlineImageDictionary m_image;     // of the inline image being read
    bool m_inImageDictionary = false;  // between its BI and its ID
    Tokens m_tokens;
    std::optional<bool> m_verdict;
    bool m_operandsLeft = false;
    bool m_atEnd = false;        // the content's end was read
    bool m_imagesExact = true;   // every inline image so far ends where its dictionary tells
    bool m_commentOpen = false;  // a comment runs to the content's end
    bool m_overLimit = false;
};

// Whether decoded content `text`, drawn alone in a form, draws what it draws
// among the other parts of its page (see PartState).
bool partLeavesStateAsFound(std::string_view text);

}  // namespace pdfengine
