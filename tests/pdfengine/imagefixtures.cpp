/*
 * Builds image fixtures for tests. It makes ICC profiles, either assembled byte by byte or made
 * with Little CMS, some of them altered on purpose. It writes JPEG, PNG, TIFF, GIF, BMP and JPEG
 * 2000 files whose samples come from patternSample. Some files get edited afterwards to add chunks
 * or markers, break checksums, drop tags or repeat scans. Companion functions such as
 * tiffFixtureSample, gifFixtureColour, bmpFixtureColour and jp2FixtureSample return the values
 * each writer stored, so a test can compare decoded pixels with them.
 */
#include "imagefixtures.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <openjpeg-2.5/openjpeg.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "support/tempdir.h"
#include "text_testsupport.h"

namespace pdfengine::test {

namespace {
// Appends the low byte, then the high byte; put32le writes the low half first, so 0x12345678
// becomes 78 56 34 12.
void put16le(std::string& s, unsigned v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); }
void put32le(std::string& s, std::uint32_t v) { put16le(s, v & 0xFFFF); put16le(s, v >> 16); }
}  // namespace

// Returns a bare 132-byte profile: the 128-byte header plus a 4-byte tag count left at zero, so
// the tag table is empty. The header gets its big-endian size, device class at 12, colour space at
// 16, PCS at 20 and signature at 36.
std::vector<std::uint8_t> iccProfileHeader(const char* space)
{
    std::vector<std::uint8_t> p(132, 0);
    // The size field is 132, the whole buffer, so the zero count at byte 128 is part of the
    // profile.
    p[0] = 0, p[1] = 0, p[2] = 0, p[3] = 132;
    std::memcpy(p.data() + 12, "mntr", 4);
    std::memcpy(p.data() + 16, space, 4);
    std::memcpy(p.data() + 20, "XYZ ", 4);
    std::memcpy(p.data() + 36, "acsp", 4);
    return p;
}

