#pragma once
// Image files made in the tests with the codec libraries (and our own BMP
// writer), with a deterministic pixel pattern.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct opj_image opj_image_t;

namespace pdfengine::test {

struct JpegFixture {
    int width = 64, height = 48, components = 3;
    bool progressive = false;
    bool arithmetic = false;
    int densityUnit = 0;            // 0 none, 1 dpi, 2 dpcm
    int densityX = 1, densityY = 1;
    std::vector<std::uint8_t> icc = {};  // written as APP2 ICC_PROFILE
    int exifOrientation = 0;        // 0: no Exif block
    int storedColourSpace = 0;      // J_COLOR_SPACE the data is coded in; 0: libjpeg's default
    // The JFIF and Adobe markers: -1 as libjpeg writes them for the stored
    // colour space, 0 left out, 1 written (the Adobe one with the transform of
    // the stored colour space).
    int jfifMarker = -1, adobeMarker = -1;
    std::string componentIds = {};  // one character a component; empty: libjpeg's (1, 2, 3 or R, G, B)
    // Progressive in scans of one coefficient each, a first scan and one
    // refining it: 128 scans of a grey picture, each over all its blocks.
    bool scanPerCoefficient = false;
    int restartInterval = 0;        // MCUs between restart markers; 0: none
    bool optimizedTables = false;   // Huffman tables made for the picture
    int lumaSampling = 22;          // the first component's factors (h, v) as two digits
    int quality = 85;
};
void writeJpeg(const std::string& path, const JpegFixture& f);
// The bytes of the file writeJpeg writes.
std::string jpegBytes(const JpegFixture& f);

// Changes to a JPEG file's bytes. Where the n-th scan header (SOS, counted
// from 0; -1 the last) begins; throws where there is none.
std::size_t jpegScanStart(const std::string& bytes, int n);
// The file with its last scan, header and coded data, given `times` more
// times before its end-of-image marker.
std::string jpegWithLastScanRepeated(const std::string& bytes, int times);
// The file with a copy of its frame header (SOF) before its end-of-image
// marker.
std::string jpegWithSecondFrameHeader(const std::string& bytes);

struct PngFixture {
    int width = 40, height = 30;
    int colorType = 2;              // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlace = false;
    double dpi = 0;                 // pHYs when > 0
    // tRNS with one colour: grey 1 up to 8 bits, else the colour of pixel
    // (1, 0); for a palette the entry transparentIndex.
    bool transparentColour = false;
    int transparentIndex = 0;
    bool partialPaletteAlpha = false;
    std::vector<std::uint8_t> icc = {};  // iCCP
    // The palette's entries (0: one for every index of the depth); the
    // pixels index the depth's whole range whatever the palette holds.
    int paletteEntries = 0;
};
void writePng(const std::string& path, const PngFixture& f);

struct TiffPageFixture {
    int width = 50, height = 40;
    int samples = 1, bits = 8;
    int photometric = 1;            // PHOTOMETRIC_* (YCbCr: stored as ycbcrSubsampling says, or as JPEG from RGB)
    int compression = 1;            // COMPRESSION_*
    int rowsPerStrip = 0;           // 0: one strip
    bool tiled = false;
    int predictor = 1;
    int orientation = 1;
    float dpiX = 0, dpiY = 0;
    int extraAlpha = 0;             // EXTRASAMPLE_* + 1 when an alpha sample is added
    bool alphaUndeclared = false;   // that sample written without its ExtraSamples tag
    bool separatePlanes = false;    // PlanarConfig 2 (strips only)
    int sampleFormat = 1;           // SAMPLEFORMAT_*: 1 unsigned, 2 signed, 3 IEEE float (16, 32 or 64 bits)
    bool bigEndian = false;         // the file's byte order (else the machine's)
    bool reducedResolution = false; // NewSubfileType bit 0: a thumbnail of another page
    bool withoutPhotometric = false;  // the PhotometricInterpretation tag left out
    // YCbCrSubsampling of YCbCr not compressed as JPEG: columns and rows of a
    // block sharing one Cb and one Cr (1, 2 or 4). Larger blocks than 1 x 1
    // are written packed (each block its Y samples row by row, then Cb and
    // Cr; Y from the pattern's first component, Cb and Cr from the second and
    // third at the block's first pixel), 8 bits a sample, in strips of
    // rowsPerStrip rows (when more than one, a multiple of the block's height).
    int ycbcrSubsamplingX = 1, ycbcrSubsamplingY = 1;
    std::vector<std::uint8_t> icc = {};  // the ICCProfile tag
};
// The stored value of a pattern sample at a TIFF depth: 1 bit a checker
// board, floats the fraction of 255, 24 bits the 8-bit pattern in the high
// byte and other values below it, other depths the 8-bit pattern widened by
// repeating its high bits (or cut to its low bits below 8).
double tiffFixtureSample(const TiffPageFixture& p, int x, int y, int k);
// Entry i of the fixtures' TIFF colour maps (16-bit values) for a palette
// of `bits` bits; channel 0 red, 1 green, 2 blue.
std::uint16_t tiffFixturePaletteEntry(int bits, std::size_t i, int channel);
void writeTiff(const std::string& path, const std::vector<TiffPageFixture>& pages);

struct GifFixture {
    enum class ColourTable { Global, LocalOnly, None };
    int width = 33, height = 21;
    int colours = 16;
    int transparentIndex = -1;
    bool interlace = false;
    // None: the global table is written and then cut out of the file, so the
    // screen descriptor still announces its size.
    ColourTable table = ColourTable::Global;
    // The logical screen around the frame (0: the frame's size) and the
    // frame's place on it; the background is entry backgroundIndex (other
    // than 0 only in files written here).
    int screenWidth = 0, screenHeight = 0;
    int backgroundIndex = 0;
    int left = 0, top = 0;
    // 0: giflib writes the file (and picks the code size). Otherwise the file
    // is written here with that LZW minimum code size (giflib writes none
    // above 8; the format allows up to 11).
    int minimumCodeSize = 0;
    // The entries the pixels index, (x + y) modulo this (0: the colour
    // table's); more than the table holds only in files written here.
    int indices = 0;
};
// The colour of palette entry i of the fixtures' GIF palettes.
std::uint8_t gifFixtureColour(int index, int channel);
// The index the GIF fixture gives pixel (x, y) of its frame.
int gifFixtureIndex(const GifFixture& f, int x, int y);
void writeGif(const std::string& path, const GifFixture& f);

// A PNG file's bytes with a chunk added before the first IDAT (checksum
// right), or with the checksum of the first chunk of a type made wrong.
std::string pngWithChunk(std::string png, const std::string& type, const std::string& data);
std::string pngWithWrongChecksum(std::string png, const std::string& type);

struct BmpFixture {
    int width = 31, height = 17;
    int bits = 24;                  // 1 4 8 16 24 32
    bool topDown = false;
    // 0 RGB, 1 RLE8, 2 RLE4, 3 BITFIELDS, 6 ALPHABITFIELDS (masks for red,
    // green, blue and alpha; always an alpha ramp: 8-8-8-8 at 32 bits,
    // 4-4-4-4 at 16)
    int compression = 0;
    int headerSize = 40;            // 12, 40, 108 (V4), 124 (V5); OS/2 2.x: 16 to 64 but 40
    bool alpha = false;             // 32-bit bitfields with an alpha mask
    int pixelsPerMetre = 0;
    std::vector<std::uint8_t> icc = {};  // embedded after the pixels (V5 header only)
    // The palette's colours, the header's colour count (0: one for every
    // index of the depth, the count left 0); the pixels index the depth's
    // whole range whatever the palette holds.
    int colours = 0;
};
void writeBmp(const std::string& path, const BmpFixture& f);
// The colour the BMP fixture gives pixel (x, y): red, green, blue and alpha
// (255 where the file has none), channels of fewer than 8 bits widened in
// proportion.
std::array<std::uint8_t, 4> bmpFixtureColour(const BmpFixture& f, int x, int y);

struct Jp2Fixture {
    int width = 32, height = 24, components = 3;
    bool codestreamOnly = false;
    int precision = 8;              // bits per component, the pattern widened or cut to fit
    bool alpha = false;             // one more component, marked as opacity (JP2 only)
};
int jp2FixtureSample(const Jp2Fixture& f, int x, int y, int k);
// Writes `image` (taken over and freed) without loss, as a bare codestream
// or a JP2 file; throws when openjpeg cannot.
void writeLosslessJpeg2000(const std::string& path, opj_image_t* image, bool codestreamOnly);
void writeJp2(const std::string& path, const Jp2Fixture& f);

// A JPEG 2000 file made by openjpeg's own encoder (opj_compress, from
// libopenjp2-tools) without loss from planar samples of a pattern: the
// layouts its command line makes (bare codestreams, every depth, components
// subsampled), then, in a JP2 file, its header boxes changed by
// `changeHeader`. Fails the test where opj_compress does not make it.
struct OpjBox {
    std::string type;       // four characters
    std::string content;
};
struct OpjFixture {
    int width = 48, height = 32;    // of the reference grid
    int components = 3;
    int bits = 8;
    // Sampling (dx, dy) of each component; none: every one 1 x 1.
    std::vector<std::array<int, 2>> sampling = {};
    bool codestream = false;
    // The samples run from `low` over `span` values (0: the whole range).
    int low = 0, span = 0;
    std::function<void(std::vector<OpjBox>& boxes)> changeHeader = {};
};
void writeWithOpjCompress(const std::string& path, const OpjFixture& f);
// The sub-boxes of a JP2 header box, and their common kinds.
OpjBox colourBoxEnumerated(std::uint32_t space);
OpjBox colourBoxWithProfile(const std::string& profile);
// A cdef box of (component, type, association) triples.
OpjBox channelDefinitionBox(const std::vector<std::array<int, 3>>& channels);
void replaceBox(std::vector<OpjBox>& boxes, const OpjBox& box);  // or adds it

// A well-formed ICC profile header for a colour space ("RGB ", "GRAY",
// "CMYK") with an empty tag table: it fits an image of that colour space by
// its header and maps no colour.
std::vector<std::uint8_t> iccProfileHeader(const char* space);
// A matrix RGB profile that maps colours: these colorants (D50 XYZ) and tone
// curves of gamma 2.2. The default is sRGB's; red and blue of zero make a
// singular matrix.
struct IccColorants {
    std::array<double, 3> red = {0.4361, 0.2225, 0.0139};
    std::array<double, 3> green = {0.3851, 0.7169, 0.0971};
    std::array<double, 3> blue = {0.1431, 0.0606, 0.7141};
};
std::vector<std::uint8_t> rgbIccProfile(const IccColorants& colorants = {});
inline const IccColorants kSingularColorants = {{0, 0, 0}, {0.3851, 0.7169, 0.0971}, {0, 0, 0}};

// Profiles made by Little CMS (version 2.1, as cameras write them), and
// ones it makes with bytes changed after: the kinds of profile an image may
// carry that a colour engine cannot use or that map distinct colours to one.
enum class IccKind {
    Srgb,                   // Little CMS's sRGB: maps colours
    Grey,                   // grey, gamma 2.2: maps grey
    ConstantToneCurves,     // RGB matrix, tone curves of the entries [0, 0]
    GammaZeroToneCurves,    // RGB matrix, tone curves of gamma 0
    ZeroLengthToneCurves,   // RGB matrix, tone curve tags of no bytes
    ColourTable,            // RGB to Lab through an A2B0 colour table: maps colours
    ColourTableOfTwoOutputs,  // an A2B0 of 2 output channels for a Lab connection space
    ColourTableCut,         // the profile cut in the middle of its A2B0 table
};
std::vector<std::uint8_t> iccProfileOf(IccKind kind);

// The deterministic sample of the pattern at (x, y), component c.
inline std::uint8_t patternSample(int x, int y, int c) { return static_cast<std::uint8_t>((x * 7 + y * 13 + c * 61) & 0xFF); }

}  // namespace pdfengine::test
