#pragma once
// A line that Context::endPage notes of a source page (context.h).

#include <string>

namespace pdfengine {

// A line of page `page` (1-based) of a source; empty text: none.
struct EndPageWarning {
    int page = 0;
    std::string text;
};

}  // namespace pdfengine