// Assembles a version 2.1 matrix/TRC profile with a D50 white point, the colorants given and one
// shared gamma curve. The tag table follows the 128-byte header as a count and 12-byte entries
// (signature, offset, size), with the tag bodies after it.
std::vector<std::uint8_t> rgbIccProfile(const IccColorants& c)
{
    const auto be32 = [](std::uint32_t v) {
        return std::string {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    };
    // s15Fixed16Number: v * 65536 rounded, then passed through int32 so negatives become two's
    // complement; 0.9642 gives 63189.8, so 63190 (0xF6D6).
    const auto fixed = [&](double v) { return be32(std::uint32_t(std::int32_t(std::lround(v * 65536)))); };
    const auto xyz = [&](const std::array<double, 3>& v) {
        // An XYZType body is 20 bytes: its type signature, four reserved zero bytes, then three
        // fixed numbers.
        return std::string("XYZ \0\0\0\0", 8) + fixed(v[0]) + fixed(v[1]) + fixed(v[2]);
    };
    // Gamma 2.2 as u8Fixed8.
    const std::string curve = std::string("curv\0\0\0\0", 8) + be32(1) + std::string("\x02\x33\0\0", 4);
    // Seven tags whose bodies are 20 bytes (XYZ) or 16 bytes (curv: 8-byte head, a count of 1, a
    // 2-byte gamma and 2 padding bytes).
    const std::pair<const char*, std::string> tags[] = {
        {"wtpt", xyz({0.9642, 1.0, 0.8249})}, {"rXYZ", xyz(c.red)}, {"gXYZ", xyz(c.green)}, {"bXYZ", xyz(c.blue)},
        {"rTRC", curve}, {"gTRC", curve}, {"bTRC", curve},
    };
    // `table` starts with the tag count; `data` gathers the bodies in the same order as the
    // entries.
    std::string table = be32(std::uint32_t(std::size(tags))), data;
    // The first body starts after the header, the count and every entry: 128 + 4 + 12 * 7 = 216.
    const std::size_t dataStart = 128 + 4 + 12 * std::size(tags);
    for (const auto& [signature, body] : tags) {
        // Each entry points at where its body will land, which is dataStart plus the bodies
        // already appended; for example, rXYZ lands at 216 + 20 = 236.
        table += std::string(signature, 4) + be32(std::uint32_t(dataStart + data.size())) + be32(std::uint32_t(body.size()));
        data += body;  // every body a multiple of 4 bytes long
    }
    std::vector<std::uint8_t> p = iccProfileHeader("RGB ");
    // Cuts the header's zero tag count, because the table built here brings its own count.
    p.resize(128);
    const std::string tail = table + data;
    p.insert(p.end(), tail.begin(), tail.end());
    // The size field is rewritten with the final length: 216 + 4 * 20 + 3 * 16 = 344 bytes.
    const std::string size = be32(std::uint32_t(p.size()));
    std::copy(size.begin(), size.end(), p.begin());
    p[8] = 2, p[9] = 0x10;  // version 2.1
    const std::string illuminant = fixed(0.9642) + fixed(1.0) + fixed(0.8249);
    // Offset 68 is the header's PCS illuminant, set to the same D50 values as wtpt.
    std::copy(illuminant.begin(), illuminant.end(), p.begin() + 68);
    return p;
}

namespace {

// The bytes of a profile Little CMS made, which it closes.
std::vector<std::uint8_t> savedProfile(cmsHPROFILE profile)
{
    // A null handle throws without a close. Otherwise the profile is closed whether or not saving
    // worked, and an empty result throws after the close.
    if (!profile)
        throw std::runtime_error("Little CMS made no profile");
    // The version is set before saving, so the bytes are written as a version 2.1 profile.
    cmsSetProfileVersion(profile, 2.1);
    cmsUInt32Number size = 0;
    std::vector<std::uint8_t> bytes;
    // Two calls: the first, with a null buffer, only reports the size; the second fills the sized
    // buffer.
    if (cmsSaveProfileToMem(profile, nullptr, &size)) {
        bytes.resize(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
    }
    cmsCloseProfile(profile);
    if (bytes.empty())
        throw std::runtime_error("Little CMS saved no profile");
    return bytes;
}

// An RGB matrix profile of sRGB's primaries over this tone curve (freed).
std::vector<std::uint8_t> rgbProfileOver(cmsToneCurve* curve)
{
    // The same curve serves all three channels. It is freed only after the profile has been saved
    // and closed.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    // The xyY chromaticities of sRGB's red, green and blue primaries, each with Y = 1, over a D50
    // white point.
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    std::vector<std::uint8_t> bytes = savedProfile(cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// An input profile from RGB to Lab through an A2B0 colour table of 9 points
// an axis and `outputs` channels: L* the mean, a* and b* the channels'
// differences.
std::vector<std::uint8_t> colourTableProfile(int outputs)
{
    // Starts from an empty profile and sets its class, data space (RGB), PCS (Lab) and white point
    // by hand before adding the table.
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // A pipeline of 3 inputs and `outputs` outputs, holding one CLUT stage of 9 grid points per
    // axis: 9^3 = 729 nodes of `outputs` 16-bit values each.
    cmsPipeline* table = cmsPipelineAlloc(nullptr, 3, cmsUInt32Number(outputs));
    cmsStage* points = cmsStageAllocCLut16bit(nullptr, 9, 3, cmsUInt32Number(outputs), nullptr);
    // The sampler visits every node. in[] holds the node's 16-bit inputs, and `channels` is
    // &outputs, so the lambda knows how many outputs to fill.
    cmsStageSampleCLut16bit(
        points,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* channels) -> cmsInt32Number {
            // L* is the mean of the three inputs; for example, 0, 0x8000 and 0xFFFF give (0 +
            // 32768 + 65535) / 3 = 32767.
            out[0] = cmsUInt16Number((in[0] + in[1] + in[2]) / 3);
            for (int k = 1; k < *static_cast<int*>(channels); ++k)
                out[k] = cmsUInt16Number(0x8080 + (int(in[k - 1]) - int(in[k])) / 4);
            // A nonzero return lets sampling go on to the next node.
            return 1;
        },
        &outputs, 0);
    cmsPipelineInsertStage(table, cmsAT_END, points);
    cmsWriteTag(profile, cmsSigAToB0Tag, table);
    // The pipeline is freed after it has been written into the A2B0 tag.
    cmsPipelineFree(table);
    return savedProfile(profile);
}

// Reads four bytes at `at` as a big-endian number, the byte order of ICC profiles.
std::uint32_t be32At(const std::vector<std::uint8_t>& p, std::size_t at)
{
    return (std::uint32_t(p[at]) << 24) | (std::uint32_t(p[at + 1]) << 16) | (std::uint32_t(p[at + 2]) << 8) | p[at + 3];
}
// Writes v big-endian, using shifts of 24, 16, 8 and 0.
void putBe32At(std::vector<std::uint8_t>& p, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        p[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

// The tag table entry (its offset in the profile) of a tag; 0 when none.
std::size_t tagEntry(const std::vector<std::uint8_t>& p, const char* signature)
{
    // The tag count sits at byte 128 and the 12-byte entries start at 132. The first entry with a
    // matching signature wins, and 0 can never be a real entry's offset.
    for (std::size_t i = 0, count = be32At(p, 128); i < count; ++i)
        if (std::memcmp(p.data() + 132 + 12 * i, signature, 4) == 0)
            return 132 + 12 * i;
    return 0;
}

}  // namespace

// Returns a profile of the requested kind. Several kinds are odd on purpose: constant curves, a
// gamma of zero, curve tags that claim zero bytes, colour tables with three or two outputs, and a
// colour table cut in half.
std::vector<std::uint8_t> iccProfileOf(IccKind kind)
{
    switch (kind) {
    case IccKind::Srgb:
        return savedProfile(cmsCreate_sRGBProfile());
    case IccKind::Grey: {
        // The caller owns the gamma curve and frees it once the profile has been saved.
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
        std::vector<std::uint8_t> bytes = savedProfile(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
        cmsFreeToneCurve(gamma);
        return bytes;
    }
    case IccKind::ConstantToneCurves: {
        // A tabulated curve of two entries, both zero, so every input maps to 0.
        const cmsUInt16Number entries[2] = {0, 0};
        return rgbProfileOver(cmsBuildTabulatedToneCurve16(nullptr, 2, entries));
    }
    case IccKind::GammaZeroToneCurves:
        return rgbProfileOver(cmsBuildGamma(nullptr, 0.0));
    case IccKind::ZeroLengthToneCurves: {
        // Builds a normal gamma 2.2 profile, then sets the size field (entry + 8) of each TRC tag
        // to 0. The bodies stay in the file, but the entries claim no bytes.
        std::vector<std::uint8_t> p = rgbProfileOver(cmsBuildGamma(nullptr, 2.2));
        for (const char* curve : {"rTRC", "gTRC", "bTRC"})
            putBe32At(p, tagEntry(p, curve) + 8, 0);
        return p;
    }
    case IccKind::ColourTable:
        return colourTableProfile(3);
    case IccKind::ColourTableOfTwoOutputs:
        return colourTableProfile(2);
    case IccKind::ColourTableCut: {
        // The table's entry, and the header, say where the profile now ends.
        std::vector<std::uint8_t> p = colourTableProfile(3);
        const std::size_t entry = tagEntry(p, "A2B0");
        // offset and size come from the A2B0 entry. With a table of 1000 bytes at 400, the profile
        // is cut to 900 bytes and both the entry and the header say so; anything stored past that
        // point is gone.
        const std::uint32_t offset = be32At(p, entry + 4), half = be32At(p, entry + 8) / 2;
        p.resize(offset + half);
        putBe32At(p, entry + 8, half);
        putBe32At(p, 0, std::uint32_t(p.size()));
        return p;
    }
    }
    // Reached only for a value outside the listed kinds; it gives an empty profile.
    return {};
}

// Compresses a patterned image with libjpeg into a file. Every setting comes after
// jpeg_set_defaults, which would reset it, and before jpeg_start_compress. The APP markers go
// after the start and before the first scanline, in the order libjpeg accepts them.
void writeJpeg(const std::string& path, const JpegFixture& f)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct c {};
    jpeg_error_mgr err {};
    // libjpeg's standard error manager handles failures with its own error exit, which ends the
    // program rather than throwing.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = JDIMENSION(f.width);
    c.image_height = JDIMENSION(f.height);
    c.input_components = f.components;
    // One component means grey, three mean RGB, and any other count is taken as CMYK.
    c.in_color_space = f.components == 1 ? JCS_GRAYSCALE : f.components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space, so they come after it. A nonzero storedColourSpace
    // then changes the colour space stored in the file, while 0 keeps libjpeg's choice.
    jpeg_set_defaults(&c);
    if (f.storedColourSpace)
        jpeg_set_colorspace(&c, J_COLOR_SPACE(f.storedColourSpace));
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&c, f.quality, TRUE);
    c.restart_interval = unsigned(f.restartInterval);
    c.optimize_coding = f.optimizedTables ? TRUE : FALSE;
    // lumaSampling packs two digits: tens horizontal, units vertical, so 21 gives 2 × 1. The value
    // 22 leaves libjpeg's defaults, and a single component has nothing to subsample.
    if (c.num_components > 1 && f.lumaSampling != 22) {
        c.comp_info[0].h_samp_factor = f.lumaSampling / 10;
        c.comp_info[0].v_samp_factor = f.lumaSampling % 10;
    }
    // Set after colour space and sampling, because the simple progression builds its scan script
    // from the component setup.
    if (f.progressive)
        jpeg_simple_progression(&c);
    if (f.arithmetic)
        c.arith_code = TRUE;
    // A density unit forces a JFIF header to carry the density fields.
    if (f.densityUnit) {
        c.write_JFIF_header = TRUE;
        c.density_unit = UINT8(f.densityUnit);
        c.X_density = UINT16(f.densityX);
        c.Y_density = UINT16(f.densityY);
    }
    // Negative leaves libjpeg's choice; 0 or more turns the marker off or on. This comes after the
    // density block, so an explicit 0 removes the JFIF header even when a density was set.
    if (f.jfifMarker >= 0)
        c.write_JFIF_header = f.jfifMarker ? TRUE : FALSE;
    if (f.adobeMarker >= 0)
        c.write_Adobe_marker = f.adobeMarker ? TRUE : FALSE;
    // Only as many IDs as both the list and the component count allow are applied.
    for (std::size_t i = 0; i < f.componentIds.size() && i < std::size_t(c.num_components); ++i)
        c.comp_info[i].component_id = std::uint8_t(f.componentIds[i]);
    std::vector<jpeg_scan_info> scans;
    // A progressive script on component 0 alone, 128 scans in all. It runs: a DC scan with the low
    // bit held back (Al 1), a first AC scan for each coefficient 1..63 (Al 1), a refinement scan
    // for each of them (Ah 1), and a DC refinement (Ah 1).
    if (f.scanPerCoefficient) {
        scans.push_back({1, {0}, 0, 0, 0, 0});
        for (int k = 1; k < 64; ++k)
            scans.push_back({1, {0}, k, k, 0, 1});
        for (int k = 1; k < 64; ++k)
            scans.push_back({1, {0}, k, k, 1, 0});
        scans.push_back({1, {0}, 0, 0, 0, 0});
        scans.front().Al = 1;
        scans.back().Ah = 1;
        // libjpeg keeps this pointer, so `scans` lives in the function's scope until compression
        // has finished.
        c.scan_info = scans.data();
        c.num_scans = int(scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    if (!f.icc.empty()) {
        // An APP2 ICC_PROFILE marker: a 12-byte identifier with its zero, chunk 1 of 1, then the
        // whole profile in one marker.
        std::vector<JOCTET> block(14 + f.icc.size());
        std::memcpy(block.data(), "ICC_PROFILE\0\1\1", 14);
        std::memcpy(block.data() + 14, f.icc.data(), f.icc.size());
        jpeg_write_marker(&c, JPEG_APP0 + 2, block.data(), unsigned(block.size()));
    }
    if (f.exifOrientation) {
        // Exif, big-endian TIFF header, IFD0 with one Orientation entry.
        const JOCTET exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3,
                               0, 0, 0, 1, 0, JOCTET(f.exifOrientation), 0, 0, 0, 0, 0, 0};
        jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof exif);
    }
    // One row holds width × components samples, interleaved per pixel.
    std::vector<JSAMPLE> row(std::size_t(f.width) * f.components);
    // next_scanline goes up by one for each row passed to jpeg_write_scanlines.
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; x < f.width; ++x)
            for (int k = 0; k < f.components; ++k)
                row[std::size_t(x) * f.components + k] = patternSample(x, y, k);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    // Finishing flushes the last data and the EOI marker; the stdio file is closed only after the
    // compressor is destroyed.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
}

std::string jpegBytes(const JpegFixture& f)
{
    // writeJpeg writes to a path, so the bytes go through a file in a temporary directory.
    tamvero::test::TempDir dir;
    writeJpeg(dir.file("a.jpg"), f);
    return tamvero::test::readFile(dir.file("a.jpg"));
}

// Collects the offset of every FF DA byte pair, which marks the start of a scan. n counts from the
// front, while a negative n counts from the back: with three scans, -1 gives index 2, and 3
// throws.
std::size_t jpegScanStart(const std::string& bytes, int n)
{
    std::vector<std::size_t> starts;
    // A plain byte search, so FF DA inside a marker payload such as an embedded profile counts as
    // well.
    for (std::size_t at = bytes.find("\xFF\xDA"); at != std::string::npos; at = bytes.find("\xFF\xDA", at + 2))
        starts.push_back(at);
    const std::size_t index = n < 0 ? starts.size() - std::size_t(-n) : std::size_t(n);
    if (index >= starts.size())
        throw std::runtime_error("scan not found");
    return starts[index];
}

namespace {
// The offset of the last FF D9, which marks the end of the image.
std::size_t endOfImage(const std::string& bytes)
{
    const std::size_t end = bytes.rfind("\xFF\xD9");
    if (end == std::string::npos)
        throw std::runtime_error("no end-of-image marker");
    return end;
}
}  // namespace

// Copies everything from the last scan's marker up to EOI and inserts `times` copies just before
// EOI; with `times` 0 the bytes come back unchanged.
std::string jpegWithLastScanRepeated(const std::string& bytes, int times)
{
    const std::size_t scan = jpegScanStart(bytes, -1), end = endOfImage(bytes);
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += bytes.substr(scan, end - scan);
    return bytes.substr(0, end) + repeated + bytes.substr(end);
}

std::string jpegWithSecondFrameHeader(const std::string& bytes)
{
    // Walks marker segments from just after SOI, each with a big-endian length that counts its own
    // two bytes, so the next marker is 2 + length further on.
    for (std::size_t at = 2; at + 4 <= bytes.size();) {
        const auto marker = std::uint8_t(bytes[at + 1]);
        const std::size_t length = (std::size_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint8_t(bytes[at + 3]);
        // The first SOF0, SOF1 or SOF2 segment is copied whole, marker included, and inserted
        // before EOI, so the file ends with a second frame header.
        if (marker >= 0xC0 && marker <= 0xC2) {
            std::string copy = bytes;
            return copy.insert(endOfImage(bytes), bytes.substr(at, 2 + length));
        }
        at += 2 + length;
    }
    throw std::runtime_error("no frame header");
}

// Writes a patterned PNG with libpng; the iCCP chunk, if any, is added afterwards by rewriting the
// file.
void writePng(const std::string& path, const PngFixture& f)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this must come before any call that can fail;
    // the jump turns into an exception.
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("png write failed");
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), f.bitDepth, f.colorType,
                 f.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (f.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        // A paletteEntries of 0 means a full palette: 2^bitDepth entries, so 16 at 4 bits, and
        // never more than the 256 the array holds.
        const int n = f.paletteEntries ? f.paletteEntries : 1 << f.bitDepth;
        for (int i = 0; i < n; ++i)
            palette[i] = {png_byte(i * 3), png_byte(255 - i), png_byte(i * 7)};
        png_set_PLTE(png, info, palette, n);
        if (n < 1 << f.bitDepth)
            png_set_check_for_invalid_index(png, 0);  // indices past the palette are the point
        // Two alpha values: index 0 fully transparent and index 1 half. By the PNG rule, the other
        // entries stay opaque.
        if (f.partialPaletteAlpha) {
            png_byte alpha[2] = {0, 128};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        } else if (f.transparentColour) {
            // The table runs just far enough to reach transparentIndex, which is the only zero;
            // index 3 gives {255, 255, 255, 0}.
            std::vector<png_byte> alpha(std::size_t(f.transparentIndex) + 1, 255);
            alpha.back() = 0;
            png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
        }
    } else if (f.transparentColour) {
        // 16-bit samples hold the pattern's value, then its complement.
        const auto sample = [&f](int k) {
            // The key uses pixel (1, 0)'s pattern value. At 16 bits it is built the way rows store
            // samples, value then complement, so 0x40 gives 0x40BF.
            const unsigned v = patternSample(1, 0, k);
            return png_uint_16(f.bitDepth == 16 ? v * 256 + 255 - v : v);
        };
        png_color_16 colour {};
        // For grey below 16 bits the key is level 1. libpng reads only the grey or only the RGB
        // fields, according to the colour type.
        colour.gray = f.bitDepth == 16 ? sample(0) : 1;
        colour.red = sample(0), colour.green = sample(1), colour.blue = sample(2);
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (f.dpi > 0) {
        // Dots per inch to pixels per metre, rounded: 72 gives 2834.6, so 2835.
        const auto ppm = png_uint_32(f.dpi / 0.0254 + 0.5);
        png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    // Colour types 0 (grey) and 3 (palette) have 1 channel, 4 (grey and alpha) 2, 2 (RGB) 3, and
    // any other 4.
    const int channels = f.colorType == 0 || f.colorType == 3 ? 1 : f.colorType == 4 ? 2 : f.colorType == 2 ? 3 : 4;
    // With Adam7, libpng asks for every full row in each of its passes and picks that pass's
    // pixels itself, so the whole image is written once per pass.
    const int passes = f.interlace ? png_set_interlace_handling(png) : 1;
    // Bits rounded up to bytes; width 5 at 2 bits with one channel is 10 bits, so 2 bytes.
    const std::size_t rowBytes = (std::size_t(f.width) * channels * f.bitDepth + 7) / 8;
    std::vector<png_byte> row(rowBytes);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < f.height; ++y) {
            // Rows are cleared because depths below 8 OR their bits into place.
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < f.width; ++x)
                for (int k = 0; k < channels; ++k) {
                    const std::uint8_t v = patternSample(x, y, k);
                    const std::size_t sample = std::size_t(x) * channels + k;
                    if (f.bitDepth == 16) {
                        // At 16 bits the high byte is the pattern value and the low byte its
                        // complement.
                        row[sample * 2] = v;
                        row[sample * 2 + 1] = png_byte(255 - v);
                    } else if (f.bitDepth == 8) {
                        row[sample] = v;
                    } else {
                        const std::size_t bit = sample * f.bitDepth;
                        // Samples are packed from the most significant bit. At depth 2, sample 5
                        // starts at bit 10, which is byte 1 with a shift of 8 - 2 - 2 = 4.
                        row[bit / 8] |= png_byte((v & ((1 << f.bitDepth) - 1)) << (8 - f.bitDepth - bit % 8));
                    }
                }
            png_write_row(png, row.data());
        }
    // The file is complete and closed before the iCCP step reads it back.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    // The iCCP chunk is written by hand: libpng refuses to write a profile
    // it judges damaged or of another colour space, which files still hold.
    if (!f.icc.empty()) {
        // zlib compresses into a buffer of compressBound's size, which is then cut to the real
        // length.
        uLongf packedSize = compressBound(uLong(f.icc.size()));
        std::string packed(packedSize, '\0');
        if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, f.icc.data(), uLong(f.icc.size())) != Z_OK)
            throw std::runtime_error("cannot compress the profile");
        packed.resize(packedSize);
        // The iCCP body is the name "test", its zero terminator, compression method 0, then the
        // deflated profile. pngWithChunk places it before the first IDAT.
        tamvero::test::writeFile(path, pngWithChunk(tamvero::test::readFile(path), "iCCP", std::string("test\0\0", 6) + packed));
    }
}

