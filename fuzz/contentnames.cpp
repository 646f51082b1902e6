// Fuzzes the content lexer that finds the names a page draws with against
// libqpdf's tokenizer: any content on which the two disagree (names found,
// or whether a bad token makes the use unknown) ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pdfengine/pagecopy/content/contentnames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (pdfengine::resourceNamesIn(text) != pdfengine::resourceNamesByLibqpdf(text))
        std::abort();
    return 0;
}
