#pragma once
// ToUnicode CMaps: which text each two-byte code (glyph id) stands for, so
// that viewers can search and copy the text of embedded fonts.

#include <map>
#include <string>

namespace pdfengine::font {

std::string toUnicodeCMap(const std::map<unsigned, std::u32string>& textOfCode);

}  // namespace pdfengine::font
