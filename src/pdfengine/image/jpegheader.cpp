/*
 * Reads a JPEG stream's markers from SOI up to its first start-of-scan, searching for them as
 * libjpeg does, and fills a JpegHeader with the frame's size, precision and components, the JFIF
 * density, the Exif orientation and resolution, the Adobe transform flag and the ICC profile
 * joined from its chunks. Each segment it keeps is recorded as a byte range, and contiguous ranges
 * merge, so a header with skipped bytes ends up as more than one range. dpiX and dpiY take the
 * JFIF density where it has a unit and fall back on the Exif resolution.
 */
#include "pdfengine/image/jpegheader.h"

#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/sourcefile.h"

#include <cstring>
#include <map>

namespace pdfengine::image {

namespace {

// The TIFF structure inside an Exif block: only IFD0's orientation and
// resolution are read.
void readExif(const std::vector<std::uint8_t>& block, JpegHeader& header)
{
    // 14 bytes are the 6-byte Exif id plus the 8-byte TIFF header; t points at that TIFF header,
    // and every offset inside it counts from t.
    if (block.size() < 14 || std::memcmp(block.data(), "Exif\0\0", 6) != 0)
        return;
    const std::uint8_t* t = block.data() + 6;
    const std::size_t n = block.size() - 6;
    bool little;
    if (t[0] == 'I' && t[1] == 'I')
        little = true;
    else if (t[0] == 'M' && t[1] == 'M')
        little = false;
    else
        return;
    // Reads past the block give 0 instead of failing, so a truncated entry reads as tag, type or
    // value 0 and none of the checks below accepts it.
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        if (at + 2 > n)
            return 0;
        return little ? (t[at] | (t[at + 1] << 8)) : ((t[at] << 8) | t[at + 1]);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        if (at + 4 > n)
            return 0;
        return little ? (u16(at) | (u16(at + 2) << 16)) : ((u16(at) << 16) | u16(at + 2));
    };
    auto rational = [&](std::size_t at) -> double {
        const std::uint32_t num = u32(at);
        const std::uint32_t den = u32(at + 4);
        return den ? double(num) / double(den) : 0.0;
    };
    // IFD0's offset sits at TIFF offset 4; one below 8 would point back into the TIFF header
    // itself.
    const std::uint32_t ifd = u32(4);
    if (ifd < 8 || ifd >= n)
        return;
    const std::uint32_t count = u16(ifd);
    // Each entry is 12 bytes: tag, type, count, then a value or offset at entry + 8. At most 512
    // entries are read.
    for (std::uint32_t i = 0; i < count && i < 512; ++i) {
        const std::size_t entry = ifd + 2 + std::size_t(i) * 12;
        if (entry + 12 > n)
            break;
        const std::uint32_t tag = u16(entry);
        const std::uint32_t type = u16(entry + 2);
        // Orientation values outside 1 to 8 leave the default of 1.
        if (tag == 0x0112 && type == 3) {
            const std::uint32_t v = u16(entry + 8);
            if (v >= 1 && v <= 8)
                header.exifOrientation = int(v);
        } else if ((tag == 0x011A || tag == 0x011B) && type == 5) {
            // A rational does not fit in the 4-byte value field, so the field holds the offset of
            // its numerator and denominator; a zero denominator reads as 0.
            const std::uint32_t at = u32(entry + 8);
            (tag == 0x011A ? header.exifResolutionX : header.exifResolutionY) = rational(at);
        } else if (tag == 0x0128 && type == 3) {
            header.exifResolutionUnit = int(u16(entry + 8));
        }
    }
}

}  // namespace

bool JpegHeader::decodableByDct() const
{
    // frameType 0, 1 and 2 are the baseline, extended sequential and progressive Huffman frames.
    return (frameType == 0 || frameType == 1 || frameType == 2) && precision == 8 &&
           (components == 1 || components == 3 || components == 4) && width > 0 && height > 0;
}

bool JpegHeader::decodableByLibjpeg() const
{
    // 9 and 10 add the arithmetic sequential and progressive frames.
    return (frameType == 0 || frameType == 1 || frameType == 2 || frameType == 9 || frameType == 10) &&
           precision == 8 && (components == 1 || components == 3 || components == 4) && width > 0 && height > 0;
}

double JpegHeader::dpiX() const
{
    if (densityUnits == 1 || densityUnits == 2)
        return dotsPerInch(densityX, densityUnits);
    // Exif's unit is mapped to JFIF's numbering (2, inches, to 1; 3, centimetres, to 2; anything
    // else to 0), so 300/1 with unit 2 gives dotsPerInch(300, 1).
    return dotsPerInch(exifResolutionX, exifResolutionUnit == 3 ? 2 : (exifResolutionUnit == 2 ? 1 : 0));
}

double JpegHeader::dpiY() const
{
    if (densityUnits == 1 || densityUnits == 2)
        return dotsPerInch(densityY, densityUnits);
    return dotsPerInch(exifResolutionY, exifResolutionUnit == 3 ? 2 : (exifResolutionUnit == 2 ? 1 : 0));
}

