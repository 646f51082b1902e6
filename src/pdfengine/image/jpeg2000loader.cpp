// JPEG 2000 files (JP2/JPX boxes or a bare codestream) go into the PDF
// unchanged as JPXDecode data when openjpeg decodes them without an error in
// a layout that every mainstream reader draws as the decoders do. The others
// are decoded with openjpeg and written losslessly, 16 bits kept: samples of
// other depths than 8 and 16 bits, or signed ones (some readers shift
// instead of scaling); a codestream that does not end with its end marker
// (cut short, or with data after it) or that openjpeg finds damaged, decoded
// as far as its data goes, with a warning; subsampled components (poppler
// draws them blank), YCbCr colour and palettes; a colour box without a
// profile (which openjpeg refuses and readers guess at).
#include "pdfengine/image/codedcheck.h"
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
    int precision = 0;              // bits of every component; 0 where they differ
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
        const int bits = int(ssiz & 0x7F) + 1;
        out.precision = i == 0 || out.precision == bits ? bits : 0;
    }
    return !in.failed();
}

// openjpeg reads a window [start, end) of the open source file through
// these; its positions count from the window's start.
struct OpjInput {
    const SourceFile* file;
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t position = 0;
};

OPJ_SIZE_T opjRead(void* buffer, OPJ_SIZE_T length, void* user)
{
    auto* input = static_cast<OpjInput*>(user);
    const std::uint64_t at = input->start + input->position;
    const std::size_t n = at >= input->end ? 0
                          : input->file->readSome(at, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(length, input->end - at)));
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
    if (position < 0 || static_cast<std::uint64_t>(position) > input->end - input->start)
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
using OpjImage = std::unique_ptr<opj_image_t, OpjImageCloser>;

// The first message openjpeg gave of a kind, as one line.
struct OpjMessage {
    char text[200] = {};
};

void keepFirstMessage(const char* message, void* user)
{
    auto* kept = static_cast<OpjMessage*>(user);
    if (kept->text[0] != '\0' || !message)
        return;
    std::snprintf(kept->text, sizeof kept->text, "%s", message);
    // openjpeg ends its messages with a line break.
    for (char& c : kept->text)
        if (c == '\n' || c == '\r')
            c = '\0';
}

