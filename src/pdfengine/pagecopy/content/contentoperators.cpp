#include "pdfengine/pagecopy/content/contentoperators.h"

namespace pdfengine {

namespace {

// An operator's name of at most three characters as one number (with its
// length, so that no two names share one); 0 for longer names.
constexpr std::uint32_t keyOf(std::string_view op)
{
    if (op.empty() || op.size() > 3)
        return 0;
    std::uint32_t key = static_cast<std::uint32_t>(op.size()) << 24;
    for (std::size_t i = 0; i < op.size(); ++i)
        key |= static_cast<std::uint32_t>(static_cast<unsigned char>(op[i])) << (8 * i);
    return key;
}

constexpr ContentOperator slot(StateSlot s, std::uint8_t operands) { return {OperatorKind::SetsSlot, s, operands}; }
constexpr ContentOperator kind(OperatorKind k, std::uint8_t operands) { return {k, StateSlot::None, operands}; }
constexpr ContentOperator naming(ContentOperator op)
{
    op.namesResource = true;
    return op;
}

}  // namespace

// Looked up for every operator of every part read: a switch on one number.
ContentOperator contentOperator(std::string_view op)
{
    using K = OperatorKind;
    using S = StateSlot;
    switch (keyOf(op)) {
    case keyOf("w"): return slot(S::LineWidth, 1);
    case keyOf("J"): return slot(S::LineCap, 1);
    case keyOf("j"): return slot(S::LineJoin, 1);
    case keyOf("M"): return slot(S::MiterLimit, 1);
    case keyOf("d"): return slot(S::Dash, 2);
    case keyOf("ri"): return slot(S::Intent, 1);
    case keyOf("i"): return slot(S::Flatness, 1);
    case keyOf("Tc"): return slot(S::CharSpacing, 1);
    case keyOf("Tw"): return slot(S::WordSpacing, 1);
    case keyOf("Tz"): return slot(S::Scaling, 1);
    case keyOf("TL"): return slot(S::Leading, 1);
    case keyOf("Tr"): return slot(S::Render, 1);
    case keyOf("Ts"): return slot(S::Rise, 1);
    case keyOf("Tf"): return naming(slot(S::Font, 2));
    case keyOf("Do"): case keyOf("sh"): return naming(kind(K::Neutral, 1));
    case keyOf("MP"): return kind(K::Neutral, 1);
    case keyOf("DP"): return naming(kind(K::Neutral, 2));
    case keyOf("BX"): case keyOf("EX"): case keyOf("BI"): case keyOf("ID"): case keyOf("EI"):
        return kind(K::Neutral, 0);
    case keyOf("q"): return kind(K::Save, 0);
    case keyOf("Q"): return kind(K::Restore, 0);
    case keyOf("cm"): return kind(K::Concat, 6);
    case keyOf("CS"): return naming(kind(K::StrokeSpace, 1));
    case keyOf("cs"): return naming(kind(K::FillSpace, 1));
    case keyOf("G"): return kind(K::StrokeDevice, 1);
    case keyOf("RG"): return kind(K::StrokeDevice, 3);
    case keyOf("K"): return kind(K::StrokeDevice, 4);
    case keyOf("g"): return kind(K::FillDevice, 1);
    case keyOf("rg"): return kind(K::FillDevice, 3);
    case keyOf("k"): return kind(K::FillDevice, 4);
    case keyOf("SC"): return kind(K::StrokeColour, 0);
    case keyOf("SCN"): return naming(kind(K::StrokeColour, 0));
    case keyOf("sc"): return kind(K::FillColour, 0);
    case keyOf("scn"): return naming(kind(K::FillColour, 0));
    case keyOf("gs"): return naming(kind(K::GraphicsState, 1));
    case keyOf("BT"): return kind(K::BeginText, 0);
    case keyOf("ET"): return kind(K::EndText, 0);
    case keyOf("Tj"): case keyOf("TJ"): case keyOf("'"): return kind(K::InText, 1);
    case keyOf("Td"): return kind(K::InText, 2);
    case keyOf("Tm"): return kind(K::InText, 6);
    case keyOf("T*"): return kind(K::InText, 0);
    case keyOf("TD"): return kind(K::NextLineLeading, 2);
    case keyOf("\""): return kind(K::SpacingShows, 3);
    case keyOf("BMC"): return kind(K::BeginMarked, 1);
    case keyOf("BDC"): return naming(kind(K::BeginMarked, 2));
    case keyOf("EMC"): return kind(K::EndMarked, 0);
    case keyOf("m"): case keyOf("l"): return kind(K::BuildsPath, 2);
    case keyOf("c"): return kind(K::BuildsPath, 6);
    case keyOf("v"): case keyOf("y"): case keyOf("re"): return kind(K::BuildsPath, 4);
    case keyOf("h"): return kind(K::BuildsPath, 0);
    case keyOf("W"): case keyOf("W*"): return kind(K::Clips, 0);
    case keyOf("S"): case keyOf("s"): case keyOf("f"): case keyOf("F"): case keyOf("f*"): case keyOf("B"):
    case keyOf("B*"): case keyOf("b"): case keyOf("b*"): case keyOf("n"):
        return kind(K::PaintsPath, 0);
    // A Type 3 glyph's own operators: in a page's content readers know
    // them, and set nothing by them.
    case keyOf("d0"): return kind(K::Unknown, 2);
    case keyOf("d1"): return kind(K::Unknown, 6);
    default: return {};
    }
}

}  // namespace pdfengine
