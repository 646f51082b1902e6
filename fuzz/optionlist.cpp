// Fuzzes the option-list parser with the fit schema and a schema of every kind.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/output/optionlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        // A pdfengine::Error is the parser rejecting the text, which is an expected answer; any
        // other exception or crash ends the run.
        pdfengine::parseFitOptions(text);
    } catch (const pdfengine::Error&) {
    }
    try {
        // One option of each type, with the keyword limited to "a" and "b", so every type's
        // parsing is reached by the same text.
        auto list = pdfengine::OptionList::parse(text, {{"flag", pdfengine::OptionType::Boolean},
                                                        {"n", pdfengine::OptionType::Number},
                                                        {"list", pdfengine::OptionType::Numbers},
                                                        {"word", pdfengine::OptionType::Keyword, {"a", "b"}},
                                                        {"text", pdfengine::OptionType::String}});
        // Reading the parsed values back also runs the accessors on whatever the parser accepted;
        // an Error from them is caught below.
        list.numbers("list");
        list.string("text");
    } catch (const pdfengine::Error&) {
    }
    return 0;
}
