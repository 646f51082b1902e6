#pragma once
// Small files whose pages cost seconds in one phase of a job, for the tests
// that stop a job in that phase: the part of the page copy that decodes to a
// gigabyte, an image of a quarter of a gigapixel.

#include <cstdint>
#include <string>

namespace tamvero::test {

// The zlib data of `prefix` followed by `pattern` repeated `copies` times,
// made without compressing them all: a block of copies compressed once and
// repeated (each block ends in a full flush, so that none refers to the one
// before), then the rest, then the checksum of the whole.
std::string repeatedZlib(const std::string& pattern, std::uint64_t copies, const std::string& prefix = {});

// Decoded bytes of the costly content part below.
inline constexpr std::uint64_t kCostlyPartBytes = 1ull << 30;

// A PDF of `pages` pages of A4 whose /Contents is [S own]: S one stream for
// every page, compressed twice (/Filter [/FlateDecode /FlateDecode], some
// 20 KB as stored) that decodes to kCostlyPartBytes of squares, opening a
// q and setting a fill colour that it leaves so; `own` each page's own
// part, a line of text with the page's number. Copied two or four a sheet
// each page's form decodes and compresses S again: seconds a page.
// `partBytes` makes S decode to as many bytes instead.
std::string costlyPartPdf(int pages, std::uint64_t partBytes = kCostlyPartBytes);

// A PNG of `width` x `height` pixels of RGB and alpha, all of one colour
// and half transparent: its data a few bytes a row once compressed, its
// rows decoded, split into colour and soft mask and spooled cost seconds.
// Made as repeatedZlib makes its data.
std::string uniformPng(std::uint32_t width, std::uint32_t height);

// A bare JPEG 2000 codestream of `width` x `height` pixels of `components`
// 8-bit components (one: grey) in one tile, whose every packet is empty:
// some 120 bytes that decode to mid-grey. openjpeg's decode of it still
// transforms the whole grid: about a second for 16 megapixels of grey,
// with some 4 bytes a sample held.
std::string emptyJpeg2000(std::uint32_t width, std::uint32_t height, int components = 1);

// The same codestream in a JP2 file whose colour box names sRGB (three
// components) or grey (one): a kind that goes into a PDF as it is once a
// strict decode of the whole picture finds no fault.
std::string emptyJp2(std::uint32_t width, std::uint32_t height, int components = 1);

}  // namespace tamvero::test
