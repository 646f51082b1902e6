// JPEG 2000 files (JP2/JPX boxes or a bare codestream) go into the PDF
// unchanged as JPXDecode data; only the boxes and the SIZ marker are read.
// Samples of other depths than 8 and 16 bits, or signed ones, are drawn
// differently by the usual PDF readers (some shift instead of scaling): such
// files are decoded with openjpeg and written losslessly instead. So is a
// codestream that does not end with its end marker (cut short, or with data
// after it), which openjpeg decodes as far as its data goes, with a warning
// where it is damaged, and other readers may refuse.
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <openjpeg.h>

namespace pdfengine::image {

namespace {

struct CodestreamSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;
    bool unusualSamples = false;    // a component not of 8 or 16 unsigned bits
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
    for (std::uint32_t i = 0; i < csiz; ++i) {
        const std::uint32_t ssiz = in.u8();
        in.skip(2);  // XRsiz, YRsiz
        out.unusualSamples = out.unusualSamples || (ssiz != 7 && ssiz != 15);
    }
    return !in.failed();
}

// openjpeg reads the open source file through these.
struct OpjInput {
    const SourceFile* file;
    std::uint64_t position;
};

OPJ_SIZE_T opjRead(void* buffer, OPJ_SIZE_T length, void* user)
{
    auto* input = static_cast<OpjInput*>(user);
    const std::size_t n = input->file->readSome(input->position, buffer, length);
    input->position += n;
    return n ? n : static_cast<OPJ_SIZE_T>(-1);
}

// Like a file, the position may pass the end; reads there find nothing.
OPJ_OFF_T opjSkip(OPJ_OFF_T count, void* user)
{
    auto* input = static_cast<OpjInput*>(user);
    if (count < 0 ? std::uint64_t(-count) > input->position : std::uint64_t(count) > (1ull << 62))
        return -1;
    input->position = count < 0 ? input->position - std::uint64_t(-count) : input->position + std::uint64_t(count);
    return count;
}

OPJ_BOOL opjSeek(OPJ_OFF_T position, void* user)
{
    auto* input = static_cast<OpjInput*>(user);
    if (position < 0 || static_cast<std::uint64_t>(position) > input->file->size())
        return OPJ_FALSE;
    input->position = static_cast<std::uint64_t>(position);
    return OPJ_TRUE;
}

struct OpjCodecCloser {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct OpjStreamCloser {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct OpjImageCloser {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

enum class Decoded { Done, Unsuited, Failed };

// The first warning openjpeg gave while decoding, as one line.
struct OpjWarning {
    char text[200] = {};
};

void keepFirstWarning(const char* message, void* user)
{
    auto* warning = static_cast<OpjWarning*>(user);
    if (warning->text[0] != '\0' || !message)
        return;
    std::snprintf(warning->text, sizeof warning->text, "%s", message);
    // openjpeg ends its messages with a line break.
    for (char& c : warning->text)
        if (c == '\n' || c == '\r')
            c = '\0';
}

// Decodes the image into 8-bit (depths below 9) or 16-bit samples, Flate
// compressed, with an alpha component as a soft mask. Layouts a PDF image
// cannot take as they are (subsampled components, YCC colour, unusual
// component counts) answer Unsuited: the file then goes in as JPXDecode data.
// Damaged or cut short data is decoded as far as it goes (openjpeg's
// lenient mode, as the readers that use it allow), with openjpeg's first
// warning in `warning`.
Decoded decodeSamples(const SourceFile& file, bool codestream, int components, const LoadOptions& options,
                      LoadEnvironment& environment, ImageDescription& d, std::string& error, std::string& warning)
{
    // openjpeg holds every sample as a 32-bit integer.
    if (std::uint64_t(d.width) * d.height * 4 * std::uint64_t(components) > environment.limits.maxDecodedBytes) {
        error = "JPEG 2000 image too large to decode";
        return Decoded::Failed;
    }
    std::unique_ptr<opj_codec_t, OpjCodecCloser> codec(opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!codec || !opj_setup_decoder(codec.get(), &parameters))
        return Decoded::Failed;
    OpjWarning firstWarning;
    opj_set_info_handler(codec.get(), nullptr, nullptr);
    opj_set_warning_handler(codec.get(), keepFirstWarning, &firstWarning);
    opj_set_error_handler(codec.get(), nullptr, nullptr);
    opj_decoder_set_strict_mode(codec.get(), OPJ_FALSE);
    std::unique_ptr<opj_stream_t, OpjStreamCloser> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!stream)
        return Decoded::Failed;
    OpjInput input {&file, 0};
    opj_stream_set_user_data(stream.get(), &input, nullptr);
    opj_stream_set_user_data_length(stream.get(), file.size());
    opj_stream_set_read_function(stream.get(), opjRead);
    opj_stream_set_skip_function(stream.get(), opjSkip);
    opj_stream_set_seek_function(stream.get(), opjSeek);
    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw)) {
        error = "damaged JPEG 2000 header";
        return Decoded::Failed;
    }
    std::unique_ptr<opj_image_t, OpjImageCloser> image(raw);
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())) {
        error = "damaged JPEG 2000 image data";
        return Decoded::Failed;
    }
    warning = firstWarning.text;
    const OPJ_UINT32 count = image->numcomps;
    int alphaIndex = -1;
    std::vector<int> colourIndex;
    for (OPJ_UINT32 i = 0; i < count; ++i) {
        const opj_image_comp_t& c = image->comps[i];
        if (c.w != d.width || c.h != d.height || c.dx != 1 || c.dy != 1 || !c.data || c.prec < 1 || c.prec > 31)
            return Decoded::Unsuited;
        if (c.alpha && alphaIndex < 0)
            alphaIndex = int(i);
        else if (!c.alpha)
            colourIndex.push_back(int(i));
    }
    const int colours = int(colourIndex.size());
    if (!(colours == 1 || colours == 3 || colours == 4) || image->color_space == OPJ_CLRSPC_SYCC ||
        image->color_space == OPJ_CLRSPC_EYCC || (colours == 4 && image->color_space != OPJ_CLRSPC_CMYK &&
                                                  image->color_space != OPJ_CLRSPC_UNSPECIFIED &&
                                                  image->color_space != OPJ_CLRSPC_UNKNOWN))
        return Decoded::Unsuited;

    const ColorFamily family = colours == 1 ? ColorFamily::Gray : colours == 3 ? ColorFamily::Rgb : ColorFamily::Cmyk;
    d.colorSpace = ColorSpace::device(family);
    d.colorSpaceInData = false;
    d.smaskInData = 0;
    if (options.honorIccProfile && image->icc_profile_buf && image->icc_profile_len > 0) {
        std::vector<std::uint8_t> profile(image->icc_profile_buf, image->icc_profile_buf + image->icc_profile_len);
        if (!iccProfileFits(profile, colours)) {
            error = "embedded ICC profile does not fit the image";
            return Decoded::Failed;
        }
        d.colorSpace.kind = ColorSpace::Kind::IccBased;
        d.colorSpace.iccProfile = std::move(profile);
    }
    OPJ_UINT32 widest = 0;
    for (int i : colourIndex)
        widest = std::max(widest, image->comps[i].prec);
    const int outBits = widest > 8 ? 16 : 8;
    const std::uint32_t outMax = (1u << outBits) - 1;
    // One sample at the output depth: signed samples are moved up by half
    // their range, every depth is scaled to the output's.
    const auto scaled = [outMax](const opj_image_comp_t& c, std::size_t at) -> std::uint64_t {
        const std::int64_t inMax = (std::int64_t(1) << c.prec) - 1;
        std::int64_t v = c.data[at];
        if (c.sgnd)
            v += std::int64_t(1) << (c.prec - 1);
        v = std::clamp<std::int64_t>(v, 0, inMax);
        return (std::uint64_t(v) * outMax * 2 + std::uint64_t(inMax)) / (2 * std::uint64_t(inMax));
    };
    d.filter = Filter::Flate;
    d.bitsPerComponent = outBits;
    d.data = ImageData {};
    DecodedRowSpool out(environment.spool, d, alphaIndex >= 0);
    const bool premultiplied = alphaIndex >= 0 && image->comps[alphaIndex].alpha == 2;
    const std::size_t bytesPerSample = std::size_t(outBits / 8);
    std::vector<std::uint8_t> row(std::size_t(d.width) * colours * bytesPerSample);
    std::vector<std::uint8_t> alphaRow(std::size_t(d.width) * bytesPerSample);
    for (std::uint32_t y = 0; y < d.height; ++y) {
        for (std::uint32_t x = 0; x < d.width; ++x) {
            const std::size_t at = std::size_t(y) * d.width + x;
            const std::uint64_t a = alphaIndex >= 0 ? scaled(image->comps[alphaIndex], at) : outMax;
            for (int k = 0; k < colours; ++k) {
                std::uint64_t v = scaled(image->comps[colourIndex[std::size_t(k)]], at);
                if (premultiplied)
                    v = unpremultiplied(v, a, outMax);
                putSample(row.data(), std::uint64_t(x) * colours + std::uint64_t(k), outBits, static_cast<std::uint32_t>(v));
            }
            putSample(alphaRow.data(), x, outBits, static_cast<std::uint32_t>(a));
        }
        out.writeRow(row.data(), row.size(), alphaRow.data(), alphaRow.size());
    }
    out.finish(outBits);
    return Decoded::Done;
}