// Where openjpeg reads: a JP2 file from its start, or a codestream (bare, or
// the content of a JP2 file's codestream box) from `start` to `end`.
struct OpjSource {
    bool codestream = false;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// openjpeg's decode of a file, with its first error and first warning.
struct OpjDecode {
    OpjImage image;          // null where the decode failed
    std::string error;
    std::string warning;
};

// Decodes with openjpeg: strictly (data that ends early is an error) or as
// far as the data goes (openjpeg's lenient mode, as the readers that use it
// allow, with a warning where it is damaged).
OpjDecode openjpegDecode(const SourceFile& file, const OpjSource& source, bool strict)
{
    OpjDecode result;
    std::unique_ptr<opj_codec_t, OpjCodecCloser> codec(opj_create_decompress(source.codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!codec || !opj_setup_decoder(codec.get(), &parameters)) {
        result.error = "openjpeg cannot start";
        return result;
    }
    OpjMessage firstWarning, firstError;
    opj_set_info_handler(codec.get(), nullptr, nullptr);
    opj_set_warning_handler(codec.get(), keepFirstMessage, &firstWarning);
    opj_set_error_handler(codec.get(), keepFirstMessage, &firstError);
    opj_decoder_set_strict_mode(codec.get(), strict ? OPJ_TRUE : OPJ_FALSE);
    std::unique_ptr<opj_stream_t, OpjStreamCloser> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!stream) {
        result.error = "openjpeg cannot start";
        return result;
    }
    OpjInput input {&file, source.start, source.end};
    opj_stream_set_user_data(stream.get(), &input, nullptr);
    opj_stream_set_user_data_length(stream.get(), source.end - source.start);
    opj_stream_set_read_function(stream.get(), opjRead);
    opj_stream_set_skip_function(stream.get(), opjSkip);
    opj_stream_set_seek_function(stream.get(), opjSeek);
    opj_image_t* raw = nullptr;
    const bool header = opj_read_header(stream.get(), codec.get(), &raw);
    OpjImage image(raw);
    const bool decoded = header && opj_decode(codec.get(), stream.get(), image.get()) &&
                         opj_end_decompress(codec.get(), stream.get());
    result.warning = firstWarning.text;
    if (!decoded) {
        result.error = firstError.text[0] ? firstError.text : header ? "damaged image data" : "damaged header";
        return result;
    }
    result.image = std::move(image);
    return result;
}

// What the boxes of a JP2 file say of its colour (a bare codestream says
// nothing).
struct ColourBoxes {
    int method = 0;              // of the first colr box; 0 none
    std::uint32_t enumerated = 0;
    std::uint64_t profileLength = 0;
    bool palette = false;        // a pclr box
    // A colr box that names no colour: a profile of no bytes, which
    // openjpeg refuses and PDF readers take as a colour space of their
    // guess. Treated as no colr box at all.
    bool empty() const { return (method == 2 || method == 3) && profileLength == 0; }
};

// What names the components' colour: nothing (a bare codestream, read as
// PDF reads one: one, three or four components are grey, RGB or CMYK), the
// file's colour box, or nothing in a JP2 file (no usable colour box: read as
// the decoders read the component count, two grey and alpha, four RGB and
// alpha).
enum class ColourNaming { Codestream, Named, Unnamed };

// How the decoded components make the picture.
struct ComponentRoles {
    std::vector<int> colour;
    int alpha = -1;
    bool ycc = false;            // YCbCr to turn into RGB
    bool extendedYcc = false;    // e-sYCC
};

// The roles of the components openjpeg decoded: marked opacity is alpha,
// the others colour, as `naming` says; a fourth component of a file that
// names sRGB is alpha too. Three components whose second and third are
// subsampled are YCbCr however the file names them, as openjpeg's own
// decoder reads them.
ComponentRoles componentRoles(const opj_image_t& image, ColourNaming naming)
{
    ComponentRoles roles;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        if (image.comps[i].alpha && roles.alpha < 0)
            roles.alpha = int(i);
        else if (!image.comps[i].alpha)
            roles.colour.push_back(int(i));
    }
    const bool fourthIsAlpha = naming == ColourNaming::Unnamed ||
                               (naming == ColourNaming::Named && image.color_space == OPJ_CLRSPC_SRGB);
    if (roles.alpha < 0 && (roles.colour.size() == 2 || (roles.colour.size() == 4 && fourthIsAlpha))) {
        roles.alpha = roles.colour.back();
        roles.colour.pop_back();
    }
    if (roles.colour.size() == 3) {
        const opj_image_comp_t* c = image.comps;
        roles.ycc = image.color_space == OPJ_CLRSPC_SYCC ||
                    (c[0].dx == c[0].dy && c[roles.colour[1]].dx != 1 && image.color_space != OPJ_CLRSPC_EYCC);
        roles.extendedYcc = image.color_space == OPJ_CLRSPC_EYCC;
    }
    return roles;
}

// Why every mainstream reader would not draw the decoded image as the
// decoders do, when the stream went in as it is; empty when they would.
std::string undrawnLayout(const opj_image_t& image, std::uint32_t width, std::uint32_t height, int codedComponents,
                          ColourNaming naming)
{
    if (image.numcomps != OPJ_UINT32(codedComponents))
        return "a palette";
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (c.dx != 1 || c.dy != 1 || c.w != width || c.h != height)
            return "components of different sizes";
        // The image dictionary names one depth for every component.
        if (c.prec != image.comps[0].prec)
            return "components of different depths";
    }
    const ComponentRoles roles = componentRoles(image, naming);
    if (roles.ycc || roles.extendedYcc)
        return "YCbCr colour";
    if (!(roles.colour.size() == 1 || roles.colour.size() == 3 || roles.colour.size() == 4) || roles.alpha >= 0)
        return std::to_string(image.numcomps) + " components";
    return {};
}