// The value stored for sample k of pixel (x, y) on this page, which writeTiff also uses. Floats
// get v / 255, 24 bits three differing bytes, and 1 bit a checkerboard. Depths below 8 keep v's
// low bits; 8 and above repeat v's byte.
double tiffFixtureSample(const TiffPageFixture& p, int x, int y, int k)
{
    const unsigned v = patternSample(x, y, k);
    if (p.sampleFormat == SAMPLEFORMAT_IEEEFP)
        return v / 255.0;
    // Three different bytes, so that a reader taking them in the wrong order
    // shows wrong colours.
    if (p.bits == 24)
        return double((v << 16) | (((v * 3) & 0xFF) << 8) | ((v * 7) & 0xFF));
    if (p.bits == 1)
        return ((x / 4 + y / 3) % 2) ? 1 : 0;
    if (p.bits < 8)
        return v & ((1u << p.bits) - 1);
    // Widen by repeating the pattern's bits: 8 gives v, 16 gives v * 257.
    std::uint64_t wide = 0;
    // For 12 bits the loop fills two bytes, giving v * 257, and then drops 16 - 12 = 4 bits: 0xAB
    // gives 0xABAB >> 4 = 0xABA.
    for (int filled = 0; filled < p.bits; filled += 8)
        wide = (wide << 8) | v;
    const int extra = (p.bits + 7) / 8 * 8 - p.bits;
    return double(wide >> extra);
}

