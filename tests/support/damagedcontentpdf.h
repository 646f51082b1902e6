#pragma once
// A source whose content streams' Flate data is damaged: zlib decodes the
// first block and then finds "invalid distance too far back" (a block that
// refers back beyond what the stream decoded), as in files whose streams
// were cut and joined. libqpdf warns of such a stream when it decodes it.

#include <string>

namespace tamvero::test {

// A PDF of two pages of 200 x 200 pt, streams as stored: page 1's one
// content stream is damaged after a comment; page 2's content is a sound
// part drawing a blue square, then a damaged part that draws the same square
// before its damage.
std::string damagedContentPdf();

// A PDF of three pages of 200 x 200 pt, streams as stored: page 1's content
// inflates to 96 MiB (spaces around a square), past what the page copy
// checks of a source of this size; page 2 draws a square; page 3 is page 2
// of damagedContentPdf(), its damage found only when its parts are joined.
std::string damagedPastTheBudgetPdf();

// A PDF of two pages of 200 x 200 pt, streams as stored, that share one
// indirect /Contents array listing two streams twice: a sound part drawing
// a blue square, then page 2's damaged part of damagedContentPdf(), then
// both again (the damaged stream is parts 2 and 4).
std::string damagedSharedArrayPdf();

// libqpdf's reason for each of those streams.
inline constexpr const char* DamagedContentReason = "stream inflate: inflate: data: invalid distance too far back";

}  // namespace tamvero::test
