#pragma once
// The page-number list rules shared by the multipage TIFF page, the page
// extractor and the page remover: "1, 3, 6-20, 8-2, -18, 6-".
//
// A list is cut at every comma into tokens. Each token is a page "n", a
// range "a-b" (a greater than b runs downwards), an open start "-b" (pages
// 1 to b) or an open end "a-" (a to the last page). Blanks around a number
// and around the dash are allowed. A number is made of decimal digits only,
// at most kPageRangeTextMaxChars of them, and is at least 1. Invalid tokens
// are dropped silently; the list is refused by its caller only when no
// token is valid. Entries keep the order of the tokens; duplicates and
// overlaps stay.
//
// Limits: only the first kPageNumberTextMaxBytes bytes of the text (UTF-8)
// are read, and at most kMaxPageRangeEntries tokens of it.
#include "settings/pagerangetext.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tamvero::settings {

// The open end of a range ("6-").
inline constexpr std::string_view kOpenEndPageText = "99999999";

// Cuts the text at every comma. An empty text gives one empty token; a
// token keeps at most kPageNumberTextMaxBytes bytes; tokens after the
// kMaxPageRangeEntries-th are ignored.
std::vector<std::string> SplitPageListTokens(std::string_view text);

// The entries of the valid tokens, in token order (at most
// kMaxPageRangeEntries); empty when no token is valid.
std::vector<PAGERANGETEXT> ParsePageList(const std::vector<std::string>& tokens);

// Both steps on a typed text: its first kPageNumberTextMaxBytes UTF-8 bytes
// (never a partial character), split and parsed.
std::vector<PAGERANGETEXT> parsePageNumberText(const QString& text);

// The page number an entry text stands for: its decimal value, 0 for a text
// that is not a page number. Open ends read as 99999999.
int pageNumberOfText(std::string_view text);

}  // namespace tamvero::settings