// Colour map entries are 16-bit. Up to 8 bits, each byte value is scaled by 257 so an 8-bit reader
// gets it back exactly: at i = 3 the entries are 771, 64764 and 3855. Above 8 bits, i itself is
// used.
std::uint16_t tiffFixturePaletteEntry(int bits, std::size_t i, int channel)
{
    if (bits <= 8) {
        switch (channel) {
        case 0: return uint16_t(i * 257);
        case 1: return uint16_t((255 - i % 256) * 257);
        default: return uint16_t(((i * 5) % 256) * 257);
        }
    }
    switch (channel) {
    case 0: return uint16_t(i);
    case 1: return uint16_t(65535 - i);
    default: return uint16_t((i * 5) & 0xFFFF);
    }
}

namespace {
// An IEEE 754 half-precision value of a float in [0, 1], rounded to nearest.
std::uint16_t toHalf(float value)
{
    // Zero, negatives and NaN all give +0.
    if (value <= 0)
        return 0;
    int exponent = 0;
    // value = m * 2^e with m in [0.5, 1) means an unbiased exponent of e - 1, so the field is e -
    // 1 + 15 = e + 14. A normal half needs e - 1 ≥ -14, hence the test against -13.
    const float mantissa = std::frexp(value, &exponent);  // value = mantissa * 2^exponent, mantissa in [0.5, 1)
    if (exponent < -13)                                   // subnormal: value / 2^-24
        return uint16_t(std::lround(std::ldexp(value, 24)));
    const long bits = std::lround(std::ldexp(mantissa, 11));  // 11 significant bits
    // bits lies in [1024, 2048]; subtracting the hidden 1024 leaves the 10-bit fraction, and a
    // round-up to 2048 carries into the exponent. 1.0 gives m 0.5, e 1, so (15 << 10) + 0 =
    // 0x3C00.
    return uint16_t(((exponent + 14) << 10) + (bits - 1024));
}
}  // namespace

namespace {
// Turns every PhotometricInterpretation entry (262) of a classic TIFF into
// a Threshholding entry (263, a SHORT too, which readers ignore): the file
// then says nothing of its photometric interpretation, which libtiff will
// not write.
void renamePhotometricTags(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // 'I' means little-endian; anything else is read big-endian.
    const bool little = bytes[0] == 'I';
    // Reads n bytes at `at` in the file's byte order.
    const auto get = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint32_t(std::uint8_t(bytes[at + std::size_t(little ? i : n - 1 - i)])) << (8 * i);
        return v;
    };
    // In a classic TIFF, the first IFD offset is at byte 4. Each IFD is a 2-byte count, 12-byte
    // entries and a 4-byte next offset, and the chain ends at 0.
    for (std::uint32_t ifd = get(4, 4); ifd != 0 && ifd + 2 <= bytes.size();) {
        const std::uint32_t count = get(ifd, 2);
        for (std::uint32_t e = 0; e < count; ++e) {
            const std::size_t entry = ifd + 2 + std::size_t(e) * 12;
            if (get(entry, 2) == 262)
                bytes[entry + (little ? 0 : 1)] = char(263 & 0xFF);  // 0x0106 -> 0x0107
        }
        ifd = get(ifd + 2 + std::size_t(count) * 12, 4);
    }
    // The whole edited file replaces the old one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
}  // namespace

namespace {
bool subsampledYCbCr(const TiffPageFixture& p)
{
    // True for YCbCr that is not JPEG-compressed and whose factors multiply to more than 1, so at
    // least one factor is above 1.
    return p.photometric == PHOTOMETRIC_YCBCR && p.compression != COMPRESSION_JPEG &&
           p.ycbcrSubsamplingX * p.ycbcrSubsamplingY > 1;
}

// The strips of a subsampled YCbCr page, packed as the format lays them out:
// blocks left to right, block rows top to bottom, each block its Y samples
// row by row then one Cb and one Cr. Blocks that reach past the right or
// bottom edge repeat the edge's samples.
void writeSubsampledYCbCr(TIFF* tif, const TiffPageFixture& p)
{
    // Blocks are bw × bh pixels; rowsPerStrip 0 means one strip for the whole page.
    const int bw = p.ycbcrSubsamplingX, bh = p.ycbcrSubsamplingY;
    const int rowsPerStrip = p.rowsPerStrip ? p.rowsPerStrip : p.height;
    // Only three 8-bit samples in contiguous strips are handled. Strips must hold whole blocks
    // unless a single strip covers every row.
    if (p.samples != 3 || p.bits != 8 || p.tiled || p.separatePlanes || (rowsPerStrip < p.height && rowsPerStrip % bh != 0))
        throw std::runtime_error("subsampled YCbCr fixtures are 8-bit strips in whole blocks");
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // Blocks across, rounded up: width 5 with bw 2 gives 3 blocks, and the last block repeats
    // column 4.
    const int blocksAcross = (p.width + bw - 1) / bw;
    uint32_t strip = 0;
    for (int top = 0; top < p.height; top += rowsPerStrip, ++strip) {
        std::vector<uint8_t> data;
        for (int by = top; by < std::min(p.height, top + rowsPerStrip); by += bh)
            for (int block = 0; block < blocksAcross; ++block) {
                const int bx = block * bw;
                for (int y = by; y < by + bh; ++y)
                    for (int x = bx; x < bx + bw; ++x)
                        data.push_back(patternSample(std::min(x, p.width - 1), std::min(y, p.height - 1), 0));
                // Cb and Cr come from the block's top-left pixel rather than an average, so a 2 ×
                // 2 block is 6 bytes: four Y, one Cb, one Cr.
                data.push_back(patternSample(bx, by, 1));
                data.push_back(patternSample(bx, by, 2));
            }
        // Strips are numbered from 0 in step with `top`; TIFFWriteEncodedStrip still applies the
        // page's compression.
        if (TIFFWriteEncodedStrip(tif, strip, data.data(), tmsize_t(data.size())) < 0)
            throw std::runtime_error("cannot write a YCbCr strip");
    }
}
}  // namespace

