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

// What follows the operators of content one at a time.
class ContentOperators {
public:
    virtual ~ContentOperators() = default;
    // Takes an operand of the next operator, as written.
    virtual void operand(std::string_view /*raw*/) {}
    // Takes the next operator; false once the reading may stop (the answer
    // is known to be no).
    virtual bool apply(std::string_view op) = 0;
    // The answer once every operator is taken.
    virtual bool leftAsFound() const = 0;
};

// The graphics state a part of content leaves, followed operator by
// operator: the part draws alone when every state it sets is set between q
// and Q, its q and Q, BT and ET, BMC/BDC and EMC pair up, a path it paints
// it made, text it shows is in its own text object, every operator has the
// operands readers need (where one lacks them, poppler stops drawing there,
// which in a form of its own would stop the part alone), and nothing else
// (an unknown operator, a bad token) is met.
class PartState final : public ContentOperators {
public:
    void operand(std::string_view raw) override { m_operands.take(raw); }
    // Takes the next operator; false once the part cannot draw alone.
    bool apply(std::string_view op) override;
    // Whether the operators taken so far leave the state as found.
    bool leftAsFound() const override;
    // Whether `op` is the operator after which an inline image's data comes.
    static bool beginsImageData(std::string_view op) { return op == "ID"; }

private:
    OperandCount m_operands;
    int m_saved = 0;
    int m_marked = 0;
    bool m_inText = false;
    bool m_pathOpen = false;
};

// What a stretch of content (a content stream of a page) does to the state
// that closing it, among other drawing, needs: the Q of each q it leaves
// open, the ET of a text object, the EMC of each marked sequence, an "n"
// that ends a path it leaves unpainted; and whether readers draw what
// follows it at all. Stretches read one by one add up (closingOf), so that
// a stream that many pages name is read once.
struct ContentEffect {
    std::int64_t savedNet = 0;     // q less Q
    std::int64_t savedLowest = 0;  // the lowest that difference reached: below 0, it restores what came before it
    std::int64_t markedNet = 0;    // BMC and BDC less EMC
    std::int64_t markedLowest = 0;
    std::optional<bool> inText;    // whether it ends inside a text object; nullopt: it has no BT or ET
    std::optional<bool> pathOpen;  // whether it ends with a path built, unpainted; nullopt: it has no path
    // Whether it holds an operator given fewer operands than readers need
    // (contentoperators.h): poppler stops drawing there, and draws nothing
    // of what follows in the same content.
    bool stopsReaders = false;
    // Whether it was read to its end. Not where it does not decode to its
    // end, holds a token that readers may read otherwise (a bad token, a
    // brace), or ends with operands (readers hand them to what follows):
    // what is told is then of what was read before.
    bool readToEnd = true;
};

// Reads a ContentEffect off the operators of a stretch.
class ContentEffectReader final : public ContentOperators {
public:
    void operand(std::string_view raw) override;
    bool apply(std::string_view op) override;
    bool leftAsFound() const override { return true; }
    const ContentEffect& effect() const { return m_effect; }

private:
    ContentEffect m_effect;
    OperandCount m_operands;
};

// What closes content made of stretches with given effects, among other
// drawing: "n" where a path is left unpainted, "ET" where a text object is
// left open, an EMC for each marked sequence and a Q for each q left open.
struct Closing {
    bool pathOpen = false;
    bool inText = false;
    std::int64_t marked = 0;
    std::int64_t saved = 0;

    // The bytes of its operators.
    std::uint64_t bytes() const;
    // Writes its operators to `to` a run at a time (never held whole), in
    // order; `to` is not finished.
    void write(Pipeline& to) const;
    std::string operators() const;
    auto operator<=>(const Closing&) const = default;
};

// What closes content made of stretches with `effects`, in order; nullopt
// where it cannot be closed: a stretch was not read to its end, readers
// stop drawing within it, or it restores more than it saved (it would undo
// the state of what draws it). An EMC that ends no sequence is passed over,
// as readers do.
std::optional<Closing> closingOf(const std::vector<ContentEffect>& effects);
// Its operators; nullopt also where they would take more than `maxBytes`.
std::optional<std::string> closingOf(const std::vector<ContentEffect>& effects, std::uint64_t maxBytes);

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
    // draws alone, PartState).
    explicit PartStateCheck(std::uint64_t limit, std::size_t window = DefaultWindow,
                            ContentOperators* operators = nullptr, Tokens tokens = Tokens::Lexed);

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
    // Decoded bytes taken, and bytes handed to the lexer and tokenizer (each
    // window read, a cut token again with the next): the work the check did.
    std::uint64_t bytesWritten() const { return m_written; }
    std::uint64_t bytesTokenized() const { return m_tokenized; }

private:
    void readWindow(bool atEnd);

    std::uint64_t m_limit;
    std::size_t m_window;
    std::uint64_t m_written = 0;
    std::uint64_t m_tokenized = 0;
    std::string m_pending;      // decoded bytes not yet read: the cut token, then what followed it
    std::size_t m_heldCut = 0;  // of them, the cut token's, as last read
    PartState m_partState;
    ContentOperators& m_state;
    InlineImageDictionary m_image;     // of the inline image being read
    bool m_inImageDictionary = false;  // between its BI and its ID
    Tokens m_tokens;
    std::optional<bool> m_verdict;
    bool m_operandsLeft = false;
    bool m_overLimit = false;
};

// Whether decoded content `text`, drawn alone in a form, draws what it draws
// among the other parts of its page (see PartState).
bool partLeavesStateAsFound(std::string_view text);

}  // namespace pdfengine