// Writes openjpeg's decoded image as 8-bit (depths below 9) or 16-bit
// samples, Flate compressed, with an alpha component as a soft mask:
// subsampled components widened to the image's size, YCbCr turned into RGB.
// False (with a reason) for a layout no PDF colour space holds.
bool writeDecoded(const opj_image_t& image, ColourNaming naming, const LoadOptions& options, LoadEnvironment& environment,
                  ImageDescription& d, std::string& error)
{
    const ComponentRoles roles = componentRoles(image, naming);
    const int colours = int(roles.colour.size());
    if (!(colours == 1 || colours == 3 || colours == 4)) {
        error = "JPEG 2000 image with " + std::to_string(colours) + " colour components";
        return false;
    }
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (!c.data || c.prec < 1 || c.prec > 31 || c.dx == 0 || c.dy == 0 || c.w == 0 || c.h == 0) {
            error = "damaged JPEG 2000 image data";
            return false;
        }
    }
    const ColorFamily family = colours == 1 ? ColorFamily::Gray : colours == 3 ? ColorFamily::Rgb : ColorFamily::Cmyk;
    d.colorSpace = ColorSpace::device(family);
    d.colorSpaceInData = false;
    d.smaskInData = 0;
    if (options.honorIccProfile && image.icc_profile_buf && image.icc_profile_len > 0 && !roles.ycc && !roles.extendedYcc) {
        std::vector<std::uint8_t> profile(image.icc_profile_buf, image.icc_profile_buf + image.icc_profile_len);
        if (!iccProfileFits(profile, colours)) {
            error = "embedded ICC profile does not fit the image";
            return false;
        }
        d.colorSpace.kind = ColorSpace::Kind::IccBased;
        d.colorSpace.iccProfile = std::move(profile);
    }
    OPJ_UINT32 widest = 0;
    for (int i : roles.colour)
        widest = std::max(widest, image.comps[i].prec);
    const int outBits = widest > 8 ? 16 : 8;
    const std::uint32_t outMax = (1u << outBits) - 1;
    // The sample of a component at a pixel of the image: a subsampled
    // component's sample covers its cell of the reference grid.
    const auto stored = [&image](const opj_image_comp_t& c, std::uint32_t x, std::uint32_t y) -> std::int64_t {
        std::uint64_t cx = (std::uint64_t(image.x0) + x) / c.dx, cy = (std::uint64_t(image.y0) + y) / c.dy;
        cx = std::clamp<std::uint64_t>(cx, c.x0, std::uint64_t(c.x0) + c.w - 1) - c.x0;
        cy = std::clamp<std::uint64_t>(cy, c.y0, std::uint64_t(c.y0) + c.h - 1) - c.y0;
        std::int64_t v = c.data[cy * c.w + cx];
        if (c.sgnd)
            v += std::int64_t(1) << (c.prec - 1);
        return std::clamp<std::int64_t>(v, 0, (std::int64_t(1) << c.prec) - 1);
    };
    // One sample at the output depth, from a value of `prec` bits.
    const auto scaled = [outMax](std::int64_t v, OPJ_UINT32 prec) -> std::uint64_t {
        const std::uint64_t inMax = (std::uint64_t(1) << prec) - 1;
        return (std::uint64_t(std::clamp<std::int64_t>(v, 0, std::int64_t(inMax))) * outMax * 2 + inMax) / (2 * inMax);
    };
    d.filter = Filter::Flate;
    d.bitsPerComponent = outBits;
    d.data = ImageData {};
    DecodedRowSpool out(environment.spool, d, roles.alpha >= 0);
    const bool premultiplied = roles.alpha >= 0 && image.comps[roles.alpha].alpha == 2;
    const std::size_t bytesPerSample = std::size_t(outBits / 8);
    std::vector<std::uint8_t> row(std::size_t(d.width) * colours * bytesPerSample);
    std::vector<std::uint8_t> alphaRow(std::size_t(d.width) * bytesPerSample);
    std::int64_t v[4] = {};
    for (std::uint32_t y = 0; y < d.height; ++y) {
        for (std::uint32_t x = 0; x < d.width; ++x) {
            std::uint64_t a = outMax;
            if (roles.alpha >= 0) {
                const opj_image_comp_t& c = image.comps[roles.alpha];
                a = scaled(stored(c, x, y), c.prec);
            }
            for (int k = 0; k < colours; ++k)
                v[k] = stored(image.comps[roles.colour[std::size_t(k)]], x, y);
            OPJ_UINT32 prec = image.comps[roles.colour[0]].prec;
            if (roles.ycc || roles.extendedYcc) {
                // In the luma's precision, as openjpeg's own decoder turns
                // them (ITU-R BT.601 full range; e-sYCC its own matrix).
                const std::int64_t half = std::int64_t(1) << (prec - 1), top = (std::int64_t(1) << prec) - 1;
                const double luma = double(v[0]), cb = double(v[1] - half), cr = double(v[2] - half);
                double rgb[3];
                if (roles.extendedYcc) {
                    rgb[0] = luma - 0.0000368 * cb + 1.40199 * cr + 0.5;
                    rgb[1] = 1.0003 * luma - 0.344125 * cb - 0.7141128 * cr + 0.5;
                    rgb[2] = 0.999823 * luma + 1.77204 * cb - 0.000008 * cr + 0.5;
                } else {
                    rgb[0] = luma + std::trunc(1.402 * cr);
                    rgb[1] = luma - std::trunc(0.344 * cb + 0.714 * cr);
                    rgb[2] = luma + std::trunc(1.772 * cb);
                }
                for (int k = 0; k < 3; ++k)
                    v[k] = std::clamp<std::int64_t>(std::int64_t(std::floor(rgb[k])), 0, top);
            }
            for (int k = 0; k < colours; ++k) {
                const OPJ_UINT32 own = roles.ycc || roles.extendedYcc ? prec : image.comps[roles.colour[std::size_t(k)]].prec;
                std::uint64_t sample = scaled(v[k], own);
                if (premultiplied)
                    sample = unpremultiplied(sample, a, outMax);
                putSample(row.data(), std::uint64_t(x) * colours + std::uint64_t(k), outBits, static_cast<std::uint32_t>(sample));
            }
            putSample(alphaRow.data(), x, outBits, static_cast<std::uint32_t>(a));
        }
        out.writeRow(row.data(), row.size(), alphaRow.data(), alphaRow.size());
    }
    out.finish(outBits);
    return true;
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