// Writes each page as one TIFF directory, in order, through libtiff. The first page alone decides
// the file's byte order ("wb" means big-endian). If any page asks for it, the
// PhotometricInterpretation tags are renamed after closing.
void writeTiff(const std::string& path, const std::vector<TiffPageFixture>& pages)
{
    TIFF* tif = TIFFOpen(path.c_str(), !pages.empty() && pages.front().bigEndian ? "wb" : "w");
    if (!tif)
        throw std::runtime_error("cannot write " + path);
    // libtiff takes multi-byte samples in the machine's order; the 24-bit packing below needs to
    // know which that is.
    const bool little = std::endian::native == std::endian::little;
    for (const auto& p : pages) {
        // The sample count includes the extra alpha sample, if there is one.
        const int samples = p.samples + (p.extraAlpha ? 1 : 0);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
        if (p.reducedResolution)
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, p.orientation);
        if (p.extraAlpha && !p.alphaUndeclared) {
            // extraAlpha 1, 2 and 3 become ExtraSamples values 0, 1 and 2. With alphaUndeclared,
            // the sample is stored but no ExtraSamples tag says what it is.
            uint16_t type = uint16_t(p.extraAlpha - 1);
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &type);
        }
        // Predictor 1 means none, so no tag is written for it.
        if (p.predictor != 1)
            TIFFSetField(tif, TIFFTAG_PREDICTOR, p.predictor);
        if (!p.icc.empty())
            TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(p.icc.size()), p.icc.data());
        if (p.dpiX > 0) {
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, p.dpiX);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, p.dpiY);
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }
        if (p.photometric == PHOTOMETRIC_PALETTE) {
            // 2^bits entries per channel, so 16 at 4 bits.
            std::vector<uint16_t> r(1u << p.bits), g(r.size()), b(r.size());
            for (std::size_t i = 0; i < r.size(); ++i) {
                r[i] = tiffFixturePaletteEntry(p.bits, i, 0);
                g[i] = tiffFixturePaletteEntry(p.bits, i, 1);
                b[i] = tiffFixturePaletteEntry(p.bits, i, 2);
            }
            TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        }
        if (p.compression == COMPRESSION_JPEG)
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 80);
        // For JPEG-compressed YCbCr, libtiff takes RGB and converts it itself. Otherwise the
        // subsampling factors are recorded, and subsampled data is packed by writeSubsampledYCbCr.
        if (p.photometric == PHOTOMETRIC_YCBCR && p.compression == COMPRESSION_JPEG)
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        else if (p.photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, p.ycbcrSubsamplingX, p.ycbcrSubsamplingY);
        if (p.sampleFormat != SAMPLEFORMAT_UINT)
            TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, p.sampleFormat);
        if (p.separatePlanes)
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
        // One stored plane holds every sample (contiguous) or one of them.
        const int planeSamples = p.separatePlanes ? 1 : samples;
        const int planes = p.separatePlanes ? samples : 1;
        // Bits per row rounded up to bytes: 10 pixels of 3 one-bit samples make 30 bits, so 4
        // bytes. With separate planes, each plane has its own rows.
        const std::size_t rowBytes = (std::size_t(p.width) * planeSamples * p.bits + 7) / 8;
        const std::size_t planeBytes = rowBytes * std::size_t(p.height);
        // The buffer starts zeroed because packed depths OR their bits in.
        std::vector<uint8_t> image(planeBytes * std::size_t(planes));
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                for (int k = 0; k < samples; ++k) {
                    const int plane = p.separatePlanes ? k : 0;
                    // The sample's index in its row: x * samples + k when contiguous, and just x
                    // in a separate plane.
                    const std::size_t sample = std::size_t(x) * planeSamples + (p.separatePlanes ? 0 : k);
                    uint8_t* row = image.data() + std::size_t(plane) * planeBytes + std::size_t(y) * rowBytes;
                    const double v = tiffFixtureSample(p, x, y, k);
                    // libtiff takes samples of 16 and more bits in the
                    // machine's byte order (and swaps them for the file).
                    if (p.sampleFormat == SAMPLEFORMAT_IEEEFP && p.bits == 16) {
                        reinterpret_cast<uint16_t*>(row)[sample] = toHalf(float(v));
                    } else if (p.sampleFormat == SAMPLEFORMAT_IEEEFP && p.bits == 64) {
                        reinterpret_cast<double*>(row)[sample] = v;
                    } else if (p.sampleFormat == SAMPLEFORMAT_IEEEFP) {
                        reinterpret_cast<float*>(row)[sample] = float(v);
                    } else if (p.bits == 24) {
                        // The value's three bytes go lowest first on a little-endian machine and
                        // highest first otherwise, matching the machine order libtiff expects.
                        const auto value = std::uint32_t(v);
                        const int shifts[3] = {0, 8, 16};
                        for (int b = 0; b < 3; ++b)
                            row[sample * 3 + std::size_t(b)] = uint8_t(value >> shifts[little ? b : 2 - b]);
                    } else if (p.bits == 8) {
                        row[sample] = uint8_t(v);
                    } else if (p.bits == 16) {
                        reinterpret_cast<uint16_t*>(row)[sample] = uint16_t(v);
                    } else {
                        // Packed, most significant bit first.
                        const auto value = std::uint32_t(v);
                        // Packed from the most significant bit: at 4 bits, sample 3 covers bits
                        // 12..15, so 0xA sets 0x08 and 0x02 in byte 1.
                        for (int b = 0; b < p.bits; ++b) {
                            const std::size_t bit = sample * std::size_t(p.bits) + std::size_t(b);
                            if ((value >> (p.bits - 1 - b)) & 1)
                                row[bit / 8] = uint8_t(row[bit / 8] | (0x80 >> (bit % 8)));
                        }
                    }
                }
        // Subsampled YCbCr strips are built straight from the pattern, not from `image`.
        if (subsampledYCbCr(p)) {
            writeSubsampledYCbCr(tif, p);
        } else if (p.tiled) {
            // 16 × 16 tiles. TIFFTileSize can only be asked after the tile size is set, and edge
            // tiles stay zero past the image.
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
            std::vector<uint8_t> tile(TIFFTileSize(tif));
            // Whole bytes per pixel; for example, 3 samples of 16 bits make 6 bytes.
            const std::size_t pixelBytes = std::size_t(samples) * p.bits / 8;
            for (int ty = 0; ty < p.height; ty += 16)
                for (int tx = 0; tx < p.width; tx += 16) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = 0; y < 16 && ty + y < p.height; ++y)
                        for (int x = 0; x < 16 && tx + x < p.width; ++x)
                            std::memcpy(tile.data() + (std::size_t(y) * 16 + x) * pixelBytes,
                                        image.data() + std::size_t(ty + y) * rowBytes + std::size_t(tx + x) * pixelBytes,
                                        pixelBytes);
                    // Each tile is addressed by its top-left pixel, with depth 0 and sample 0.
                    TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0);
                }
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip ? p.rowsPerStrip : p.height);
            // Planes are written one after another, each row tagged with its plane number.
            for (int plane = 0; plane < planes; ++plane)
                for (int y = 0; y < p.height; ++y)
                    TIFFWriteScanline(tif, image.data() + std::size_t(plane) * planeBytes + std::size_t(y) * rowBytes,
                                      uint32_t(y), uint16_t(plane));
        }
        // Closes this page's directory; the next page's fields go into a new one.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    // The rename runs over the whole file, so asking on one page changes every page's directory.
    bool dropPhotometric = false;
    for (const auto& p : pages)
        dropPhotometric = dropPhotometric || p.withoutPhotometric;
    if (dropPhotometric)
        renamePhotometricTags(path);
}

// Channel values are truncated to a byte; index 20 gives 300 & 0xFF = 44 for red.
std::uint8_t gifFixtureColour(int index, int channel)
{
    switch (channel) {
    case 0: return std::uint8_t(index * 15);
    case 1: return std::uint8_t(255 - index * 3);
    default: return std::uint8_t(index * 7);
    }
}

namespace {
// The frame's indices in data order (pass by pass when interlaced).
std::vector<int> gifFixtureIndices(const GifFixture& f)
{
    // Rows in the order the data holds them. Interlaced, the passes take rows 0, 8, …, then 4, 12,
    // …, then 2, 6, …, then the odd rows, so height 5 gives 0, 4, 2, 1, 3.
    std::vector<int> rows;
    if (f.interlace) {
        const int offsets[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = offsets[pass]; y < f.height; y += steps[pass])
                rows.push_back(y);
    } else {
        for (int y = 0; y < f.height; ++y)
            rows.push_back(y);
    }
    std::vector<int> indices;
    for (int y : rows)
        for (int x = 0; x < f.width; ++x)
            indices.push_back(gifFixtureIndex(f, x, y));
    return indices;
}

// GIF image data: the LZW codes of the indices (least significant bit
// first, growing from minimumCodeSize + 1 bits up to 12, a clear code when
// the table is full) in sub-blocks, with the code size byte in front.
std::string gifImageData(const std::vector<int>& indices, int minimumCodeSize)
{
    // The clear code is 2^minimumCodeSize, the end code the next one, and new entries start after
    // that. Minimum size 2 gives clear 4, end 5, first entry 6 and 3-bit codes.
    const int clear = 1 << minimumCodeSize;
    std::string codes;
    std::uint32_t bits = 0;
    int count = 0, codeSize = minimumCodeSize + 1, next = clear + 2;
    // Puts the code above the bits still waiting and emits every whole byte, least significant
    // first; `count` is the number of bits left waiting.
    const auto put = [&](int code) {
        bits |= std::uint32_t(code) << count;
        for (count += codeSize; count >= 8; count -= 8, bits >>= 8)
            codes += char(bits & 0xFF);
    };
    // Each entry maps (prefix code, next index) to its code, so strings are never stored in full.
    std::map<std::pair<int, int>, int> table;
    put(clear);
    int prefix = -1;
    // Greedy LZW. The prefix grows while (prefix, index) is known; otherwise the prefix is
    // emitted, the pair becomes a new entry and the index starts the next prefix.
    for (int v : indices) {
        if (prefix < 0) {
            prefix = v;
            continue;
        }
        if (auto known = table.find({prefix, v}); known != table.end()) {
            prefix = known->second;
            continue;
        }
        put(prefix);
        // 4096 entries fill the 12-bit space. After that, a clear code is sent and the table
        // starts over, and the pair that did not fit is not added.
        if (next < 4096) {
            table[{prefix, v}] = next++;
            // The decoder makes this entry one code later: it reads the
            // next code with the wider size once the entry is past its range.
            if (next > (1 << codeSize) && codeSize < 12)
                ++codeSize;
        } else {
            put(clear);
            table.clear();
            next = clear + 2;
            codeSize = minimumCodeSize + 1;
        }
        prefix = v;
    }
    // An empty index list gives only the clear and end codes.
    if (prefix >= 0)
        put(prefix);
    put(clear + 1);
    if (count > 0)
        codes += char(bits & 0xFF);
    // The output is the code size byte, then sub-blocks of at most 255 bytes each led by its
    // length, then an empty block. 600 code bytes split as 255, 255 and 90.
    std::string out(1, char(minimumCodeSize));
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        out += char(n);
        out += codes.substr(at, n);
    }
    return out + '\0';
}

