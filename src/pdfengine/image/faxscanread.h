#pragma once
// A quick read of CCITT Group 4 (T.6) coded data, which finds every mode
// and run code and follows only the changing elements of the reference and
// coding lines, drawing no pixel: the check of a G4 page, where libtiff
// would spend its time in a decoder built to hand runs to a fill routine.
//
// It answers only what it can be sure of. "Clean" means that libtiff decodes
// `height` rows of `width` pixels from the data without an error or a
// warning: every code is one the tables hold, wholly within the data; every
// row ends exactly at its width; no changing element falls before the one
// coded last or past the row, and no run of the middle of a row is empty.
// libtiff reads no further than the last row, so what follows it (an EOFB,
// fill, nothing) is not looked at, as libtiff does not. Anything else (an
// EOL or extension code in a row, data ending inside a code, a row too long
// or too short, a vertical code that steps back) is "unsure": the caller
// then asks libtiff, whose words the damage is told in.
#include <cstddef>
#include <cstdint>

namespace pdfengine::image {

enum class FaxReading { Clean, Unsure };

// Reads `height` rows of `width` pixels of Group 4 data coded most
// significant bit first (FillOrder 1) from the first of `size` bytes.
FaxReading readG4Rows(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t height);

}  // namespace pdfengine::image