bool readJpegHeader(const SourceFile& file, std::uint64_t offset, std::uint64_t end,
                    std::uint64_t metadataLimit, JpegHeader& header)
{
    if (end > file.size() || offset >= end)
        return false;
    ByteReader in(file, offset);
    if (in.u8() != 0xFF || in.u8() != 0xD8)
        return false;
    std::map<int, std::vector<std::uint8_t>> iccChunks;
    int iccCount = 0;
    std::uint64_t iccTotal = 0;
    bool haveFrame = false;
    header.cleanRanges.clear();
    // For example, SOI at [0,2) and APP0 at [2,20) merge into [0,20); one stray byte at 20 makes
    // the segment at 21 open a second range.
    auto keep = [&header](std::uint64_t from, std::uint64_t to) {
        if (!header.cleanRanges.empty() && header.cleanRanges.back().second == from)
            header.cleanRanges.back().second = to;
        else
            header.cleanRanges.emplace_back(from, to);
    };
    keep(offset, offset + 2);
    for (int markers = 0; markers < 100000; ++markers) {
        // The marker search of libjpeg: bytes other than FF, and FF 00
        // pairs, where a marker is due are stray data and skipped; fill
        // bytes (FF FF ...) may precede a marker and stay with it.
        std::uint64_t markerStart = 0;
        int marker = 0;
        while (marker == 0) {
            if (in.failed() || in.position() >= end)
                return false;
            markerStart = in.position();
            int byte = in.u8();
            // markerStart moves on with each stray byte, so stray bytes are never inside a kept
            // range. After FF, a 00 leaves marker at 0 and the search goes on, while fill bytes
            // stay with their marker.
            if (byte != 0xFF)
                continue;
            do {
                byte = in.u8();
            } while (byte == 0xFF && !in.failed());
            if (in.failed())
                return false;
            marker = byte;
        }
        if (marker == 0xD8 || marker == 0xD9)
            return false;  // no second SOI, no end before the scan
        // RSTn and TEM have no length field, and they are not kept.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;  // restart and TEM markers carry nothing here: left out
        const std::uint32_t length = in.u16be();
        if (in.failed())
            return false;
        // An APPn or comment segment whose length leaves no room even for
        // itself is read as empty by libjpeg, which goes on right after it.
        if (length < 2 && ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE))
            continue;
        // The length counts its own two bytes, and the segment must end within end.
        if (length < 2 || in.position() + length - 2 > end)
            return false;
        const std::uint64_t next = in.position() + length - 2;
        const std::uint32_t payload = length - 2;
        // C4 (DHT), C8 (JPG) and CC (DAC) share the SOF range but are not frames.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // Only one frame is allowed. Precision, height, width and count take 6 bytes, and each
            // component needs 3 more.
            if (haveFrame || payload < 6)
                return false;
            haveFrame = true;
            header.frameType = marker - 0xC0;
            header.precision = in.u8();
            header.height = in.u16be();
            header.width = in.u16be();
            header.components = in.u8();
            if (payload < 6u + 3u * std::uint32_t(header.components))
                return false;
        } else if (marker == 0xDA) {
            if (!haveFrame)
                return false;
            // The SOS segment is not kept, so cleanRanges ends where the scan begins, fill bytes
            // included.
            header.scanStart = markerStart;
            break;
        } else if (marker == 0xE0 && payload >= 12) {
            char id[5];
            in.bytes(id, 5);
            if (std::memcmp(id, "JFIF\0", 5) == 0) {
                in.skip(2);
                header.densityUnits = in.u8();
                header.densityX = in.u16be();
                header.densityY = in.u16be();
            }
        } else if (marker == 0xE1 && payload >= 14) {
            std::vector<std::uint8_t> block;
            if (in.bytes(block, payload, metadataLimit))
                readExif(block, header);
        } else if (marker == 0xE2 && payload >= 14) {
            char id[12];
            in.bytes(id, 12);
            if (std::memcmp(id, "ICC_PROFILE\0", 12) == 0) {
                const int sequence = in.u8();
                const int count = in.u8();
                // Rejected chunks count too, so the metadata limit bounds every ICC byte met.
                iccTotal += payload - 14;
                // A zero or out-of-range sequence, a count that differs from earlier chunks, a
                // repeated sequence or a total over the limit marks the profile incomplete, and
                // that chunk is not stored.
                if (sequence == 0 || count == 0 || sequence > count || (iccCount && iccCount != count) ||
                    iccChunks.count(sequence) || iccTotal > metadataLimit) {
                    header.iccIncomplete = true;
                } else {
                    iccCount = count;
                    in.bytes(iccChunks[sequence], payload - 14, metadataLimit);
                }
            }
        } else if (marker == 0xEE && payload >= 12) {
            char id[5];
            in.bytes(id, 5);
            if (std::memcmp(id, "Adobe", 5) == 0) {
                header.adobe = true;
                // Skips the version and the two flag words to reach the transform byte.
                in.skip(6);
                header.adobeTransform = in.u8();
            }
        }
        // A read failing anywhere in a segment rejects the header; otherwise the reader seeks to
        // the segment's end, whatever part of it was read.
        if (in.failed())
            return false;
        keep(markerStart, next);
        in.seek(next);
    }
    // The marker budget ran out before a start of scan was found.
    if (!haveFrame || in.failed())
        return false;
    if (!iccChunks.empty()) {
        // The map's keys run in sequence order, so a complete set is joined in order. Count 3 with
        // only chunks 1 and 3 marks the profile incomplete and leaves it empty.
        if (int(iccChunks.size()) != iccCount) {
            header.iccIncomplete = true;
        } else {
            for (auto& [sequence, bytes] : iccChunks)
                header.iccProfile.insert(header.iccProfile.end(), bytes.begin(), bytes.end());
        }
    }
    return true;
}

}  // namespace pdfengine::image
