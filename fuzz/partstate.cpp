// Fuzzes the windowed check of whether content draws alone against the same
// check of the content whole: the first byte chooses the size of the pieces
// the rest is written in and of the window, and any content on which the two
// verdicts differ ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pdfengine/pagecopy/partstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::size_t window = data[0] / 16 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    pdfengine::PartStateCheck check(text.size(), window);
    try {
        for (std::size_t at = 0; at < text.size(); at += piece) {
            const std::string_view next = text.substr(at, piece);
            check.write(reinterpret_cast<const unsigned char*>(next.data()), next.size());
        }
        check.finish();
    } catch (const pdfengine::PartStateCheck::Decided&) {
    }
    if (check.verdict().value_or(false) != pdfengine::partLeavesStateAsFound(text))
        std::abort();
    return 0;
}
