/*
 * Builds inputs that are small as stored but decode to very large data. repeatedZlib assembles
 * zlib data by repeating one block compressed once, joining the checksums with adler32_combine
 * instead of compressing everything. costlyPartPdf uses it for a content stream shared by every
 * page, and uniformPng for the IDAT data of a one-colour image. emptyJpeg2000 writes a JPEG 2000
 * codestream marker by marker, and emptyJp2 wraps that codestream in JP2 boxes. rawDeflate and
 * appendBigEndian serve all of them.
 */
#include "support/costlypdf.h"

#include "support/annotatedpdf.h"

#include <algorithm>
#include <stdexcept>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <zlib.h>

namespace tamvero::test {

namespace {

// Raw deflate data of `data`, ending with `flush` (Z_FULL_FLUSH: byte
// aligned, the next block refers to nothing before it; Z_FINISH: the last
// block).
std::string rawDeflate(const std::string& data, int flush)
{
    z_stream z{};
    // Window bits of -15 give raw deflate with no zlib header or checksum, so the caller can join
    // pieces and add these itself.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib");
    // The extra 64 bytes leave room for the flush marker beyond deflateBound's estimate.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    // A full flush answers Z_OK with input left pending in nothing; only Z_FINISH ends the stream
    // with Z_STREAM_END.
    if (rc != (flush == Z_FINISH ? Z_STREAM_END : Z_OK))
        throw std::runtime_error("zlib");
    return out;
}

void appendBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

}  // namespace

std::string repeatedZlib(const std::string& pattern, std::uint64_t copies, const std::string& prefix)
{
    // Fills a block to about 64 KiB: a 19-byte pattern gives 65536 / 19 = 3449 copies, or 65531
    // bytes; a pattern over 64 KiB gives one copy.
    const std::uint64_t perBlock = std::max<std::uint64_t>(1, 65536 / pattern.size());
    std::string block;
    for (std::uint64_t i = 0; i < perBlock; ++i)
        block += pattern;
    // The full flush keeps the block from referring to bytes before it, so its compressed bytes
    // stay valid wherever they are repeated.
    const std::string blockData = rawDeflate(block, Z_FULL_FLUSH);
    const auto adlerOf = [](const std::string& data) {
        return adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    };
    const uLong blockAdler = adlerOf(block);
    std::string tail;
    // The copies that do not fill a whole block, compressed once at the end.
    for (std::uint64_t i = 0; i < copies % perBlock; ++i)
        tail += pattern;
    // The zlib layout is two header bytes, the raw deflate blocks, then the Adler-32 of all
    // decoded bytes, big-endian.
    std::string out = "\x78\xda";
    // With an empty prefix adler32 returns its starting value, 1, which is the checksum of no
    // data.
    uLong adler = adlerOf(prefix);
    if (!prefix.empty())
        out += rawDeflate(prefix, Z_FULL_FLUSH);
    for (std::uint64_t i = 0; i < copies / perBlock; ++i) {
        out += blockData;
        // Folds each block's checksum into the running one, given the block's decoded length,
        // without reading the data again.
        adler = adler32_combine(adler, blockAdler, static_cast<z_off_t>(block.size()));
    }
    // Runs even when the tail is empty, because the stream needs a final block.
    out += rawDeflate(tail, Z_FINISH);
    adler = adler32_combine(adler, adlerOf(tail), static_cast<z_off_t>(tail.size()));
    appendBigEndian(out, static_cast<std::uint32_t>(adler));
    return out;
}

std::string costlyPartPdf(int pages, std::uint64_t partBytes)
{
    QPDF q;
    q.emptyPDF();
    const std::string opening = "q 0 0 1 rg\n";
    const std::string squares = "72 72 200 100 re f\n";
    // With the default size, (1073741824 - 11) / 19 = 56512727 squares, which decodes to exactly
    // 2^30 bytes together with the 11-byte opening.
    const std::string inner = repeatedZlib(squares, (partBytes - opening.size()) / squares.size(), opening);
    QPDFObjectHandle shared = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
    // inner is already zlib data and is compressed once more, so the two filters undo both layers
    // in turn.
    shared.replaceStreamData(deflated(inner), QPDFObjectHandle::parse("[/FlateDecode /FlateDecode]"),
                             QPDFObjectHandle::newNull());
    // One font object serves every page.
    QPDFObjectHandle font =
        q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    QPDFPageDocumentHelper document(q);
    for (int i = 1; i <= pages; ++i) {
        QPDFObjectHandle own = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
        own.replaceStreamData(deflated("BT /F1 18 Tf 72 760 Td (Page " + std::to_string(i) + ") Tj ET\n"),
                              QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        resources.getKey("/Font").replaceKey("/F1", font);
        page.replaceKey("/Resources", resources);
        // Every page's array names the same shared stream first, then the page's own text.
        page.replaceKey("/Contents", QPDFObjectHandle::newArray({shared, own}));
        // Passing false appends each page after those already added, so page i carries the text
        // "Page i".
        document.addPage(QPDFPageObjectHelper(page), false);
    }
    return writtenPdfAsStored(q);
}

std::string uniformPng(std::uint32_t width, std::uint32_t height)
{
    // A PNG chunk is its data's length, its type and data, then a CRC-32 over type and data only.
    const auto chunk = [](std::string& out, const char* type, const std::string& data) {
        appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
        const std::string typed = type + data;
        out += typed;
        appendBigEndian(out, static_cast<std::uint32_t>(
                                 crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    };
    std::string header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter method, no interlace
    // One row is a filter byte plus four bytes a pixel: a width of 2 gives 9 bytes.
    std::string row(1 + std::size_t(width) * 4, '\0');  // filter byte 0 (none), then the pixels
    for (std::size_t x = 0; x < width; ++x) {
        row[1 + 4 * x] = '\x30';
        row[2 + 4 * x] = '\x60';
        row[3 + 4 * x] = '\x90';
        row[4 + 4 * x] = '\x80';  // half transparent: the alpha goes to a soft mask
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    // Each row is one copy, so every block holds as many whole rows as fit in 64 KiB, at least
    // one.
    chunk(png, "IDAT", repeatedZlib(row, height));
    chunk(png, "IEND", {});
    return png;
}

std::string emptyJpeg2000(std::uint32_t width, std::uint32_t height, int components)
{
    constexpr int levels = 5;  // of the wavelet transform: six resolutions
    const auto u16 = [](std::string& out, std::uint32_t value) {
        out += static_cast<char>((value >> 8) & 0xff);
        out += static_cast<char>(value & 0xff);
    };
    // A marker segment: its code, its length (itself included), its body.
    const auto segment = [&u16](std::string& out, std::uint32_t marker, const std::string& body) {
        u16(out, marker);
        // For example, the 8-byte SOT body gives a length of 10.
        u16(out, static_cast<std::uint32_t>(body.size() + 2));
        out += body;
    };
    std::string siz;
    u16(siz, 0);  // capabilities: none beyond the first part of the standard
    // The eight 32-bit values place the one tile over the whole image.
    for (const std::uint32_t value : {width, height, 0u, 0u, width, height, 0u, 0u})
        appendBigEndian(siz, value);  // grid, its offset, the one tile, its offset
    u16(siz, static_cast<std::uint32_t>(components));
    for (int k = 0; k < components; ++k)
        siz += std::string("\x07\x01\x01", 3);  // 8 bits unsigned, not subsampled
    // Layer-resolution-component-position order, one layer, no colour
    // transform; 64 x 64 code-blocks, the reversible 5/3 wavelet.
    const std::string cod = std::string("\x00\x00\x00\x01\x00", 5) + static_cast<char>(levels) +
                            std::string("\x04\x04\x00\x01", 4);
    // No quantisation (two guard bits): the exponent of each sub-band.
    std::string qcd = "\x40";
    // Each exponent sits in a byte's top five bits, hence the shift: one byte for the lowest band,
    // then three a level.
    qcd += static_cast<char>(8 << 3);
    for (int level = 0; level < levels; ++level)
        qcd += std::string({static_cast<char>(9 << 3), static_cast<char>(9 << 3), static_cast<char>(10 << 3)});
    // One precinct a resolution: each packet empty, one zero byte.
    const std::string packets(static_cast<std::size_t>((levels + 1) * components), '\0');
    std::string out = "\xff\x4f";  // SOC
    segment(out, 0xff51, siz);
    segment(out, 0xff52, cod);
    segment(out, 0xff5c, qcd);
    std::string sot;
    u16(sot, 0);                                                         // tile 0
    // The tile part is the SOT segment (2 marker + 2 length + 8 body = 12 bytes), the 2-byte SOD
    // marker and the packets.
    appendBigEndian(sot, static_cast<std::uint32_t>(12 + 2 + packets.size()));  // its one part's length
    sot += std::string("\x00\x01", 2);                                   // part 0 of 1
    segment(out, 0xff90, sot);
    out += "\xff\x93" + packets + "\xff\xd9";  // SOD, the data, EOC
    return out;
}

std::string emptyJp2(std::uint32_t width, std::uint32_t height, int components)
{
    const auto box = [](const std::string& type, const std::string& content) {
        std::string out;
        // A box's length counts its own 8-byte length and type.
        appendBigEndian(out, static_cast<std::uint32_t>(8 + content.size()));
        return out + type + content;
    };
    std::string ihdr;
    // The JP2 image header stores height before width, the reverse of the codestream's grid.
    appendBigEndian(ihdr, height);
    appendBigEndian(ihdr, width);
    // A two-byte component count, then the depth byte as siz writes it, followed by the header's
    // remaining single-byte fields.
    ihdr += std::string({'\0', static_cast<char>(components), '\x07', '\x07', '\0', '\0'});
    std::string colr("\x01\x00\x00", 3);  // an enumerated colour space
    // Any count other than three is named grey.
    appendBigEndian(colr, components == 3 ? 16 : 17);  // sRGB or grey
    return box("jP  ", "\r\n\x87\n") + box("ftyp", std::string("jp2 \0\0\0\0jp2 ", 12)) +
           box("jp2h", box("ihdr", ihdr) + box("colr", colr)) + box("jp2c", emptyJpeg2000(width, height, components));
}

}  // namespace tamvero::test