// What the boxes and the SIZ marker tell of a JPEG 2000 file.
struct Jpeg2000Layout {
    bool bare = false;          // a codestream without boxes
    CodestreamSize siz;
    OpjSource codestream;       // where the codestream lies
    bool complete = false;      // the codestream ends with its EOC marker
    bool opacity = false;       // a component is marked as opacity (JP2 cdef)
    int components = 0;         // of the JP2 image header
    ColourBoxes colour;
    double dpiX = 0, dpiY = 0;

    ColourNaming naming() const
    {
        return bare ? ColourNaming::Codestream
                    : colour.method == 0 || colour.empty() ? ColourNaming::Unnamed : ColourNaming::Named;
    }
    OpjSource whole(const SourceFile& file) const { return bare ? codestream : OpjSource {false, 0, file.size()}; }
    // The device colour space of a colour box that names greyscale, sRGB
    // or CMYK by number for as many colours; none otherwise.
    std::optional<ColorFamily> enumeratedFamily(int colours) const
    {
        if (colour.method != 1)
            return std::nullopt;
        if (colour.enumerated == 17 && colours == 1)
            return ColorFamily::Gray;
        if (colour.enumerated == 16 && colours == 3)
            return ColorFamily::Rgb;
        if (colour.enumerated == 12 && colours == 4)
            return ColorFamily::Cmyk;
        return std::nullopt;
    }
};

