#include "pdfengine/pagecopy/leftstate.h"

#include <charconv>
#include <cmath>
#include <map>
#include <utility>

namespace pdfengine {

namespace {

enum class Kind { Unknown, Neutral, Save, Restore, Concat, Slot, StrokeSpace, FillSpace, StrokeDevice, FillDevice,
                  StrokeColour, FillColour, GraphicsState, BeginText, EndText, InText, NextLineSets,
                  SpacingShows, BeginMarked, EndMarked, BuildsPath, Clips, PaintsPath };

struct Operator {
    Kind kind = Kind::Unknown;
    LeftStateRecorder::Slot slot = LeftStateRecorder::SlotCount;
};

Operator operatorOf(std::string_view op)
{
    using R = LeftStateRecorder;
    static const std::map<std::string, Operator, std::less<>> operators = [] {
        std::map<std::string, Operator, std::less<>> o;
        const std::pair<const char*, R::Slot> slots[] = {
            {"w", R::LineWidth}, {"J", R::LineCap},     {"j", R::LineJoin},     {"M", R::MiterLimit},
            {"d", R::Dash},      {"ri", R::Intent},     {"i", R::Flatness},     {"Tc", R::CharSpacing},
            {"Tw", R::WordSpacing}, {"Tz", R::Scaling}, {"TL", R::Leading},     {"Tr", R::Render},
            {"Ts", R::Rise},     {"Tf", R::Font}};
        for (const auto& [name, slot] : slots)
            o[name] = {Kind::Slot, slot};
        for (const char* name : {"MP", "DP", "BX", "EX", "Do", "sh", "BI", "ID", "EI"})
            o[name] = {Kind::Neutral};
        for (const char* name : {"Tj", "TJ", "'", "Td", "Tm", "T*"})
            o[name] = {Kind::InText};
        for (const char* name : {"m", "l", "c", "v", "y", "h", "re"})
            o[name] = {Kind::BuildsPath};
        for (const char* name : {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"})
            o[name] = {Kind::PaintsPath};
        o["gs"] = {Kind::GraphicsState};
        o["q"] = {Kind::Save};
        o["Q"] = {Kind::Restore};
        o["cm"] = {Kind::Concat};
        o["CS"] = {Kind::StrokeSpace};
        o["cs"] = {Kind::FillSpace};
        o["G"] = o["RG"] = o["K"] = {Kind::StrokeDevice};
        o["g"] = o["rg"] = o["k"] = {Kind::FillDevice};
        o["SC"] = o["SCN"] = {Kind::StrokeColour};
        o["sc"] = o["scn"] = {Kind::FillColour};
        o["BT"] = {Kind::BeginText};
        o["ET"] = {Kind::EndText};
        o["TD"] = {Kind::NextLineSets};
        o["\""] = {Kind::SpacingShows};
        o["BMC"] = o["BDC"] = {Kind::BeginMarked};
        o["EMC"] = {Kind::EndMarked};
        o["W"] = o["W*"] = {Kind::Clips};
        return o;
    }();
    auto found = operators.find(op);
    return found == operators.end() ? Operator{} : found->second;
}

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
    if (m_operandBytes <= MaxOperandBytes)
        m_operands.emplace_back(raw);
    m_operandBytes += raw.size() + 1;
}

std::string LeftStateRecorder::operandText() const
{
    std::string text;
    for (const std::string& operand : m_operands)
        text += operand + " ";
    return text;
}

bool LeftStateRecorder::setText(Slot slot, std::string text)
{
    Level& level = m_levels.back();
    m_bytes = m_bytes - level.slots[slot].size() + text.size();
    level.slots[slot] = std::move(text);
    return m_bytes <= MaxReplay;
}

bool LeftStateRecorder::set(Slot slot, std::string_view op)
{
    return setText(slot, operandText() + std::string(op) + "\n");
}

bool LeftStateRecorder::record(std::string_view op)
{
    if (m_operandBytes > MaxOperandBytes)
        return false;
    const Operator known = operatorOf(op);
    Level& level = m_levels.back();
    switch (known.kind) {
    case Kind::Unknown:
        return false;
    case Kind::GraphicsState: {
        // It may set any parameter (and its soft mask takes the matrix):
        // what was set before it is set before it.
        for (std::string& slot : level.slots)
            level.ordered += std::exchange(slot, std::string());
        level.ordered += operandText() + "gs\n";
        m_bytes += operandText().size() + 3;
        level.namesResources = true;
        return m_bytes <= MaxReplay;
    }
    case Kind::Neutral:
        return true;
    case Kind::Save:
        m_levels.push_back(Level{{}, {}, level.matrix, false});
        m_bytes += 2;
        return m_bytes <= MaxReplay;
    case Kind::Restore:
        if (m_levels.size() == 1)
            return false;  // it restores what came before the part
        m_bytes -= level.size() + 2;
        m_levels.pop_back();
        return true;
    case Kind::Concat: {
        if (m_operands.size() != 6)
            return false;
        std::array<double, 6> m{};
        for (std::size_t i = 0; i < 6; ++i) {
            const std::optional<double> value = numberOf(m_operands[i]);
            if (!value)
                return false;
            m[i] = *value;
        }
        level.matrix = compose(m, level.matrix);
        const std::string text = operandText() + "cm\n";
        level.ordered += text;
        m_bytes += text.size();
        return m_bytes <= MaxReplay;
    }
    case Kind::Slot:
        level.namesResources = level.namesResources || known.slot == Font;
        return set(known.slot, op);
    case Kind::StrokeSpace:
    case Kind::FillSpace: {
        if (m_operands.size() != 1 || !isName(m_operands.front()))
            return false;
        level.namesResources = level.namesResources || !isDeviceSpace(m_operands.front());
        const bool stroke = known.kind == Kind::StrokeSpace;
        return setText(stroke ? StrokeColour : FillColour, "") && set(stroke ? StrokeSpace : FillSpace, op);
    }
    case Kind::StrokeDevice:
    case Kind::FillDevice: {
        const bool stroke = known.kind == Kind::StrokeDevice;
        return setText(stroke ? StrokeColour : FillColour, "") && set(stroke ? StrokeSpace : FillSpace, op);
    }
    case Kind::StrokeColour:
    case Kind::FillColour:
        for (const std::string& operand : m_operands)
            if (isName(operand))
                return false;  // a pattern: its space is the one it paints in
        return set(known.kind == Kind::StrokeColour ? StrokeColour : FillColour, op);
    case Kind::BeginText:
        return !std::exchange(m_inText, true);
    case Kind::EndText:
        return std::exchange(m_inText, false);
    case Kind::InText:
        return m_inText;
    case Kind::NextLineSets: {
        // tx ty TD sets the leading to -ty.
        if (!m_inText || m_operands.size() != 2 || !numberOf(m_operands[1]))
            return false;
        std::string_view ty = m_operands[1];
        if (ty.front() == '+')
            ty.remove_prefix(1);
        return setText(Leading, (ty.front() == '-' ? std::string(ty.substr(1)) : "-" + std::string(ty)) + " TL\n");
    }
    case Kind::SpacingShows:
        // aw ac string " sets the word and the character spacing.
        if (!m_inText || m_operands.size() != 3)
            return false;
        return setText(WordSpacing, m_operands[0] + " Tw\n") && setText(CharSpacing, m_operands[1] + " Tc\n");
    case Kind::BeginMarked:
        ++m_marked;
        return true;
    case Kind::EndMarked:
        return m_marked-- > 0;
    case Kind::BuildsPath:
        m_pathOpen = true;
        if (m_path.size() <= MaxReplay)
            m_path += operandText() + std::string(op) + "\n";
        return true;
    case Kind::Clips:
        if (!m_pathOpen)
            return false;
        m_clip = std::string(op);
        return true;
    case Kind::PaintsPath:
        if (!m_pathOpen)
            return false;  // the path came from what drew before the part
        if (!m_clip.empty()) {
            if (m_path.size() > MaxReplay)
                return false;
            const std::string text = m_path + m_clip + " n\n";
            level.ordered += text;
            m_bytes += text.size();
        }
        m_path.clear();
        m_clip.clear();
        m_pathOpen = false;
        return m_bytes <= MaxReplay;
    }
    return false;
}

bool LeftStateRecorder::apply(std::string_view op)
{
    m_replayable = m_replayable && record(op);
    m_operands.clear();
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
    for (std::size_t i = 0; i < m_levels.size(); ++i) {
        const Level& level = m_levels[i];
        if (i > 0)
            left.replay += "q\n";
        left.replay += level.ordered;
        for (const std::string& slot : level.slots)
            left.replay += slot;
        left.namesResources = left.namesResources || level.namesResources;
    }
    left.savedOpen = static_cast<int>(m_levels.size()) - 1;
    left.matrix = m_levels.back().matrix;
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
    if (!check.verdict().value_or(false) || check.operandsLeft())
        return std::nullopt;
    return recorder.leftState();
}

}  // namespace pdfengine
