/*
 * Follows the operators of a content stream part to tell what graphics state it leaves set at its
 * end, as text that sets the same state again. Operands are gathered by operand() and taken by
 * apply(op), which classifies the operator through a key lookup and records it in the level of the
 * current q nesting. Each level keeps the last setting of each parameter (its slots) and, in
 * sequence, what must replay in order (cm, gs, clips). An operator that cannot be replayed, or a
 * replay beyond MaxReplay bytes, makes the recorder give up for good. leftState() then joins the
 * open levels, with a q before each nested one, and leftStateOf runs a PartStateCheck over a whole
 * text with a recorder.
 */
#include "pdfengine/pagecopy/leftstate.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace pdfengine {

namespace {

// How record() treats an operator: Neutral ones change no kept state, InText ones need an open
// text object and are not replayed, Slot ones replace one parameter's setting, and Unknown ones
// make the part unreplayable.
enum class Kind { Unknown, Neutral, Save, Restore, Concat, Slot, StrokeSpace, FillSpace, StrokeDevice, FillDevice,
                  StrokeColour, FillColour, GraphicsState, BeginText, EndText, InText, NextLineSets,
                  SpacingShows, BeginMarked, EndMarked, BuildsPath, Clips, PaintsPath };

struct Operator {
    Kind kind = Kind::Unknown;
    // Read only for Kind::Slot; SlotCount stands for none.
    LeftStateRecorder::Slot slot = LeftStateRecorder::SlotCount;
};

// An operator's name of at most three characters as one number (with its
// length, so that no two names share one); 0 for longer names.
constexpr std::uint32_t keyOf(std::string_view op)
{
    if (op.empty() || op.size() > 3)
        return 0;
    // For example "Tf" is 2 << 24 | 'T' | 'f' << 8; the length byte keeps "a" apart from "a"
    // followed by a NUL byte.
    std::uint32_t key = static_cast<std::uint32_t>(op.size()) << 24;
    for (std::size_t i = 0; i < op.size(); ++i)
        key |= static_cast<std::uint32_t>(static_cast<unsigned char>(op[i])) << (8 * i);
    return key;
}

// What `op` does to the state; looked up by its key, for every operator of
// a part.
Operator operatorOf(std::string_view op)
{
    using R = LeftStateRecorder;
    // Names longer than three characters key to 0, which no case has, so they fall to Unknown.
    switch (keyOf(op)) {
    case keyOf("w"): return {Kind::Slot, R::LineWidth};
    case keyOf("J"): return {Kind::Slot, R::LineCap};
    case keyOf("j"): return {Kind::Slot, R::LineJoin};
    case keyOf("M"): return {Kind::Slot, R::MiterLimit};
    case keyOf("d"): return {Kind::Slot, R::Dash};
    case keyOf("ri"): return {Kind::Slot, R::Intent};
    case keyOf("i"): return {Kind::Slot, R::Flatness};
    case keyOf("Tc"): return {Kind::Slot, R::CharSpacing};
    case keyOf("Tw"): return {Kind::Slot, R::WordSpacing};
    case keyOf("Tz"): return {Kind::Slot, R::Scaling};
    case keyOf("TL"): return {Kind::Slot, R::Leading};
    case keyOf("Tr"): return {Kind::Slot, R::Render};
    case keyOf("Ts"): return {Kind::Slot, R::Rise};
    case keyOf("Tf"): return {Kind::Slot, R::Font};
    case keyOf("MP"): case keyOf("DP"): case keyOf("BX"): case keyOf("EX"): case keyOf("Do"):
    case keyOf("sh"): case keyOf("BI"): case keyOf("ID"): case keyOf("EI"):
        return {Kind::Neutral};
    case keyOf("Tj"): case keyOf("TJ"): case keyOf("'"): case keyOf("Td"): case keyOf("Tm"): case keyOf("T*"):
        return {Kind::InText};
    case keyOf("m"): case keyOf("l"): case keyOf("c"): case keyOf("v"): case keyOf("y"): case keyOf("h"):
    case keyOf("re"):
        return {Kind::BuildsPath};
    case keyOf("S"): case keyOf("s"): case keyOf("f"): case keyOf("F"): case keyOf("f*"): case keyOf("B"):
    case keyOf("B*"): case keyOf("b"): case keyOf("b*"): case keyOf("n"):
        return {Kind::PaintsPath};
    case keyOf("gs"): return {Kind::GraphicsState};
    case keyOf("q"): return {Kind::Save};
    case keyOf("Q"): return {Kind::Restore};
    case keyOf("cm"): return {Kind::Concat};
    case keyOf("CS"): return {Kind::StrokeSpace};
    case keyOf("cs"): return {Kind::FillSpace};
    case keyOf("G"): case keyOf("RG"): case keyOf("K"): return {Kind::StrokeDevice};
    case keyOf("g"): case keyOf("rg"): case keyOf("k"): return {Kind::FillDevice};
    case keyOf("SC"): case keyOf("SCN"): return {Kind::StrokeColour};
    case keyOf("sc"): case keyOf("scn"): return {Kind::FillColour};
    case keyOf("BT"): return {Kind::BeginText};
    case keyOf("ET"): return {Kind::EndText};
    case keyOf("TD"): return {Kind::NextLineSets};
    case keyOf("\""): return {Kind::SpacingShows};
    case keyOf("BMC"): case keyOf("BDC"): return {Kind::BeginMarked};
    case keyOf("EMC"): return {Kind::EndMarked};
    case keyOf("W"): case keyOf("W*"): return {Kind::Clips};
    default: return {};
    }
}

std::optional<double> numberOf(std::string_view raw)
{
    // std::from_chars takes no leading '+', which content streams may write, so it is dropped
    // first.
    if (!raw.empty() && raw.front() == '+')
        raw.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    // The whole operand must be the number; infinities and NaN that from_chars reads are refused.
    if (error != std::errc() || end != raw.data() + raw.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isName(std::string_view raw) { return !raw.empty() && raw.front() == '/'; }

bool isDeviceSpace(std::string_view raw)
{
    // Any other space name is taken as naming resources (see record).
    return raw == "/DeviceGray" || raw == "/DeviceRGB" || raw == "/DeviceCMYK";
}

// Apply a, then b (as cm does: the new matrix, then the current one).
std::array<double, 6> compose(const std::array<double, 6>& a, const std::array<double, 6>& b)
{
    // Row-vector matrices [a b c d e f]: a translation (1 0 0 1 10 20) then a scale (2 0 0 2 0 0)
    // gives (2 0 0 2 20 40).
    return {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
            a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
            a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

// Operands held at most: beyond them, an operator that sets state with
// them cannot be set again (within the replay's bound).
constexpr std::size_t MaxOperandBytes = LeftStateRecorder::MaxReplay;

}  // namespace

std::size_t LeftStateRecorder::Level::size() const
{
    // The bytes this level adds to the replay, without the "q\n" before it; Restore takes it back
    // out of m_bytes.
    std::size_t bytes = ordered.size();
    for (const std::string& slot : slots)
        bytes += slot.size();
    return bytes;
}

void LeftStateRecorder::operand(std::string_view raw)
{
    // Operands stop being kept once the count passes the bound, but the count goes on, so record()
    // refuses the operator that takes them.
    if (m_operandBytes <= MaxOperandBytes) {
        m_operands.push_back({m_operandText.size(), raw.size()});
        m_operandText += raw;
        // Each operand is followed by a space, so the kept text reads as the operands before an
        // operator, e.g. "0 0 10 10 " before "re".
        m_operandText += ' ';
    }
    m_operandBytes += raw.size() + 1;
}

std::string_view LeftStateRecorder::operandAt(std::size_t i) const
{
    // A view into m_operandText: it holds only until the text grows or apply() clears it.
    return std::string_view(m_operandText).substr(m_operands[i].at, m_operands[i].size);
}

bool LeftStateRecorder::setText(Slot slot, std::initializer_list<std::string_view> pieces)
{
    // A slot holds only the last setting of its parameter, so m_bytes first gives back the old
    // one's size.
    std::string& setting = current().slots[slot];
    m_bytes -= setting.size();
    setting.clear();  // keeps its storage for the next setting
    for (std::string_view piece : pieces)
        setting += piece;
    m_bytes += setting.size();
    // The bound is on the whole replay across all levels, not on one slot.
    return m_bytes <= MaxReplay;
}

bool LeftStateRecorder::set(Slot slot, std::string_view op)
{
    return setText(slot, {operandText(), op, "\n"});
}

bool LeftStateRecorder::setInOrder(std::initializer_list<std::string_view> pieces)
{
    // Ordered text only grows, and it replays ahead of the level's slots.
    std::string& ordered = current().ordered;
    for (std::string_view piece : pieces) {
        ordered += piece;
        m_bytes += piece.size();
    }
    return m_bytes <= MaxReplay;
}

bool LeftStateRecorder::record(std::string_view op)
{
    // Operands were dropped past the bound (see operand), so the operator cannot be replayed with
    // them.
    if (m_operandBytes > MaxOperandBytes)
        return false;
    const Operator known = operatorOf(op);
    switch (known.kind) {
    case Kind::Unknown:
        return false;
    case Kind::GraphicsState: {
        // It may set any parameter (and its soft mask takes the matrix):
        // what was set before it is set before it.
        Level& level = current();
        // Moving the slots into the ordered text keeps m_bytes as it is; the slots then hold only
        // what comes after the gs.
        for (std::string& slot : level.slots) {
            level.ordered += slot;
            slot.clear();
        }
        level.namesResources = true;
        return setInOrder({operandText(), "gs\n"});
    }
    case Kind::Neutral:
        return true;
    case Kind::Save: {
        // The new level starts with the saving one's matrix, as q saves the CTM.
        const std::array<double, 6> matrix = current().matrix;
        // Levels beyond the depth are kept after Q and reused here, hence the clearing.
        if (++m_depth == m_levels.size())
            m_levels.emplace_back();
        Level& level = current();
        level.ordered.clear();
        for (std::string& slot : level.slots)
            slot.clear();
        level.matrix = matrix;
        level.namesResources = false;
        // For the "q\n" that leftState() writes before every nested level.
        m_bytes += 2;
        return m_bytes <= MaxReplay;
    }
    case Kind::Restore:
        if (m_depth == 0)
            return false;  // it restores what came before the part
        // Nothing of the inner level stays, and its settings never touched the outer level, so
        // popping restores that one as Q does.
        m_bytes -= current().size() + 2;
        --m_depth;  // the level stays, to be emptied by the next q
        return true;
    case Kind::Concat: {
        // Only six numeric operands let the matrix be followed.
        if (m_operands.size() != 6)
            return false;
        std::array<double, 6> m{};
        for (std::size_t i = 0; i < 6; ++i) {
            const std::optional<double> value = numberOf(operandAt(i));
            if (!value)
                return false;
            m[i] = *value;
        }
        // The new matrix is applied before the current one, as cm does.
        current().matrix = compose(m, current().matrix);
        return setInOrder({operandText(), "cm\n"});
    }
    case Kind::Slot:
        // Tf names a font resource; the other slot parameters name none.
        current().namesResources = current().namesResources || known.slot == Font;
        return set(known.slot, op);
    case Kind::StrokeSpace:
    case Kind::FillSpace: {
        if (m_operands.size() != 1 || !isName(operandAt(0)))
            return false;
        current().namesResources = current().namesResources || !isDeviceSpace(operandAt(0));
        const bool stroke = known.kind == Kind::StrokeSpace;
        // Setting a space resets its colour, so a colour set before is dropped from the replay.
        return setText(stroke ? StrokeColour : FillColour, {}) && set(stroke ? StrokeSpace : FillSpace, op);
    }
    case Kind::StrokeDevice:
    case Kind::FillDevice: {
        // g, rg and k set both space and colour, so they take the space slot and empty the colour
        // slot: "1 0 0 rg" replays from FillSpace alone.
        const bool stroke = known.kind == Kind::StrokeDevice;
        return setText(stroke ? StrokeColour : FillColour, {}) && set(stroke ? StrokeSpace : FillSpace, op);
    }
    case Kind::StrokeColour:
    case Kind::FillColour:
        for (std::size_t i = 0; i < m_operands.size(); ++i)
            if (isName(operandAt(i)))
                return false;  // a pattern: its space is the one it paints in
        return set(known.kind == Kind::StrokeColour ? StrokeColour : FillColour, op);
    case Kind::BeginText:
        // A BT inside a text object fails.
        return !std::exchange(m_inText, true);
    case Kind::EndText:
        // An ET without an open text object fails.
        return std::exchange(m_inText, false);
    case Kind::InText:
        // These change only the text matrices, which the next BT sets anew, so they need an open
        // text object but are not replayed.
        return m_inText;
    case Kind::NextLineSets: {
        // tx ty TD sets the leading to -ty.
        if (!m_inText || m_operands.size() != 2 || !numberOf(operandAt(1)))
            return false;
        std::string_view ty = operandAt(1);
        if (ty.front() == '+')
            ty.remove_prefix(1);
        // "0 -14 TD" gives "14 TL" and "0 14 TD" gives "-14 TL"; as numberOf read ty, it is not
        // empty once the '+' goes.
        if (ty.front() == '-')
            return setText(Leading, {ty.substr(1), " TL\n"});
        return setText(Leading, {"-", ty, " TL\n"});
    }
    case Kind::SpacingShows:
        // aw ac string " sets the word and the character spacing.
        if (!m_inText || m_operands.size() != 3)
            return false;
        // Both settings replace earlier Tw and Tc in their slots.
        return setText(WordSpacing, {operandAt(0), " Tw\n"}) && setText(CharSpacing, {operandAt(1), " Tc\n"});
    case Kind::BeginMarked:
        // Marked content only has to balance within the part; none of it is replayed.
        ++m_marked;
        return true;
    case Kind::EndMarked:
        // An EMC with none open would close one begun before the part.
        return m_marked-- > 0;
    case Kind::BuildsPath:
        m_pathOpen = true;
        // Past the bound the path text stops growing but the path stays open; only a clip needs
        // it, and then it is refused.
        if (m_path.size() <= MaxReplay) {
            m_path += operandText();
            m_path += op;
            m_path += '\n';
        }
        return true;
    case Kind::Clips:
        if (!m_pathOpen)
            return false;
        // A clip takes effect at the painting operator that ends the path, so it is only
        // remembered here.
        m_clip = op;
        return true;
    case Kind::PaintsPath: {
        if (!m_pathOpen)
            return false;  // the path came from what drew before the part
        if (!m_clip.empty()) {
            if (m_path.size() > MaxReplay)
                return false;
            // Replaying the path with W or W* and n sets the same clip without painting, e.g. "0 0
            // 10 10 re\nW n\n".
            setInOrder({m_path, m_clip, " n\n"});  // the bound is asked below
        }
        // A path painted without a clip leaves no state behind.
        m_path.clear();
        m_clip.clear();
        m_pathOpen = false;
        return m_bytes <= MaxReplay;
    }
    }
    // Every Kind returns above; this keeps the function's end defined.
    return false;
}

bool LeftStateRecorder::apply(std::string_view op)
{
    // Once record() fails the recorder stays unreplayable; the operands are cleared for the next
    // operator either way.
    m_replayable = m_replayable && record(op);
    m_operands.clear();
    m_operandText.clear();
    m_operandBytes = 0;
    return m_replayable;
}

bool LeftStateRecorder::leftAsFound() const
{
    // A part that ends in a text object, in marked content or with a path under way leaves more
    // than the replay could set.
    return m_replayable && !m_inText && m_marked == 0 && !m_pathOpen;
}

std::optional<LeftState> LeftStateRecorder::leftState() const
{
    if (!leftAsFound())
        return std::nullopt;
    LeftState left;
    // Level 0 is the part's own; each deeper one follows a q, so the replay reopens as many saves
    // as the part left open.
    for (std::size_t i = 0; i <= m_depth; ++i) {
        const Level& level = m_levels[i];
        if (i > 0)
            left.replay += "q\n";
        // Within a level the ordered text comes first, the last setting of each slot after it.
        left.replay += level.ordered;
        for (const std::string& slot : level.slots)
            left.replay += slot;
        left.namesResources = left.namesResources || level.namesResources;
    }
    left.savedOpen = static_cast<int>(m_depth);
    // The innermost open level's matrix, composed from every cm still in force.
    left.matrix = m_levels[m_depth].matrix;
    return left;
}

std::optional<LeftState> leftStateOf(std::string_view text)
{
    LeftStateRecorder recorder;
    PartStateCheck check(text.size() + 1, PartStateCheck::DefaultWindow, &recorder);
    try {
        check.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        check.finish();
    } catch (const PartStateCheck::Decided&) {
    }
    // The recorder's state counts only when the check accepts the text and no operands trail after
    // the last operator.
    if (!check.verdict().value_or(false) || check.operandsLeft())
        return std::nullopt;
    return recorder.leftState();
}

}  // namespace pdfengine