// Reads the boxes (a file cut short leaves its codestream box, the last
// one, running past the end: it is read as far as it goes) and the SIZ
// marker; the reason when the file is not a JPEG 2000 image.
std::string readJpeg2000Layout(const SourceFile& file, Jpeg2000Layout& out)
{
    unsigned char head[4] = {};
    file.readSome(0, head, 4);
    if (head[0] == 0xFF && head[1] == 0x4F) {
        out.bare = true;
        out.codestream = {true, 0, file.size()};
        if (!readSiz(file, 0, out.siz))
            return "damaged JPEG 2000 codestream";
        out.complete = endsWithEoc(file, file.size());
        if (out.siz.components != 1 && out.siz.components != 3 && out.siz.components != 4)
            return "JPEG 2000 codestream with an unusual number of components";
        return {};
    }
    ByteReader in(file, 0);
    bool haveHeader = false;
    bool haveCodestream = false;
    std::uint32_t width = 0, height = 0;
    for (int count = 0; in.position() < file.size() && count < 10000 && !haveCodestream; ++count) {
        Box box;
        if (!readBox(in, file.size(), box, true) || (box.cut && box.type != fourcc("jp2c")))
            return "damaged JPEG 2000 box";
        if (box.type == fourcc("jp2h")) {
            ByteReader sub(file, box.contentStart);
            while (sub.position() < box.end && !sub.failed()) {
                Box inner;
                if (!readBox(sub, box.end, inner))
                    return "damaged JPEG 2000 header box";
                if (inner.type == fourcc("ihdr")) {
                    height = sub.u32be();
                    width = sub.u32be();
                    out.components = sub.u16be();
                    haveHeader = true;
                } else if (inner.type == fourcc("colr") && out.colour.method == 0 && inner.end > inner.contentStart) {
                    // The first colour box is the one readers use.
                    out.colour.method = sub.u8();
                    if (out.colour.method == 1 && inner.end - inner.contentStart >= 7) {
                        sub.skip(2);
                        out.colour.enumerated = sub.u32be();
                    } else if (out.colour.method == 2 || out.colour.method == 3) {
                        out.colour.profileLength = inner.end - std::min(inner.end, inner.contentStart + 3);
                    }
                } else if (inner.type == fourcc("pclr")) {
                    out.colour.palette = true;
                } else if (inner.type == fourcc("cdef")) {
                    const std::uint32_t n = sub.u16be();
                    for (std::uint32_t i = 0; i < n && i < 16384 && !sub.failed(); ++i) {
                        sub.skip(2);
                        const std::uint32_t type = sub.u16be();
                        sub.skip(2);
                        if (type == 1 || type == 2)
                            out.opacity = true;
                    }
                } else if (inner.type == fourcc("res ")) {
                    ByteReader res(file, inner.contentStart);
                    while (res.position() < inner.end && !res.failed()) {
                        Box r;
                        if (!readBox(res, inner.end, r))
                            break;
                        if (r.type == fourcc("resd") || (r.type == fourcc("resc") && out.dpiX == 0)) {
                            const std::uint32_t vn = res.u16be(), vd = res.u16be();
                            const std::uint32_t hn = res.u16be(), hd = res.u16be();
                            const int ve = static_cast<std::int8_t>(res.u8());
                            const int he = static_cast<std::int8_t>(res.u8());
                            out.dpiX = gridToDpi(hn, hd, he);
                            out.dpiY = gridToDpi(vn, vd, ve);
                        }
                        res.seek(r.end);
                    }
                }
                if (sub.failed())
                    return "damaged JPEG 2000 header box";
                sub.seek(inner.end);
            }
        } else if (box.type == fourcc("jp2c")) {
            if (!readSiz(file, box.contentStart, out.siz))
                return "damaged JPEG 2000 codestream";
            out.complete = endsWithEoc(file, box.end);
            out.codestream = {true, box.contentStart, box.end};
            haveCodestream = true;
        }
        in.seek(box.end);
    }
    if (!haveHeader || !haveCodestream || width != out.siz.width || height != out.siz.height)
        return "incomplete JPEG 2000 file";
    return {};
}

