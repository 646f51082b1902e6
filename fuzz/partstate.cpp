// Fuzzes the check of whether content draws alone: the windowed check
// against the same check of the content whole, and the engine's lexer
// against libqpdf's tokenizer alone, window for window. The first byte chooses the size of the
// pieces the rest is written in and of the window; any content on which the
// verdicts, or the operators and operand texts read, differ ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "pdfengine/pagecopy/content/contentclosing.h"
#include "pdfengine/pagecopy/content/partcheck.h"

namespace {

// Writes down every operand and operator it is handed, and hands them on.
// It reads the operands' text where `readsOperands` (else only their
// count, as its reader may), and hands them on where its reader reads them.
class Transcript final : public pdfengine::ContentOperators {
public:
    Transcript(pdfengine::ContentOperators& next, bool readsOperands) : m_next(next), m_readsOperands(readsOperands) {}
    bool readsOperands() const override { return m_readsOperands; }
    void operand(std::string_view raw) override
    {
        m_text.append(raw).push_back('\x01');
        if (m_next.readsOperands())
            m_next.operand(raw);
    }
    bool apply(std::string_view op, std::uint32_t operands) override
    {
        m_text.append(op).push_back('\x02');
        m_text.append(std::to_string(operands)).push_back('\x02');
        return m_next.apply(op, operands);
    }
    bool leftAsFound() const override { return m_next.leftAsFound(); }
    const std::string& text() const { return m_text; }

private:
    pdfengine::ContentOperators& m_next;
    bool m_readsOperands;
    std::string m_text;
};

// The operators read, with their operands, and the verdict, as the check
// tells them with `operators` following the operators.
struct Reading {
    std::string operators;
    std::optional<bool> verdict;
    bool operandsLeft = false;
    bool operator==(const Reading&) const = default;
};

Reading read(std::string_view text, std::size_t piece, std::size_t window, pdfengine::PartStateCheck::Tokens tokens,
             pdfengine::ContentOperators& operators, bool readsOperands = true)
{
    Transcript transcript(operators, readsOperands);
    pdfengine::PartStateCheck check(text.size(), window, &transcript, tokens);
    try {
        for (std::size_t at = 0; at < text.size(); at += piece) {
            const std::string_view next = text.substr(at, piece);
            check.write(reinterpret_cast<const unsigned char*>(next.data()), next.size());
        }
        check.finish();
    } catch (const pdfengine::PartStateCheck::Decided&) {
    }
    return {transcript.text(), check.verdict(), check.operandsLeft()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using pdfengine::PartStateCheck;
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::size_t window = data[0] / 16 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    using enum PartStateCheck::Tokens;
    // A window's end may have an operator taken again (the ID of an inline
    // image whose end lies beyond it): the operators read are compared
    // window for window, the verdicts also with the content whole.
    pdfengine::PartState lexedState, libqpdfState, wholeState;
    const Reading windowed = read(text, piece, window, Lexed, lexedState);
    const Reading whole = read(text, text.size() + 1, PartStateCheck::DefaultWindow, ByLibqpdf, wholeState);
    if (windowed != read(text, piece, window, ByLibqpdf, libqpdfState) ||
        windowed.verdict.value_or(false) != whole.verdict.value_or(false) ||
        pdfengine::partLeavesStateAsFound(text) != whole.verdict.value_or(false))
        std::abort();
    // Every operator, past those that show the part does not draw alone,
    // handed as to a reader of the operands' count alone.
    pdfengine::ContentEffectReader lexedEffect, libqpdfEffect;
    if (read(text, piece, window, Lexed, lexedEffect, false) != read(text, piece, window, ByLibqpdf, libqpdfEffect, false))
        std::abort();
    return 0;
}
