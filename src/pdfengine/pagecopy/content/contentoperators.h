#pragma once
// What each operator of content does, as every reading of content here
// takes it (whether a part draws alone, partcheck.h; what it leaves set,
// statereplay.h; what closes it, contentclosing.h; which resources it names,
// contentnames.h), and how many operands readers need for it: one table, so
// that no two readings disagree. Private to the
// engine.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pdfengine {

// The parameters of the graphics state that one operator sets by itself.
enum class StateSlot : std::uint8_t {
    LineWidth, LineCap, LineJoin, MiterLimit, Dash, Intent, Flatness, StrokeSpace, StrokeColour, FillSpace,
    FillColour, CharSpacing, WordSpacing, Scaling, Leading, Render, Rise, Font,
    None  // no parameter of its own (also the number of the others)
};

enum class OperatorKind : std::uint8_t {
    Unknown,          // no operator of content: readers pass over it
    Neutral,          // draws or marks, and sets nothing that lasts: Do sh MP DP BX EX BI ID EI
    Save,             // q
    Restore,          // Q
    Concat,           // cm
    SetsSlot,         // sets its slot: w J j M d ri i Tc Tw Tz TL Tr Ts Tf
    StrokeSpace,      // CS
    FillSpace,        // cs
    StrokeDevice,     // G RG K: a device colour space and a colour in it
    FillDevice,       // g rg k
    StrokeColour,     // SC SCN
    FillColour,       // sc scn
    GraphicsState,    // gs: may set any parameter
    BeginText,        // BT
    EndText,          // ET
    InText,           // Tj TJ ' Td Tm T*: shows text or moves within the text object, nothing beyond it
    NextLineLeading,  // TD: moves to the next line, and sets the leading (which outlasts the text object)
    SpacingShows,     // ": sets the word and the character spacing, and shows text
    BeginMarked,      // BMC BDC
    EndMarked,        // EMC
    BuildsPath,       // m l c v y h re
    Clips,            // W W*
    PaintsPath,       // S s f F f* B B* b b* n
};

struct ContentOperator {
    OperatorKind kind = OperatorKind::Unknown;
    StateSlot slot = StateSlot::None;
    // The operands a reader needs: poppler stops drawing the content (all
    // of a page's /Contents, or the form) at an operator given fewer. Those
    // that take a varying count (SC SCN sc scn) need none.
    std::uint8_t operands = 0;
    // Whether it hands the last name among its operands to the resources
    // (Tf Do gs cs CS scn SCN sh BDC DP: a font, an XObject, a colour
    // space...): what tells the resources a page uses (contentnames.h).
    bool namesResource = false;
};

// The operator `op` (as the content writes it).
ContentOperator contentOperator(std::string_view op);

// Counts the operands that a reader hands the next operator: each object
// once (an array or a dictionary with what it holds is one).
class OperandCount {
public:
    // Takes the next operand token as written ("[" and "<<" open an
    // object that "]" and ">>" close).
    void take(std::string_view raw)
    {
        if (raw == "[" || raw == "<<")
            open();
        else if (raw == "]" || raw == ">>")
            close();
        else
            whole();
    }
    // The same, by what the token is: "[" or "<<"; "]" or ">>"; any other
    // (a number, a name, a string...).
    void open()
    {
        if (m_open++ == 0)
            ++m_count;
    }
    void close()
    {
        if (m_open > 0)
            --m_open;
    }
    void whole()
    {
        if (m_open == 0)
            ++m_count;
    }
    // The operands taken since the last operator; starts again at none.
    std::uint32_t takeAll()
    {
        const std::uint32_t count = m_count;
        m_count = 0;
        m_open = 0;
        return count;
    }

private:
    std::uint32_t m_count = 0;
    std::uint32_t m_open = 0;
};

// What follows the operators of content one at a time. The reading counts
// each operator's operands (OperandCount) and hands a reader their text
// only where it asks for it: most readers need the count alone, and
// content is mostly operands.
class ContentOperators {
public:
    virtual ~ContentOperators() = default;
    // Whether operand() is to be handed each operand's text.
    virtual bool readsOperands() const { return false; }
    // Takes an operand of the next operator, as written.
    virtual void operand(std::string_view /*raw*/) {}
    // Takes the next operator, given `operands` operands as readers count
    // them; false once the reading may stop (the answer is known to be no).
    virtual bool apply(std::string_view op, std::uint32_t operands) = 0;
    // The answer once every operator is taken.
    virtual bool leftAsFound() const = 0;
};

// What one reading of a stretch of content (a content stream of a page,
// read by PartStateCheck into a ContentEffectReader) tells: what it does to
// the state that closing it among other drawing needs (the Q of each q it
// leaves open, the ET of a text object, the EMC of each marked sequence, an
// "n" that ends a path it leaves unpainted; contentclosing.h), whether
// readers draw what follows it at all, and how it ends. Stretches read one
// by one add up, so that a stream that many pages name is read once.
struct ContentEffect {
    std::int64_t savedNet = 0;     // q less Q
    std::int64_t savedLowest = 0;  // the lowest that difference reached: below 0, it restores what came before it
    std::int64_t markedNet = 0;    // BMC and BDC less EMC
    std::int64_t markedLowest = 0;
    std::optional<bool> inText;    // whether it ends inside a text object; nullopt: it has no BT or ET
    std::optional<bool> pathOpen;  // whether it ends with a path built, unpainted; nullopt: it has no path
    // Whether it holds an operator given fewer operands than readers need
    // (the table above): poppler stops drawing there, and draws nothing of
    // what follows in the same content.
    bool stopsReaders = false;
    // Whether it was read to its end. Not where it does not decode to its
    // end, holds a token that readers may read otherwise (a bad token, a
    // brace), or ends with operands (readers hand them to what follows):
    // what is told is then of what was read before.
    bool readToEnd = true;
    // Whether, read to its end, nothing in it is left open for what follows
    // it to join: no comment runs to its end, no inline image's dictionary
    // is open, and every inline image's data is exactly as long as its
    // dictionary tells, followed by its EI
    // (PartStateCheck::endsClean). A string, an array or a dictionary left
    // open is no whole token: the content was then not read to its end.
    bool endsClean = false;
};

// The stored copy's rule: the one test by which a page's content streams go
// into an output page as stored, after our placement and among other
// drawing (storedpage.h), where the page's form would otherwise carry them.
// It admits the streams `streams` (each as its one reading told, in the
// order of the page's /Contents) where that reading proves that they draw
// there as the form draws them in every reader:
//   - each stream was read to its end, token by token as readers read it,
//     and ends clean (ContentEffect::endsClean);
//   - each operator had the operands readers need, so every reader draws
//     each stream to its end;
//   - none of their Q's restores what came before the page's content (our
//     placement, and what the sheet drew before it);
//   - `fontsPaintNoPatterns`: no font the page's content uses paints its
//     glyphs with a pattern (readers place a pattern in a Type 3 glyph each
//     in a space of its own; on the form each keeps its own picture).
// Beside it, where the page is drawn (storedpage.h, drawPageAsStored): each
// name its content uses that its resources lack is told and free on the
// open page (lackingnames.h; readers would look it up there).
// Anything else goes as the page's form.
bool storedCopyProven(const std::vector<ContentEffect>& streams, bool fontsPaintNoPatterns);

}  // namespace pdfengine