// The warning line of an image decoded for its layout; empty for none.
std::string layoutLine(const std::string& reason)
{
    return reason.empty() ? reason : "JPEG 2000 image written decoded: PDF readers do not all draw " + reason;
}

// openjpeg holds every sample as a 32-bit integer.
bool decodeFitsLimits(const Jpeg2000Layout& layout, const ImageLimits& limits)
{
    return std::uint64_t(layout.siz.width) * layout.siz.height * 4 * std::uint64_t(layout.siz.components) <=
           limits.maxDecodedBytes;
}

CodedDataVerdict checkLayout(const SourceFile& file, const Jpeg2000Layout& layout, const ImageLimits& limits)
{
    CodedDataVerdict verdict;
    if (!decodeFitsLimits(layout, limits)) {
        verdict.damage = "JPEG 2000 image too large to decode";
        return verdict;
    }
    const OpjDecode decoded = openjpegDecode(file, layout.whole(file), true);
    if (!decoded.image) {
        verdict.damage = "damaged or cut short JPEG 2000 data, drawn as far as it goes (openjpeg: " + decoded.error + ")";
        return verdict;
    }
    verdict.damage =
        layoutLine(undrawnLayout(*decoded.image, layout.siz.width, layout.siz.height, layout.siz.components, layout.naming()));
    if (!verdict.damage.empty())
        return verdict;
    verdict.passable = true;
    return verdict;
}

// The colour space openjpeg would have read from the boxes, for a
// codestream decoded without them.
OPJ_COLOR_SPACE enumeratedSpace(std::uint32_t enumerated)
{
    switch (enumerated) {
    case 12: return OPJ_CLRSPC_CMYK;
    case 16: return OPJ_CLRSPC_SRGB;
    case 17: return OPJ_CLRSPC_GRAY;
    case 18: return OPJ_CLRSPC_SYCC;
    case 24: return OPJ_CLRSPC_EYCC;
    default: return OPJ_CLRSPC_UNKNOWN;
    }
}

}  // namespace

CodedDataVerdict checkJpeg2000File(const SourceFile& file, const ImageLimits& limits)
{
    Jpeg2000Layout layout;
    if (std::string reason = readJpeg2000Layout(file, layout); !reason.empty())
        return CodedDataVerdict {false, std::move(reason)};
    if (!pixelCountAllowed(layout.siz.width, layout.siz.height, limits))
        return CodedDataVerdict {false, "JPEG 2000 image size out of range"};
    return checkLayout(file, layout, limits);
}