// A whole GIF written here (giflib writes no code size above 8).
void writeGifByHand(const std::string& path, const GifFixture& f)
{
    // The smallest table of at least one bit that holds every colour: 5 colours need 3 bits, and
    // the 3 unused entries are black.
    int tableBits = 1;
    while ((1 << tableBits) < f.colours)
        ++tableBits;
    std::string table;
    for (int i = 0; i < (1 << tableBits); ++i)
        for (int k = 0; k < 3; ++k)
            table += char(i < f.colours ? gifFixtureColour(i, k) : 0);
    const bool local = f.table == GifFixture::ColourTable::LocalOnly;
    // 0x80 says a table is present; the low three bits hold its size in bits minus one.
    const auto tableFlags = char(0x80 | (tableBits - 1));
    std::string bytes = "GIF89a";
    put16le(bytes, unsigned(f.screenWidth ? f.screenWidth : f.width));
    put16le(bytes, unsigned(f.screenHeight ? f.screenHeight : f.height));
    // 0x70 sets a colour resolution of 8 bits; the global table flags are added unless only a
    // local table is used.
    bytes += local ? char(0x70) : char(0x70 | tableFlags);
    // The background index, then a pixel aspect ratio of 0.
    bytes += char(f.backgroundIndex), bytes += '\0';
    if (!local)
        bytes += table;
    if (f.transparentIndex >= 0)
        bytes += std::string("\x21\xF9\x04\x01\0\0", 6) + char(f.transparentIndex) + '\0';
    bytes += ',';
    put16le(bytes, unsigned(f.left));
    put16le(bytes, unsigned(f.top));
    put16le(bytes, unsigned(f.width));
    put16le(bytes, unsigned(f.height));
    // The image descriptor's flags carry the local table, when used, and 0x40 for interlace.
    bytes += char((local ? tableFlags : 0) | (f.interlace ? 0x40 : 0));
    if (local)
        bytes += table;
    // The image data goes in, followed by the trailer ';'.
    bytes += gifImageData(gifFixtureIndices(f), f.minimumCodeSize) + ';';
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
}  // namespace

int gifFixtureIndex(const GifFixture& f, int x, int y)
{
    // Diagonal stripes: (x + y) modulo `indices` if set, else modulo `colours`. With 4 colours,
    // (3, 2) gives 1; an `indices` larger than `colours` yields indices past the table.
    return (x + y) % (f.indices ? f.indices : f.colours);
}

void writeGif(const std::string& path, const GifFixture& f)
{
    // A nonzero minimumCodeSize needs the hand-written file; giflib handles the rest.
    if (f.minimumCodeSize) {
        writeGifByHand(path, f);
        return;
    }
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif)
        throw std::runtime_error("cannot write " + path);
    std::vector<GifColorType> colours(std::size_t(f.colours));
    for (int i = 0; i < f.colours; ++i)
        colours[std::size_t(i)] = {gifFixtureColour(i, 0), gifFixtureColour(i, 1), gifFixtureColour(i, 2)};
    // One map serves as either the global or the local table.
    ColorMapObject* map = GifMakeMapObject(f.colours, colours.data());
    const bool local = f.table == GifFixture::ColourTable::LocalOnly;
    // Marks the file as GIF89a, the version that carries the graphic control extension.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, f.screenWidth ? f.screenWidth : f.width, f.screenHeight ? f.screenHeight : f.height, 8, 0,
                      local ? nullptr : map);
    if (f.transparentIndex >= 0) {
        // Flags 1 (transparency), a two-byte zero delay, then the transparent index.
        GifByteType gce[4] = {1, 0, 0, GifByteType(f.transparentIndex)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local ? map : nullptr);
    std::vector<GifPixelType> line(std::size_t(f.width));
    auto emit = [&](int y) {
        for (int x = 0; x < f.width; ++x)
            line[std::size_t(x)] = GifPixelType(gifFixtureIndex(f, x, y));
        EGifPutLine(gif, line.data(), f.width);
    };
    // giflib takes lines in data order, so interlaced rows go pass by pass, the same order
    // gifFixtureIndices uses.
    if (f.interlace) {
        const int offsets[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = offsets[pass]; y < f.height; y += steps[pass])
                emit(y);
    } else {
        for (int y = 0; y < f.height; ++y)
            emit(y);
    }
    EGifCloseFile(gif, &error);
    // The table's size is read before the map is freed, for the removal below.
    const int tableBytes = 3 * map->ColorCount;
    GifFreeMapObject(map);
    if (f.table == GifFixture::ColourTable::None) {
        // Clear the global table flag and drop the table after the 13-byte
        // header and screen descriptor; the size field stays.
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        // Byte 10 is the screen descriptor's flags. Clearing the top bit says there is no global
        // table, and the table follows at byte 13, after the 6-byte signature and the 7-byte
        // descriptor.
        bytes[10] = char(bytes[10] & 0x7F);
        bytes.erase(13, std::size_t(tableBytes));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
}

namespace {
// Where a PNG chunk of this type starts (its length field), npos if none.
std::size_t findPngChunk(const std::string& png, const std::string& type)
{
    // Starts after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, the data
    // and a 4-byte CRC, so the next one is 12 + length further on.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        if (png.compare(at + 4, 4, type) == 0)
            return at;
        at += 12 + ((std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3]);
    }
    return std::string::npos;
}

void put32be(std::string& s, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((v >> shift) & 0xFF);
}
}  // namespace

// Builds a chunk from its big-endian length, type, data and a CRC over type and data, the part PNG
// checks, then inserts it before the first IDAT. With no IDAT the position is npos, and insert
// throws std::out_of_range.
std::string pngWithChunk(std::string png, const std::string& type, const std::string& data)
{
    std::string chunk;
    put32be(chunk, std::uint32_t(data.size()));
    chunk += type + data;
    const auto* body = reinterpret_cast<const Bytef*>(chunk.data() + 4);
    put32be(chunk, std::uint32_t(crc32(0, body, uInt(chunk.size() - 4))));
    return png.insert(findPngChunk(png, "IDAT"), chunk);
}

std::string pngWithWrongChecksum(std::string png, const std::string& type)
{
    const std::size_t at = findPngChunk(png, type);
    if (at == std::string::npos)
        throw std::runtime_error("no " + type + " chunk");
    const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
    const std::size_t length = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
    // The CRC starts 8 + length bytes into the chunk; XOR with 0x5A changes its first byte and
    // leaves the rest of the file alone.
    png[at + 8 + length] = char(png[at + 8 + length] ^ 0x5A);
    return png;
}

namespace {
// The BMP fixtures' alpha: a ramp from left to right.
unsigned bmpAlphaRamp(int x) { return unsigned(x * 8) & 0xFFu; }
}  // namespace

