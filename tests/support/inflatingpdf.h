#pragma once
// One-page PDFs of a few KB whose cross-reference stream or object stream
// decodes to as many bytes as asked (a gigabyte, say): the data that
// matters, then blanks, compressed with Flate twice. libqpdf decodes such a
// stream whole before it reads a byte of it; a reader that holds the
// stream's data twice over (qpdf does) needs twice its size in memory.
//
// The page (object 3) shows "Inflated" in the font /F1 (object 5, the
// standard Helvetica), which is what such a file can lose: a page whose
// font cannot be read draws no text.
#include <cstdint>
#include <string>

namespace tamvero::test {

// The font is kept in an object stream (object 6) that decodes to
// `decodedBytes`; the cross-reference stream (object 7) is a small one.
// With `infoKept`, the document information (object 7, its /Title the
// page's text) is kept in that stream too, and the cross-reference stream
// is object 8.
std::string pdfWithInflatingObjectStream(std::uint64_t decodedBytes, bool infoKept = false);

// Every object is kept in the open; the cross-reference stream (object 6)
// decodes to `decodedBytes`: its table, then blanks, which libqpdf reads
// past with a warning ("the wrong size"). With `scannable`, a trailer
// dictionary follows the stream, which a reader that scans the file for
// its objects finds (the stream's dictionary holds the file's trailer).
std::string pdfWithInflatingXRefStream(std::uint64_t decodedBytes, bool scannable = false);

// The text the page shows, and the font's name.
inline constexpr const char* kInflatingPdfText = "Inflated";
inline constexpr const char* kInflatingPdfFont = "/Helvetica";

}  // namespace tamvero::test
