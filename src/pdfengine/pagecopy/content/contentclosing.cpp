#include "pdfengine/pagecopy/content/contentclosing.h"

#include <algorithm>

#include <qpdf/Pl_String.hh>

namespace pdfengine {

bool ContentEffectReader::apply(std::string_view op, std::uint32_t operands)
{
    ContentEffect& e = m_effect;
    const ContentOperator known = contentOperator(op);
    e.stopsReaders = e.stopsReaders || operands < known.operands;
    switch (known.kind) {
    case OperatorKind::Save:
        ++e.savedNet;
        break;
    case OperatorKind::Restore:
        e.savedLowest = std::min(e.savedLowest, --e.savedNet);
        break;
    case OperatorKind::BeginText:
        e.inText = true;
        break;
    case OperatorKind::EndText:
        e.inText = false;
        break;
    case OperatorKind::BeginMarked:
        ++e.markedNet;
        break;
    case OperatorKind::EndMarked:
        e.markedLowest = std::min(e.markedLowest, --e.markedNet);
        break;
    case OperatorKind::BuildsPath:
        e.pathOpen = true;
        break;
    case OperatorKind::PaintsPath:
        e.pathOpen = false;
        break;
    default:
        break;  // readers pass over an operator they do not know
    }
    return true;
}

std::optional<Closing> closingOf(const std::vector<ContentEffect>& effects)
{
    Closing closing;
    for (const ContentEffect& e : effects) {
        if (!e.readToEnd || e.stopsReaders || closing.saved + e.savedLowest < 0)
            return std::nullopt;
        closing.saved += e.savedNet;
        // Readers pass over an EMC that ends no sequence (poppler and MuPDF
        // warn, and draw on): the sequences left open are those begun after
        // the last such EMC.
        closing.marked = std::max<std::int64_t>(closing.marked + e.markedLowest, 0) + e.markedNet - e.markedLowest;
        closing.inText = e.inText.value_or(closing.inText);
        closing.pathOpen = e.pathOpen.value_or(closing.pathOpen);
    }
    return closing;
}

std::uint64_t Closing::bytes() const
{
    // "n\n", "ET\n", "EMC\n" and "Q\n"; each count is below the bytes read.
    return static_cast<std::uint64_t>((pathOpen ? 2 : 0) + (inText ? 3 : 0) + 4 * marked + 2 * saved);
}

void Closing::write(Pipeline& to) const
{
    const auto put = [&](std::string_view op, std::int64_t times) {
        // Written a run at a time: a closing may be larger than is held.
        std::string run;
        for (std::int64_t left = times; left > 0;) {
            const std::int64_t now = std::min<std::int64_t>(left, 4096);
            run.clear();
            for (std::int64_t i = 0; i < now; ++i)
                run += op;
            to.write(reinterpret_cast<const unsigned char*>(run.data()), run.size());
            left -= now;
        }
    };
    put("n\n", pathOpen ? 1 : 0);
    put("ET\n", inText ? 1 : 0);
    put("EMC\n", marked);
    put("Q\n", saved);
}

std::string Closing::operators() const
{
    std::string text;
    Pl_String out("closing", nullptr, text);
    write(out);
    return text;
}

std::optional<std::string> closingOf(const std::vector<ContentEffect>& effects, std::uint64_t maxBytes)
{
    const std::optional<Closing> closing = closingOf(effects);
    if (!closing || closing->bytes() > maxBytes)
        return std::nullopt;
    return closing->operators();
}

}  // namespace pdfengine