void writeBmp(const std::string& path, const BmpFixture& f)
{
    // Compression 6 (alpha bitfields) always carries alpha; otherwise only `alpha` asks for it.
    const bool withAlpha = f.alpha || f.compression == 6;
    std::string pixels;
    const int w = f.width, h = f.height;
    // Indexed depths have 2^bits indices; `colours`, when set, chooses a shorter or longer
    // palette.
    const int indices = f.bits <= 8 ? 1 << f.bits : 0;
    const int paletteEntries = f.colours ? f.colours : indices;
    // Index (x + 2y) modulo the index count, the same as bmpFixtureColour; above 8 bits it is
    // unused.
    auto index = [&](int x, int y) { return (x + 2 * y) % (indices ? indices : 1); };
    // Rows are stored bottom up unless topDown, so `row` walks the file's order and `y` the
    // image's.
    if (f.compression == 1) {
        // RLE8: an absolute run of the first 5 pixels, then runs of one.
        for (int row = 0; row < h; ++row) {
            const int y = f.topDown ? row : h - 1 - row;
            // Escape 0 with count 5 opens an absolute run of five indices, which a pad byte rounds
            // to a whole word. Runs of one cover the rest, 0 0 ends each row and 0 1 ends the
            // bitmap.
            pixels += '\0', pixels += char(5);
            for (int x = 0; x < 5; ++x)
                pixels += char(index(x, y));
            pixels += '\0';  // pad the odd absolute run to a word
            for (int x = 5; x < w; ++x) {
                pixels += char(1);
                pixels += char(index(x, y));
            }
            pixels += '\0', pixels += '\0';
        }
        pixels += '\0', pixels += '\1';
    } else if (f.compression == 2) {
        // RLE4: runs of two pixels (one of one at an odd row end).
        for (int row = 0; row < h; ++row) {
            const int y = f.topDown ? row : h - 1 - row;
            for (int x = 0; x < w; x += 2) {
                const bool pair = x + 1 < w;
                // Each run byte counts pixels and the next holds two alternating nibbles. Width 5
                // gives runs of 2, 2 and 1, and the last one's low nibble is 0.
                pixels += char(pair ? 2 : 1);
                pixels += char((index(x, y) << 4) | (pair ? index(x + 1, y) : 0));
            }
            pixels += '\0', pixels += '\0';
        }
        pixels += '\0', pixels += '\1';
    } else {
        // Row bits rounded up to a multiple of 32: width 5 at 24 bits is 120 bits, so 16 bytes.
        const int stride = (w * f.bits + 31) / 32 * 4;
        for (int row = 0; row < h; ++row) {
            const int y = f.topDown ? row : h - 1 - row;
            std::string line(std::size_t(stride), '\0');
            for (int x = 0; x < w; ++x) {
                if (f.bits <= 8) {
                    const std::size_t bit = std::size_t(x) * f.bits;
                    // Indices are packed from the most significant bit, as in PNG.
                    line[bit / 8] = char(line[bit / 8] | (index(x, y) << (8 - f.bits - bit % 8)));
                } else if (f.bits == 24) {
                    // 24-bit pixels are stored blue, green, red.
                    line[std::size_t(x) * 3] = char(patternSample(x, y, 2));
                    line[std::size_t(x) * 3 + 1] = char(patternSample(x, y, 1));
                    line[std::size_t(x) * 3 + 2] = char(patternSample(x, y, 0));
                } else if (f.bits == 32) {
                    line[std::size_t(x) * 4] = char(patternSample(x, y, 2));
                    line[std::size_t(x) * 4 + 1] = char(patternSample(x, y, 1));
                    line[std::size_t(x) * 4 + 2] = char(patternSample(x, y, 0));
                    line[std::size_t(x) * 4 + 3] = char(withAlpha ? bmpAlphaRamp(x) : 0);
                } else if (f.compression == 6) {  // 16: 4-4-4-4, alpha on top
                    // 4-4-4-4 with alpha in the top nibble, little-endian. Red 0xF0, green 0x80,
                    // blue 0x10 at x = 2 (alpha 16) give 0x1F81.
                    const unsigned r = patternSample(x, y, 0) >> 4, g = patternSample(x, y, 1) >> 4,
                                   b = patternSample(x, y, 2) >> 4, a = bmpAlphaRamp(x) >> 4;
                    const unsigned v = (a << 12) | (r << 8) | (g << 4) | b;
                    line[std::size_t(x) * 2] = char(v & 0xFF);
                    line[std::size_t(x) * 2 + 1] = char(v >> 8);
                } else {  // 16: 5-6-5 with bitfields, else 5-5-5
                    const unsigned r = patternSample(x, y, 0) >> 3, g = patternSample(x, y, 1) >> 3,
                                   b = patternSample(x, y, 2) >> 3;
                    // Bitfields (3) mean 5-6-5, with green's five bits shifted up to fill six;
                    // otherwise 5-5-5 with the top bit clear.
                    const unsigned v = f.compression == 3 ? (r << 11) | ((g << 1) << 5) | b : (r << 10) | (g << 5) | b;
                    line[std::size_t(x) * 2] = char(v & 0xFF);
                    line[std::size_t(x) * 2 + 1] = char(v >> 8);
                }
            }
            pixels += line;
        }
    }
    std::string header;
    // A 40-byte header is followed by three masks (BITFIELDS) or four
    // (ALPHABITFIELDS); larger ones hold four.
    const int masksAfter = f.headerSize != 40 ? 0 : f.compression == 3 ? 3 : f.compression == 6 ? 4 : 0;
    // Sizes from 16 to 64, other than 40, are treated as OS/2 2.x headers.
    const bool os2v2 = f.headerSize >= 16 && f.headerSize <= 64 && f.headerSize != 40;
    // A 12-byte core header takes 3-byte palette entries; every other header takes 4.
    const std::uint32_t paletteBytes = std::uint32_t(paletteEntries * (f.headerSize == 12 ? 3 : 4));
    // Where pixels start: 14-byte file header, info header, masks, palette. A 40-byte header with
    // 256 colours gives 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = 14 + std::uint32_t(f.headerSize) + std::uint32_t(masksAfter * 4) + paletteBytes;
    header += "BM";
    // File size, reserved zero, then the pixel offset; an embedded profile updates the size later.
    put32le(header, offset + std::uint32_t(pixels.size()));
    put32le(header, 0);
    put32le(header, offset);
    put32le(header, std::uint32_t(f.headerSize));
    // The 12-byte core header holds 16-bit width, height, planes and bits.
    if (f.headerSize == 12) {
        put16le(header, unsigned(w));
        put16le(header, unsigned(h));
        put16le(header, 1);
        put16le(header, unsigned(f.bits));
    } else {
        std::string info;
        put32le(info, std::uint32_t(w));
        // A top-down image stores a negative height, as two's complement.
        put32le(info, std::uint32_t(f.topDown ? -h : h));
        put16le(info, 1);
        put16le(info, unsigned(f.bits));
        put32le(info, std::uint32_t(f.compression));
        put32le(info, std::uint32_t(pixels.size()));
        put32le(info, std::uint32_t(f.pixelsPerMetre));
        put32le(info, std::uint32_t(f.pixelsPerMetre));
        put32le(info, std::uint32_t(f.colours));
        put32le(info, 0);
        // OS/2 2.x: the same fields, cut after the header's size.
        if (os2v2)
            info.resize(std::size_t(f.headerSize) - 4);
        header += info;
    }
    // Windows headers of 40 bytes and more. Larger ones hold the four masks right after the first
    // 40 bytes and are zero-padded to their declared size. A 40-byte header gets its masks after
    // it, when masksAfter asks for them.
    if (f.headerSize >= 40 && !os2v2) {
        std::uint32_t masks[4] = {0, 0, 0, 0};
        if (f.bits == 16 && f.compression == 6)
            masks[0] = 0x0F00, masks[1] = 0x00F0, masks[2] = 0x000F, masks[3] = 0xF000;
        else if (f.bits == 16)
            masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F;
        else
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = withAlpha ? 0xFF000000u : 0;
        if (f.headerSize > 40)
            for (int i = 0; i < 4; ++i)
                put32le(header, masks[i]);
        while (header.size() < 14u + std::uint32_t(f.headerSize))
            header += '\0';
        for (int i = 0; i < masksAfter; ++i)
            put32le(header, masks[i]);
    }
    // Entries are stored blue, green, red, plus a reserved byte unless the header is the 12-byte
    // core one. Read back as RGB they are (i*9, 255-i, i*5), which bmpFixtureColour returns.
    for (int i = 0; i < paletteEntries; ++i) {
        header += char(i * 5);       // blue
        header += char(255 - i);     // green
        header += char(i * 9);       // red
        if (f.headerSize != 12)
            header += '\0';
    }
    std::string profile(f.icc.begin(), f.icc.end());
    // Only a V5-sized header has room for a profile, which goes after the pixels. Its offset is
    // counted from the start of the info header, byte 14, and the file size grows by its length.
    if (!profile.empty() && f.headerSize >= 124) {
        auto set32le = [&header](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                header[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
        };
        const std::uint32_t profileAt = offset + std::uint32_t(pixels.size());
        set32le(2, profileAt + std::uint32_t(profile.size()));  // file size
        set32le(14 + 56, 0x4D424544);                           // bV5CSType 'MBED'
        set32le(14 + 112, profileAt - 14);                      // bV5ProfileData, from the info header
        set32le(14 + 116, std::uint32_t(profile.size()));       // bV5ProfileSize
    }
    std::ofstream(path, std::ios::binary) << header << pixels << profile;
}

// The RGBA value a reader should decode at (x, y), following how writeBmp stored it. Indices past
// a short palette give opaque black.
std::array<std::uint8_t, 4> bmpFixtureColour(const BmpFixture& f, int x, int y)
{
    if (f.bits <= 8) {
        const int i = (x + 2 * y) % (1 << f.bits);
        if (f.colours && i >= f.colours)
            return {0, 0, 0, 255};  // past the palette: black
        return {std::uint8_t(i * 9), std::uint8_t(255 - i), std::uint8_t(i * 5), 255};
    }
    std::array<std::uint8_t, 4> colour = {patternSample(x, y, 0), patternSample(x, y, 1), patternSample(x, y, 2), 255};
    // Scales a narrow channel to 8 bits with rounding: 5-bit 17 gives (4335 + 15) / 31 = 140, and
    // 4-bit 8 gives 136.
    const auto widen = [](unsigned v, unsigned max) { return std::uint8_t((v * 255 + max / 2) / max); };
    if (f.bits == 16 && f.compression == 6) {
        // Four bits a channel, alpha too.
        return {widen(colour[0] >> 4u, 15), widen(colour[1] >> 4u, 15), widen(colour[2] >> 4u, 15),
                widen(bmpAlphaRamp(x) >> 4u, 15)};
    }
    if (f.bits == 16) {
        // Five bits a channel; green gets six (its fifth bit doubled) with bitfields.
        const bool sixBitGreen = f.compression == 3;
        // Green's six bits are its five pattern bits shifted up, the way writeBmp stores them with
        // bitfields.
        colour = {widen(colour[0] >> 3u, 31), sixBitGreen ? widen((colour[1] >> 3u) << 1u, 63) : widen(colour[1] >> 3u, 31),
                  widen(colour[2] >> 3u, 31), 255};
    }
    // Only 32-bit pixels get the ramp as alpha; every other depth above 8 stays opaque.
    if (f.bits == 32 && (f.alpha || f.compression == 6))
        colour[3] = std::uint8_t(bmpAlphaRamp(x));
    return colour;
}

int jp2FixtureSample(const Jp2Fixture& f, int x, int y, int k)
{
    // At 8 bits or fewer, v keeps its top bits: 4 bits of 0xAB give 0xA. Above 8 bits, v's top
    // bits fill the gap: 12 bits give 0xABA, and 16 give 0xABAB.
    const int v = patternSample(x, y, k);
    if (f.precision <= 8)
        return v >> (8 - f.precision);
    return (v << (f.precision - 8)) | (v >> (16 - f.precision));
}

// Takes ownership of `image`, destroying it whether or not encoding succeeds. The output is a bare
// codestream when codestreamOnly is set, else a boxed JP2 file.
void writeLosslessJpeg2000(const std::string& path, opj_image_t* image, bool codestreamOnly)
{
    opj_codec_t* codec = opj_create_compress(codestreamOnly ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;  // without loss
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = 3;  // small fixtures: 2^(n-1) must not exceed the size
    opj_setup_encoder(codec, &parameters, image);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    // Each stage runs only after the previous one succeeded. Stream, codec and image are freed
    // before any throw.
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

void writeJp2(const std::string& path, const Jp2Fixture& f)
{
    // An alpha component comes last, after the colour components.
    const int components = f.components + (f.alpha ? 1 : 0);
    std::vector<opj_image_cmptparm_t> parms(static_cast<std::size_t>(components));
    for (auto& p : parms) {
        // Zeroing leaves the components unsigned, with offset 0.
        std::memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(f.width);
        p.h = OPJ_UINT32(f.height);
        p.prec = OPJ_UINT32(f.precision);
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(components), parms.data(),
                                          f.components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    // The image area spans the full width and height from the origin.
    image->x1 = OPJ_UINT32(f.width);
    image->y1 = OPJ_UINT32(f.height);
    if (f.alpha)
        image->comps[f.components].alpha = 1;
    // Samples are stored row by row: index i is pixel (i % width, i / width).
    for (int k = 0; k < components; ++k)
        for (int i = 0; i < f.width * f.height; ++i)
            image->comps[k].data[i] = jp2FixtureSample(f, i % f.width, i / f.width, k);
    writeLosslessJpeg2000(path, image, f.codestreamOnly);
}

}  // namespace pdfengine::test

namespace pdfengine::test {

namespace {

// The low `bytes` bytes of value, most significant first; (0x0102, 2) gives 01 02, and higher bits
// are dropped.
std::string bigEndian(std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
    return out;
}

std::string boxBytes(const OpjBox& box)
{
    // The 32-bit length counts the 8-byte header, so an empty box is 8 bytes.
    return bigEndian(8 + box.content.size(), 4) + box.type + box.content;
}

// The boxes of a run of bytes (each with its 32-bit length).
std::vector<OpjBox> splitBoxes(const std::string& bytes)
{
    // Reads one level only; a superbox's content comes back as one string to split again.
    std::vector<OpjBox> boxes;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        std::size_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = length << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
        // A length of 0 means the box runs to the end. A length of 1, the form of a 64-bit length,
        // is under 8 and throws like any box that runs past the bytes.
        if (length == 0)
            length = bytes.size() - at;
        if (length < 8 || at + length > bytes.size())
            throw std::runtime_error("opj_compress wrote a box past its file");
        boxes.push_back({bytes.substr(at + 4, 4), bytes.substr(at + 8, length - 8)});
        at += length;
    }
    return boxes;
}

}  // namespace

OpjBox colourBoxEnumerated(std::uint32_t space)
{
    // Method 1 (enumerated), precedence 0, approximation 0, then the 4-byte colour space code.
    return {"colr", std::string("\x01\x00\x00", 3) + bigEndian(space, 4)};
}

OpjBox colourBoxWithProfile(const std::string& profile)
{
    // Method 2, then the profile bytes as given.
    return {"colr", std::string("\x02\x00\x00", 3) + profile};
}

OpjBox channelDefinitionBox(const std::vector<std::array<int, 3>>& channels)
{
    // A 2-byte count, then each channel's index, type and association, 2 bytes each; two channels
    // make 14 bytes.
    std::string content = bigEndian(channels.size(), 2);
    for (const auto& c : channels)
        content += bigEndian(std::uint64_t(c[0]), 2) + bigEndian(std::uint64_t(c[1]), 2) + bigEndian(std::uint64_t(c[2]), 2);
    return {"cdef", content};
}

void replaceBox(std::vector<OpjBox>& boxes, const OpjBox& box)
{
    // Only the first box of the same type is replaced, keeping its place; without one the box goes
    // at the end.
    for (OpjBox& b : boxes)
        if (b.type == box.type) {
            b = box;
            return;
        }
    boxes.push_back(box);
}

// Runs the opj_compress tool on a raw planar file, described by its -F layout, then reads the
// result back. For a JP2 file, changeHeader can edit the jp2h boxes before the file is rebuilt and
// written to `path`.
void writeWithOpjCompress(const std::string& path, const OpjFixture& f)
{
    // Raw planar samples (big-endian above 8 bits), as opj_compress's -F reads them.
    const std::uint64_t top = (std::uint64_t(1) << f.bits) - 1;
    // span defaults to the full range, so values wrap within it.
    const std::uint64_t span = f.span > 0 ? std::uint64_t(f.span) : top + 1;
    std::string raw;
    // width, height, components, bits, 'u' for unsigned, then '@' and each component's sampling.
    std::string layout = std::to_string(f.width) + "," + std::to_string(f.height) + "," + std::to_string(f.components) + "," +
                         std::to_string(f.bits) + ",u@";
    for (int k = 0; k < f.components; ++k) {
        const std::array<int, 2> s = k < int(f.sampling.size()) ? f.sampling[std::size_t(k)] : std::array<int, 2> {1, 1};
        layout += (k ? ":" : "") + std::to_string(s[0]) + "x" + std::to_string(s[1]);
        // A subsampled plane is rounded up: width 5 at 2x gives 3 columns.
        const int w = (f.width + s[0] - 1) / s[0], h = (f.height + s[1] - 1) / s[1];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint64_t step = f.bits > 8 ? 257 : 1;
                // At 8 bits with low 0, (1, 2) in component 0 gives 7 + 26 = 33. At 12 bits it
                // gives 33 * 257 = 8481, and 8481 % 4096 = 289.
                const std::uint64_t v = std::uint64_t(f.low) + (std::uint64_t(x * 7 + y * 13 + k * 61) * step) % span;
                // Values that low pushes past top are clamped to it; above 8 bits each sample
                // takes two big-endian bytes.
                raw += bigEndian(std::min(v, top), f.bits > 8 ? 2 : 1);
            }
    }
    const std::string rawPath = path + ".raw";
    const std::string outPath = path + (f.codestream ? ".j2k" : ".jp2");
    tamvero::test::writeFile(rawPath, raw);
    int status = -1;
    const std::string said = runProgram({"opj_compress", "-i", rawPath, "-o", outPath, "-F", layout}, &status);
    std::string bytes = tamvero::test::readFile(outPath);
    // The temporary files are removed before the status is checked, so a failure leaves neither
    // behind.
    std::remove(rawPath.c_str());
    std::remove(outPath.c_str());
    if (status != 0 || bytes.empty())
        throw std::runtime_error("opj_compress does not make the fixture: " + said);
    if (f.changeHeader && !f.codestream) {
        // Splits the file's top-level boxes and, inside each jp2h superbox, its child boxes. After
        // the callback's edits, the children and then the whole file are written back, so every
        // length is recomputed and a box given a length of 0 gets its real one.
        std::vector<OpjBox> boxes = splitBoxes(bytes);
        for (OpjBox& box : boxes)
            if (box.type == "jp2h") {
                std::vector<OpjBox> header = splitBoxes(box.content);
                f.changeHeader(header);
                box.content.clear();
                for (const OpjBox& b : header)
                    box.content += boxBytes(b);
            }
        bytes.clear();
        for (const OpjBox& box : boxes)
            bytes += boxBytes(box);
    }
    tamvero::test::writeFile(path, bytes);
}

}  // namespace pdfengine::test