struct Box {
    std::uint32_t type = 0;
    std::uint64_t contentStart = 0;
    std::uint64_t end = 0;
    bool cut = false;  // its length passes the limit: it was cut at the limit
};

// Reads a box header. A box whose length passes the limit is refused unless
// `allowCut`: it then ends at the limit, marked cut.
bool readBox(ByteReader& in, std::uint64_t limit, Box& box, bool allowCut = false)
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
    if (in.failed() || length < headerLength || start + headerLength > limit)
        return false;
    box.cut = length > limit - start;
    if (box.cut && !allowCut)
        return false;
    box.contentStart = start + headerLength;
    box.end = box.cut ? limit : start + length;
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
    bool complete = false;  // the codestream ends with its EOC marker
    bool opacity = false;   // a component is marked as opacity (JP2 cdef)
    unsigned char head[4] = {};
    file.readSome(0, head, 4);
    if (head[0] == 0xFF && head[1] == 0x4F) {
        // A bare codestream has no colour space of its own.
        if (!readSiz(file, 0, siz))
            return loadFailure("damaged JPEG 2000 codestream");
        complete = endsWithEoc(file, file.size());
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
            // A file cut short leaves its codestream box, the last one,
            // running past the end: it is read as far as it goes.
            Box box;
            if (!readBox(in, file.size(), box, true) || (box.cut && box.type != fourcc("jp2c")))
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
                if (!readSiz(file, box.contentStart, siz))
                    return loadFailure("damaged JPEG 2000 codestream");
                complete = endsWithEoc(file, box.end);
                haveCodestream = true;
            }
            in.seek(box.end);
        }
        if (!haveHeader || !haveCodestream || width != siz.width || height != siz.height)
            return loadFailure("incomplete JPEG 2000 file");
        opacity = alpha;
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
    // An opacity component is decoded into a soft mask too: readers differ
    // on /SMaskInData (poppler draws the colour as if it were opaque), every
    // reader blends a soft mask.
    if (siz.unusualSamples || !complete || opacity) {
        ImageDescription decoded = d.geometryOnly();
        decoded.minimumPdfVersion = d.minimumPdfVersion;
        std::string error, warning;
        switch (decodeSamples(file, head[0] == 0xFF, siz.components, options, environment, decoded, error, warning)) {
        case Decoded::Done: d = std::move(decoded); break;
        case Decoded::Failed: return loadFailure(error.empty() ? "damaged JPEG 2000 file" : error);
        case Decoded::Unsuited: break;  // openjpeg reads it: so do the readers that use it
        }
        if (!warning.empty())
            r.warning = "damaged or cut short JPEG 2000 data, drawn as far as it goes (openjpeg: " + warning + ")";
    }
    r.image = std::move(d);
    return r;
}

}  // namespace pdfengine::image