LoadResult loadJpeg2000(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment)
{
    Jpeg2000Layout layout;
    if (std::string reason = readJpeg2000Layout(file, layout); !reason.empty())
        return loadFailure(reason);
    if (!pixelCountAllowed(layout.siz.width, layout.siz.height, environment.limits))
        return loadFailure("JPEG 2000 image size out of range");
    ImageDescription d;
    d.filter = Filter::Jpx;
    // PDF lets a JPXDecode image name its depth, and some readers need it:
    // Ghostscript draws one with a /ColorSpace but no /BitsPerComponent as
    // 1-bit samples. Components of different depths are decoded.
    d.bitsPerComponent = layout.siz.precision >= 1 && layout.siz.precision <= 16 ? layout.siz.precision : 0;
    d.minimumPdfVersion = 15;
    d.width = layout.siz.width;
    d.height = layout.siz.height;
    d.dpiX = layout.dpiX;
    d.dpiY = layout.dpiY;
    d.data.source = file.identity();
    d.data.append(DataSegment::Origin::SourceFile, 0, file.size());
    if (layout.bare) {
        const int n = layout.siz.components;
        d.colorSpace = ColorSpace::device(n == 1 ? ColorFamily::Gray : n == 3 ? ColorFamily::Rgb : ColorFamily::Cmyk);
    } else {
        if (layout.opacity)
            d.smaskInData = 1;
        const int colours = layout.opacity ? layout.components - 1 : layout.components;
        if (!options.honorIccProfile && layout.colour.method >= 2 && (colours == 1 || colours == 3 || colours == 4)) {
            // The caller asked to ignore the embedded profile: name a device
            // colour space, which takes precedence over the one in the data.
            d.colorSpace = ColorSpace::device(colours == 1 ? ColorFamily::Gray
                                              : colours == 3 ? ColorFamily::Rgb
                                                             : ColorFamily::Cmyk);
        } else if (const std::optional<ColorFamily> family = layout.enumeratedFamily(colours)) {
            // Named in the dictionary, as the decoders read it: left to the
            // data, Ghostscript draws greyscale through its own profiles,
            // up to 19 levels lighter or darker than the others.
            d.colorSpace = ColorSpace::device(*family);
        } else {
            d.colorSpaceInData = true;
        }
    }
    LoadResult r;
    // Samples of unusual depths, a codestream that does not end with its end
    // marker and an opacity component (readers differ on /SMaskInData,
    // poppler draws the colour as if it were opaque; every reader blends a
    // soft mask) are decoded without a word; so is a colour box without a
    // profile, with one. The others go in as they are when openjpeg decodes
    // them cleanly in a layout every reader draws.
    bool decode = layout.siz.unusualSamples || !layout.complete || layout.opacity || layout.colour.empty();
    if (layout.colour.empty())
        r.warning = "JPEG 2000 colour box without a profile: colour taken from the component count";
    if (!decode) {
        std::optional<CodedDataVerdict> verdict = std::move(environment.checkedAhead);
        if (!verdict)
            verdict = checkLayout(file, layout, environment.limits);
        decode = !verdict->passable;
        r.warning = verdict->damage;
    }
    if (!decode) {
        r.image = std::move(d);
        return r;
    }
    if (!decodeFitsLimits(layout, environment.limits))
        return loadFailure("JPEG 2000 image too large to decode");
    OpjDecode decoded = openjpegDecode(file, layout.whole(file), false);
    ColourNaming naming = layout.naming();
    if (!decoded.image && !layout.bare) {
        // Boxes openjpeg refuses (a colour box without a profile): the
        // codestream alone, with the colour the boxes name.
        decoded = openjpegDecode(file, layout.codestream, false);
        if (decoded.image && naming == ColourNaming::Named)
            decoded.image->color_space = enumeratedSpace(layout.colour.enumerated);
    }
    if (!decoded.image)
        return loadFailure("damaged JPEG 2000 image data (openjpeg: " + decoded.error + ")");
    if (decoded.image->x1 - decoded.image->x0 != d.width || decoded.image->y1 - decoded.image->y0 != d.height)
        return loadFailure("damaged JPEG 2000 image data");
    ImageDescription samples = d.geometryOnly();
    samples.minimumPdfVersion = d.minimumPdfVersion;
    std::string error;
    if (!writeDecoded(*decoded.image, naming, options, environment, samples, error))
        return loadFailure(error);
    if (!decoded.warning.empty())
        r.warning = "damaged or cut short JPEG 2000 data, drawn as far as it goes (openjpeg: " + decoded.warning + ")";
    else if (r.warning.empty() && !layout.opacity)  // a marked opacity is no surprise
        r.warning = layoutLine(undrawnLayout(*decoded.image, d.width, d.height, layout.siz.components, naming));
    r.image = std::move(samples);
    return r;
}

}  // namespace pdfengine::image
