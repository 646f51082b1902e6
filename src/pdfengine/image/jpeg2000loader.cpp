// JPEG 2000 files (JP2/JPX boxes or a bare codestream) go into the PDF
// unchanged as JPXDecode data. Only the boxes and the SIZ marker are read.
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/sourcefile.h"

#include <cmath>
#include <cstring>

namespace pdfengine::image {

namespace {

struct CodestreamSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;
};

// A codestream ends with the EOC marker; a file cut short does not.
bool endsWithEoc(const SourceFile& file, std::uint64_t end)
{
    std::uint8_t tail[2] = {};
    return end >= 2 && file.readAt(end - 2, tail, 2) && tail[0] == 0xFF && tail[1] == 0xD9;
}

bool readSiz(const SourceFile& file, std::uint64_t offset, CodestreamSize& out)
{
    ByteReader in(file, offset);
    if (in.u16be() != 0xFF4F || in.u16be() != 0xFF51)
        return false;
    const std::uint32_t length = in.u16be();
    in.skip(2);  // Rsiz
    const std::uint32_t xsiz = in.u32be();
    const std::uint32_t ysiz = in.u32be();
    const std::uint32_t xo = in.u32be();
    const std::uint32_t yo = in.u32be();
    in.skip(16);
    const std::uint32_t csiz = in.u16be();
    if (in.failed() || xo >= xsiz || yo >= ysiz || csiz == 0 || csiz > 16384 || length < 38 + 3 * csiz)
        return false;
    out.width = xsiz - xo;
    out.height = ysiz - yo;
    out.components = int(csiz);
    return true;
}

struct Box {
    std::uint32_t type = 0;
    std::uint64_t contentStart = 0;
    std::uint64_t end = 0;
};

bool readBox(ByteReader& in, std::uint64_t limit, Box& box)
{
    const std::uint64_t start = in.position();
    std::uint64_t length = in.u32be();
    box.type = in.u32be();
    std::uint64_t headerLength = 8;
    if (length == 1) {
        length = (std::uint64_t(in.u32be()) << 32) | in.u32be();
        headerLength = 16;
    } else if (length == 0) {
        length = limit - start;
    }
    if (in.failed() || length < headerLength || length > limit - start)
        return false;
    box.contentStart = start + headerLength;
    box.end = start + length;
    return true;
}

constexpr std::uint32_t fourcc(const char (&s)[5])
{
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint8_t(s[3]);
}

double gridToDpi(std::uint32_t num, std::uint32_t den, int exponent)
{
    if (den == 0 || exponent < -10 || exponent > 10)
        return 0;
    return dotsPerInch(double(num) / double(den) * std::pow(10.0, exponent), 3);
}

}  // namespace

LoadResult loadJpeg2000(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment)
{
    ImageDescription d;
    d.filter = Filter::Jpx;
    d.bitsPerComponent = 0;
    d.minimumPdfVersion = 15;
    d.data.source = file.identity();
    d.data.append(DataSegment::Origin::SourceFile, 0, file.size());

    CodestreamSize siz;
    unsigned char head[4] = {};
    file.readSome(0, head, 4);
    if (head[0] == 0xFF && head[1] == 0x4F) {
        // A bare codestream has no colour space of its own.
        if (!readSiz(file, 0, siz) || !endsWithEoc(file, file.size()))
            return loadFailure("damaged JPEG 2000 codestream");
        if (siz.components != 1 && siz.components != 3 && siz.components != 4)
            return loadFailure("JPEG 2000 codestream with an unusual number of components");
        d.colorSpace = ColorSpace::device(siz.components == 1 ? ColorFamily::Gray
                                          : siz.components == 3 ? ColorFamily::Rgb
                                                                : ColorFamily::Cmyk);
    } else {
        ByteReader in(file, 0);
        bool haveHeader = false;
        bool haveCodestream = false;
        bool haveIcc = false;
        bool alpha = false;
        int components = 0;
        std::uint32_t width = 0, height = 0;
        for (int count = 0; in.position() < file.size() && count < 10000 && !haveCodestream; ++count) {
            Box box;
            if (!readBox(in, file.size(), box))
                return loadFailure("damaged JPEG 2000 box");
            if (box.type == fourcc("jp2h")) {
                ByteReader sub(file, box.contentStart);
                while (sub.position() < box.end && !sub.failed()) {
                    Box inner;
                    if (!readBox(sub, box.end, inner))
                        return loadFailure("damaged JPEG 2000 header box");
                    if (inner.type == fourcc("ihdr")) {
                        height = sub.u32be();
                        width = sub.u32be();
                        components = sub.u16be();
                        haveHeader = true;
                    } else if (inner.type == fourcc("colr")) {
                        const int method = sub.u8();
                        if (method == 2 || method == 3)
                            haveIcc = true;
                    } else if (inner.type == fourcc("cdef")) {
                        const std::uint32_t n = sub.u16be();
                        for (std::uint32_t i = 0; i < n && i < 16384 && !sub.failed(); ++i) {
                            sub.skip(2);
                            const std::uint32_t type = sub.u16be();
                            sub.skip(2);
                            if (type == 1 || type == 2)
                                alpha = true;
                        }
                    } else if (inner.type == fourcc("res ")) {
                        ByteReader res(file, inner.contentStart);
                        while (res.position() < inner.end && !res.failed()) {
                            Box r;
                            if (!readBox(res, inner.end, r))
                                break;
                            if (r.type == fourcc("resd") || (r.type == fourcc("resc") && d.dpiX == 0)) {
                                const std::uint32_t vn = res.u16be(), vd = res.u16be();
                                const std::uint32_t hn = res.u16be(), hd = res.u16be();
                                const int ve = static_cast<std::int8_t>(res.u8());
                                const int he = static_cast<std::int8_t>(res.u8());
                                d.dpiX = gridToDpi(hn, hd, he);
                                d.dpiY = gridToDpi(vn, vd, ve);
                            }
                            res.seek(r.end);
                        }
                    }
                    if (sub.failed())
                        return loadFailure("damaged JPEG 2000 header box");
                    sub.seek(inner.end);
                }
            } else if (box.type == fourcc("jp2c")) {
                if (!readSiz(file, box.contentStart, siz) || !endsWithEoc(file, box.end))
                    return loadFailure("damaged JPEG 2000 codestream");
                haveCodestream = true;
            }
            in.seek(box.end);
        }
        if (!haveHeader || !haveCodestream || width != siz.width || height != siz.height)
            return loadFailure("incomplete JPEG 2000 file");
        if (alpha)
            d.smaskInData = 1;
        const int colours = alpha ? components - 1 : components;
        if (!options.honorIccProfile && haveIcc && (colours == 1 || colours == 3 || colours == 4)) {
            // The caller asked to ignore the embedded profile: name a device
            // colour space, which takes precedence over the one in the data.
            d.colorSpace = ColorSpace::device(colours == 1 ? ColorFamily::Gray
                                              : colours == 3 ? ColorFamily::Rgb
                                                             : ColorFamily::Cmyk);
        } else {
            d.colorSpaceInData = true;
        }
    }
    if (!pixelCountAllowed(siz.width, siz.height, environment.limits))
        return loadFailure("JPEG 2000 image size out of range");
    d.width = siz.width;
    d.height = siz.height;
    LoadResult r;
    r.image = std::move(d);
    return r;
}

}  // namespace pdfengine::image
