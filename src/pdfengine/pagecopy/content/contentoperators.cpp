#include "pdfengine/pagecopy/content/contentoperators.h"

#include <array>

namespace pdfengine {

namespace {

// An operator's name of at most three characters as one number (with its
// length, so that no two names share one); 0 for longer names. Without a
// branch on the length: each byte is read where there is one, and kept
// only where it is the name's.
constexpr std::uint32_t keyOf(std::string_view op)
{
    if (op.empty() || op.size() > 3)
        return 0;
    const std::size_t last = op.size() - 1;
    const auto byte = [&](std::size_t i) {
        const auto value = static_cast<std::uint32_t>(static_cast<unsigned char>(op[i <= last ? i : last]));
        return i <= last ? value << (8 * i) : 0;
    };
    return static_cast<std::uint32_t>(op.size()) << 24 | byte(0) | byte(1) | byte(2);
}

constexpr ContentOperator slot(StateSlot s, std::uint8_t operands) { return {OperatorKind::SetsSlot, s, operands}; }
constexpr ContentOperator kind(OperatorKind k, std::uint8_t operands) { return {k, StateSlot::None, operands}; }
constexpr ContentOperator naming(ContentOperator op)
{
    op.namesResource = true;
    return op;
}

struct Named {
    std::string_view name;
    ContentOperator op;
};

using K = OperatorKind;
using S = StateSlot;

constexpr Named Operators[] = {
    {"w", slot(S::LineWidth, 1)},
    {"J", slot(S::LineCap, 1)},
    {"j", slot(S::LineJoin, 1)},
    {"M", slot(S::MiterLimit, 1)},
    {"d", slot(S::Dash, 2)},
    {"ri", slot(S::Intent, 1)},
    {"i", slot(S::Flatness, 1)},
    {"Tc", slot(S::CharSpacing, 1)},
    {"Tw", slot(S::WordSpacing, 1)},
    {"Tz", slot(S::Scaling, 1)},
    {"TL", slot(S::Leading, 1)},
    {"Tr", slot(S::Render, 1)},
    {"Ts", slot(S::Rise, 1)},
    {"Tf", naming(slot(S::Font, 2))},
    {"Do", naming(kind(K::Neutral, 1))},
    {"sh", naming(kind(K::Neutral, 1))},
    {"MP", kind(K::Neutral, 1)},
    {"DP", naming(kind(K::Neutral, 2))},
    {"BX", kind(K::Neutral, 0)},
    {"EX", kind(K::Neutral, 0)},
    {"BI", kind(K::Neutral, 0)},
    {"ID", kind(K::Neutral, 0)},
    {"EI", kind(K::Neutral, 0)},
    {"q", kind(K::Save, 0)},
    {"Q", kind(K::Restore, 0)},
    {"cm", kind(K::Concat, 6)},
    {"CS", naming(kind(K::StrokeSpace, 1))},
    {"cs", naming(kind(K::FillSpace, 1))},
    {"G", kind(K::StrokeDevice, 1)},
    {"RG", kind(K::StrokeDevice, 3)},
    {"K", kind(K::StrokeDevice, 4)},
    {"g", kind(K::FillDevice, 1)},
    {"rg", kind(K::FillDevice, 3)},
    {"k", kind(K::FillDevice, 4)},
    {"SC", kind(K::StrokeColour, 0)},
    {"SCN", naming(kind(K::StrokeColour, 0))},
    {"sc", kind(K::FillColour, 0)},
    {"scn", naming(kind(K::FillColour, 0))},
    {"gs", naming(kind(K::GraphicsState, 1))},
    {"BT", kind(K::BeginText, 0)},
    {"ET", kind(K::EndText, 0)},
    {"Tj", kind(K::InText, 1)},
    {"TJ", kind(K::InText, 1)},
    {"'", kind(K::InText, 1)},
    {"Td", kind(K::InText, 2)},
    {"Tm", kind(K::InText, 6)},
    {"T*", kind(K::InText, 0)},
    {"TD", kind(K::NextLineLeading, 2)},
    {"\"", kind(K::SpacingShows, 3)},
    {"BMC", kind(K::BeginMarked, 1)},
    {"BDC", naming(kind(K::BeginMarked, 2))},
    {"EMC", kind(K::EndMarked, 0)},
    {"m", kind(K::BuildsPath, 2)},
    {"l", kind(K::BuildsPath, 2)},
    {"c", kind(K::BuildsPath, 6)},
    {"v", kind(K::BuildsPath, 4)},
    {"y", kind(K::BuildsPath, 4)},
    {"re", kind(K::BuildsPath, 4)},
    {"h", kind(K::BuildsPath, 0)},
    {"W", kind(K::Clips, 0)},
    {"W*", kind(K::Clips, 0)},
    {"S", kind(K::PaintsPath, 0)},
    {"s", kind(K::PaintsPath, 0)},
    {"f", kind(K::PaintsPath, 0)},
    {"F", kind(K::PaintsPath, 0)},
    {"f*", kind(K::PaintsPath, 0)},
    {"B", kind(K::PaintsPath, 0)},
    {"B*", kind(K::PaintsPath, 0)},
    {"b", kind(K::PaintsPath, 0)},
    {"b*", kind(K::PaintsPath, 0)},
    {"n", kind(K::PaintsPath, 0)},
    // A Type 3 glyph's own operators: in a page's content readers know
    // them, and set nothing by them.
    {"d0", kind(K::Unknown, 2)},
    {"d1", kind(K::Unknown, 6)},
};

// The operators by their keys, open addressing: the slot a key starts at,
// then the next ones until its own or an empty one. Looked up for every
// operator of every part read, where a switch on the key (a tree of
// compares) cost a guess at each of them.
struct Entry {
    std::uint32_t key = 0;  // 0: empty
    ContentOperator op;
};

constexpr std::size_t TableBits = 8;
constexpr std::size_t TableMask = (std::size_t{1} << TableBits) - 1;

constexpr std::size_t firstSlotOf(std::uint32_t key)
{
    return static_cast<std::size_t>((key * 2654435761u) >> (32 - TableBits));
}

constexpr std::array<Entry, std::size_t{1} << TableBits> operatorTable()
{
    std::array<Entry, std::size_t{1} << TableBits> table{};
    for (const Named& named : Operators) {
        const std::uint32_t key = keyOf(named.name);
        std::size_t at = firstSlotOf(key);
        while (table[at].key != 0 && table[at].key != key)
            at = (at + 1) & TableMask;
        table[at] = {key, named.op};
    }
    return table;
}

constexpr std::array<Entry, std::size_t{1} << TableBits> OperatorTable = operatorTable();

}  // namespace

ContentOperator contentOperator(std::string_view op)
{
    const std::uint32_t key = keyOf(op);
    if (key == 0)
        return {};
    for (std::size_t at = firstSlotOf(key);; at = (at + 1) & TableMask) {
        const Entry& entry = OperatorTable[at];
        if (entry.key == key)
            return entry.op;
        if (entry.key == 0)
            return {};
    }
}

bool storedCopyProven(const std::vector<ContentEffect>& streams, bool fontsPaintNoPatterns)
{
    if (streams.empty() || !fontsPaintNoPatterns)
        return false;
    std::int64_t saved = 0;  // q's of the page's content open before each stream
    for (const ContentEffect& stream : streams) {
        const bool drawnWhole = stream.readToEnd && stream.endsClean && !stream.stopsReaders;
        if (!drawnWhole || saved + stream.savedLowest < 0)
            return false;
        saved += stream.savedNet;
    }
    return true;
}

}  // namespace pdfengine
