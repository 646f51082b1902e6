#pragma once
// What each operator of content does, as every reading of content here
// takes it (whether a part draws alone, partcheck.h; what it leaves set,
// statereplay.h; what closes it, contentclosing.h; which resources it names,
// contentnames.h), and how many operands readers need for it: one table, so
// that no two readings disagree. Private to the
// engine.

#include <cstdint>
#include <string_view>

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

}  // namespace pdfengine
