#include "pdfengine/pagecopy/content/statereplay.h"

#include "pdfengine/pagecopy/content/contentoperators.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace pdfengine {

namespace {

std::optional<double> numberOf(std::string_view raw)
{
    if (!raw.empty() && raw.front() == '+')
        raw.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    if (error != std::errc() || end != raw.data() + raw.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isName(std::string_view raw) { return !raw.empty() && raw.front() == '/'; }

bool isDeviceSpace(std::string_view raw)
{
    return raw == "/DeviceGray" || raw == "/DeviceRGB" || raw == "/DeviceCMYK";
}

// Apply a, then b (as cm does: the new matrix, then the current one).
std::array<double, 6> compose(const std::array<double, 6>& a, const std::array<double, 6>& b)
{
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
    std::size_t bytes = ordered.size();
    for (const std::string& slot : slots)
        bytes += slot.size();
    return bytes;
}

void LeftStateRecorder::operand(std::string_view raw)
{
    if (m_operandBytes <= MaxOperandBytes) {
        m_operands.push_back({m_operandText.size(), raw.size()});
        m_operandText += raw;
        m_operandText += ' ';
    }
    m_operandBytes += raw.size() + 1;
}

std::string_view LeftStateRecorder::operandAt(std::size_t i) const
{
    return std::string_view(m_operandText).substr(m_operands[i].at, m_operands[i].size);
}

bool LeftStateRecorder::setText(StateSlot slot, std::initializer_list<std::string_view> pieces)
{
    std::string& setting = current().slots[static_cast<std::size_t>(slot)];
    m_bytes -= setting.size();
    setting.clear();  // keeps its storage for the next setting
    for (std::string_view piece : pieces)
        setting += piece;
    m_bytes += setting.size();
    return m_bytes <= m_maxReplay;
}

bool LeftStateRecorder::set(StateSlot slot, std::string_view op)
{
    return setText(slot, {operandText(), op, "\n"});
}

bool LeftStateRecorder::setSpace(bool stroke, std::string_view op)
{
    return setText(stroke ? StateSlot::StrokeColour : StateSlot::FillColour, {}) &&
           set(stroke ? StateSlot::StrokeSpace : StateSlot::FillSpace, op);
}

bool LeftStateRecorder::setInOrder(std::initializer_list<std::string_view> pieces)
{
    std::string& ordered = current().ordered;
    for (std::string_view piece : pieces) {
        ordered += piece;
        m_bytes += piece.size();
    }
    return m_bytes <= m_maxReplay;
}

bool LeftStateRecorder::record(std::string_view op, std::uint32_t operands)
{
    const ContentOperator known = contentOperator(op);
    // Short of operands, readers stop drawing the content there: what
    // follows the replay would not be drawn.
    if (m_operandBytes > MaxOperandBytes || operands < known.operands)
        return false;
    switch (known.kind) {
    case OperatorKind::Unknown:
        return false;
    case OperatorKind::GraphicsState: {
        // It may set any parameter (and its soft mask takes the matrix):
        // what was set before it is set before it.
        Level& level = current();
        for (std::string& slot : level.slots) {
            level.ordered += slot;
            slot.clear();
        }
        level.namesResources = true;
        return setInOrder({operandText(), "gs\n"});
    }
    case OperatorKind::Neutral:
        return true;
    case OperatorKind::Save:
        // A level with nothing set yet is counted, not held (current()
        // makes it once something is set at it).
        ++m_levels[m_top].emptyAbove;
        ++m_depth;
        return true;
    case OperatorKind::Restore:
        if (m_depth == 0) {
            // It restores what came before the part: poppler stops drawing
            // there, MuPDF passes over it (leftState).
            m_restoresBefore = true;
            return true;
        }
        if (m_levels[m_top].emptyAbove > 0) {
            --m_levels[m_top].emptyAbove;
        } else {
            m_bytes -= m_levels[m_top].size();
            --m_top;  // the level stays, to be emptied when it is made again
        }
        --m_depth;
        return true;
    case OperatorKind::Concat: {
        if (m_operands.size() != 6)
            return false;
        std::array<double, 6> m{};
        for (std::size_t i = 0; i < 6; ++i) {
            const std::optional<double> value = numberOf(operandAt(i));
            if (!value)
                return false;
            m[i] = *value;
        }
        current().matrix = compose(m, current().matrix);
        return setInOrder({operandText(), "cm\n"});
    }
    case OperatorKind::SetsSlot:
        current().namesResources = current().namesResources || known.slot == StateSlot::Font;
        return set(known.slot, op);
    case OperatorKind::StrokeSpace:
    case OperatorKind::FillSpace: {
        if (m_operands.size() != 1 || !isName(operandAt(0)))
            return false;
        current().namesResources = current().namesResources || !isDeviceSpace(operandAt(0));
        return setSpace(known.kind == OperatorKind::StrokeSpace, op);
    }
    case OperatorKind::StrokeDevice:
    case OperatorKind::FillDevice:
        return setSpace(known.kind == OperatorKind::StrokeDevice, op);
    case OperatorKind::StrokeColour:
    case OperatorKind::FillColour:
        for (std::size_t i = 0; i < m_operands.size(); ++i)
            if (isName(operandAt(i)))
                return false;  // a pattern: its space is the one it paints in
        return set(known.kind == OperatorKind::StrokeColour ? StateSlot::StrokeColour : StateSlot::FillColour, op);
    case OperatorKind::BeginText:
        return !std::exchange(m_inText, true);
    case OperatorKind::EndText:
        return std::exchange(m_inText, false);
    case OperatorKind::InText:
        return m_inText;
    case OperatorKind::NextLineLeading: {
        // tx ty TD sets the leading to -ty.
        if (!m_inText || m_operands.size() != 2 || !numberOf(operandAt(1)))
            return false;
        std::string_view ty = operandAt(1);
        if (ty.front() == '+')
            ty.remove_prefix(1);
        if (ty.front() == '-')
            return setText(StateSlot::Leading, {ty.substr(1), " TL\n"});
        return setText(StateSlot::Leading, {"-", ty, " TL\n"});
    }
    case OperatorKind::SpacingShows:
        // aw ac string " sets the word and the character spacing.
        if (!m_inText || m_operands.size() != 3)
            return false;
        return setText(StateSlot::WordSpacing, {operandAt(0), " Tw\n"}) &&
               setText(StateSlot::CharSpacing, {operandAt(1), " Tc\n"});
    case OperatorKind::BeginMarked:
        ++m_marked;
        return true;
    case OperatorKind::EndMarked:
        // One that ends no sequence the part began is passed over, as
        // readers pass over an EMC that ends none; a part that leaves none
        // open leaves none to the parts after it.
        m_marked = std::max(m_marked - 1, 0);
        return true;
    case OperatorKind::BuildsPath:
        m_pathOpen = true;
        if (m_path.size() <= m_maxReplay) {
            m_path += operandText();
            m_path += op;
            m_path += '\n';
        }
        return true;
    case OperatorKind::Clips:
        if (!m_pathOpen)
            return false;
        m_clip = op;
        return true;
    case OperatorKind::PaintsPath: {
        if (!m_pathOpen)
            return false;  // the path came from what drew before the part
        if (!m_clip.empty()) {
            if (m_path.size() > m_maxReplay)
                return false;
            setInOrder({m_path, m_clip, " n\n"});  // the bound is asked below
        }
        m_path.clear();
        m_clip.clear();
        m_pathOpen = false;
        return m_bytes <= m_maxReplay;
    }
    }
    return false;
}

bool LeftStateRecorder::apply(std::string_view op, std::uint32_t operands)
{
    m_replayable = m_replayable && record(op, operands);
    m_operands.clear();
    m_operandText.clear();
    m_operandBytes = 0;
    return m_replayable;
}

bool LeftStateRecorder::leftAsFound() const
{
    return m_replayable && !m_inText && m_marked == 0 && !m_pathOpen;
}

std::optional<LeftState> LeftStateRecorder::leftState() const
{
    if (!leftAsFound())
        return std::nullopt;
    LeftState left;
    const std::size_t restore = m_restoresBefore ? 2 : 0;  // the Q that begins the replays
    if (m_bytes + restore > m_maxReplay)
        return std::nullopt;
    left.saves = m_bytes + restore + 2 * m_depth <= m_maxReplay;
    for (std::size_t i = 0; i <= m_top; ++i) {
        const Level& level = m_levels[i];
        std::string set = level.ordered;
        for (const std::string& slot : level.slots)
            set += slot;
        left.flatReplay += set;
        if (left.saves) {
            if (i > 0)
                left.replay += "q\n";
            left.replay += set;
            for (std::size_t q = 0; q < level.emptyAbove; ++q)
                left.replay += "q\n";
        }
        left.namesResources = left.namesResources || level.namesResources;
    }
    left.savedOpen = static_cast<int>(m_depth);
    left.matrix = m_levels[m_top].matrix;
    if (m_restoresBefore) {
        // A Q that restores nothing of the part's form: after it, poppler
        // draws nothing more of the page's content, as it drew nothing
        // after the part's own such Q; MuPDF passes over both.
        left.restoresBefore = true;
        left.replay.insert(0, "Q\n");
        left.flatReplay.insert(0, "Q\n");
    }
    return left;
}

LeftStateRecorder::Level& LeftStateRecorder::current()
{
    Level& below = m_levels[m_top];
    if (below.emptyAbove == 0)
        return below;
    // The first setting at a level opened by q: the level is made.
    --below.emptyAbove;
    const std::array<double, 6> matrix = below.matrix;
    if (++m_top == m_levels.size())
        m_levels.emplace_back();
    Level& level = m_levels[m_top];
    level.ordered.clear();
    for (std::string& slot : level.slots)
        slot.clear();
    level.matrix = matrix;
    level.namesResources = false;
    level.emptyAbove = 0;
    return level;
}

std::optional<LeftState> leftStateOf(std::string_view text, std::size_t maxReplay)
{
    LeftStateRecorder recorder(maxReplay);
    PartStateCheck check(text.size() + 1, PartStateCheck::DefaultWindow, &recorder);
    try {
        check.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        check.finish();
    } catch (const PartStateCheck::Decided&) {
    }
    if (!check.verdict().value_or(false) || check.operandsLeft())
        return std::nullopt;
    return recorder.leftState();
}

}  // namespace pdfengine
