// JPEG 2000 files (JP2/JPX boxes or a bare codestream) go into the PDF
// unchanged as JPXDecode data only in the kinds every mainstream reader
// draws as the decoders do (passableKind: 8-bit sRGB or grey JP2 files
// without channel definitions, palettes or subsampling) and only when
// openjpeg decodes them without an error. The others are decoded with
// openjpeg and written losslessly, 16 bits kept, as openjpeg's own tools
// show them: a bare codestream by its component count (four are RGB and
// alpha), YCbCr turned into RGB where openjpeg turns it, CIELab into sRGB,
// an opacity component as a soft mask, an embedded profile kept, one too
// short to be a profile ignored (with a line). Damage that openjpeg works
// around (data cut short, boxes it refuses) is decoded as far as it goes,
// with a line. What a decode would cost is judged from the header first,
// and every decode holds its share of the process's decode budget.
#include "pdfengine/image/codedcheck.h"
#include "pdfengine/image/decodebudget.h"
#include "pdfengine/image/iccprofile.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/labcolour.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"
#include "pdfengine/stop.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <openjpeg.h>

namespace pdfengine::image {

namespace {

struct CodestreamSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;
    bool unusualSamples = false;    // a component not of 8 or 16 unsigned bits
    int precision = 0;              // bits of every component; 0 where they differ
    bool subsampled = false;        // a component spaced wider than the grid
    std::uint64_t tiles = 0;        // the tiles the grid is cut into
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
    const std::uint32_t tileWidth = in.u32be();
    const std::uint32_t tileHeight = in.u32be();
    const std::uint32_t tileX = in.u32be();
    const std::uint32_t tileY = in.u32be();
    const std::uint32_t csiz = in.u16be();
    // The first tile holds the image's first sample.
    if (in.failed() || xo >= xsiz || yo >= ysiz || csiz == 0 || csiz > 16384 || length < 38 + 3 * csiz ||
        tileWidth == 0 || tileHeight == 0 || tileX > xo || tileY > yo || std::uint64_t(tileX) + tileWidth <= xo ||
        std::uint64_t(tileY) + tileHeight <= yo)
        return false;
    out.width = xsiz - xo;
    out.height = ysiz - yo;
    out.components = int(csiz);
    out.tiles = ((std::uint64_t(xsiz) - tileX + tileWidth - 1) / tileWidth) *
                ((std::uint64_t(ysiz) - tileY + tileHeight - 1) / tileHeight);
    for (std::uint32_t i = 0; i < csiz; ++i) {
        const std::uint32_t ssiz = in.u8();
        const std::uint32_t dx = in.u8(), dy = in.u8();
        out.subsampled = out.subsampled || dx != 1 || dy != 1;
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

// openjpeg cannot be stopped once it decodes, and a large picture takes it
// seconds. So a decode runs on a thread of its own, which owns all it uses
// (a duplicate of the file, the decode's share of the budget), while the
// load waits for it asking its stop check (stop.h). A stopped load leaves
// with Stopped at once and the decode finishes alone: its memory and its
// share of the budget are given back when it ends, and until then the
// budget holds the decodes that come after it back.
struct DecodeAlone {
    std::unique_ptr<SourceFile> file;
    OpjSource source;
    bool strict = false;
    DecodeBudget::Reservation held;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    OpjDecode decoded;
};

// openjpegDecode as a stop check can end it; `held` (the decode's share of
// the budget) is the decode's while it runs and comes back with its end.
OpjDecode stoppableDecode(const SourceFile& file, const OpjSource& source, bool strict,
                          DecodeBudget::Reservation& held)
{
    auto work = std::make_shared<DecodeAlone>();
    work->file = file.duplicate();
    if (!work->file)
        return openjpegDecode(file, source, strict);  // no descriptor to spare: here, as it comes
    work->source = source;
    work->strict = strict;
    work->held = std::move(held);
    try {
        std::thread([work] {
            OpjDecode decoded;
            try {
                decoded = openjpegDecode(*work->file, work->source, work->strict);
            } catch (const std::bad_alloc&) {
                decoded.error = "out of memory";
            }
            const std::lock_guard<std::mutex> lock(work->mutex);
            work->decoded = std::move(decoded);
            work->done = true;
            work->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        held = std::move(work->held);
        return openjpegDecode(file, source, strict);  // no thread to spare: here, as it comes
    }
    std::unique_lock<std::mutex> lock(work->mutex);
    while (!work->ended.wait_for(lock, std::chrono::milliseconds(10), [&] { return work->done; })) {
        lock.unlock();
        pollStop();
        lock.lock();
    }
    held = std::move(work->held);
    return std::move(work->decoded);
}

// What the boxes of a JP2 file say of its colour (a bare codestream says
// nothing).
struct ColourBoxes {
    int method = 0;              // of the first colr box; 0 none
    std::uint32_t enumerated = 0;
    std::uint64_t profileLength = 0;
    bool palette = false;        // a pclr box
    // CIELab's ranges and offsets (L*, a*, b*), where the colour box gives
    // them; else the defaults for the components' depth.
    std::optional<std::array<std::uint32_t, 6>> labRanges;
    // Why the profile of a colr box, header and all, cannot map colours
    // (iccprofile.h); empty where it can or where there is no profile.
    std::string profileFault;
    // A colr box that names no colour: a profile too short to hold even a
    // profile's header, which openjpeg refuses and PDF readers take as a
    // colour space of their guess. Treated as no colr box at all.
    bool empty() const { return (method == 2 || method == 3) && profileLength < 128; }
    // A colr box whose profile cannot map colours (poppler and Ghostscript
    // would draw a photo through a singular matrix as a green rectangle):
    // treated as an empty one.
    bool namesNoColour() const { return empty() || !profileFault.empty(); }
    bool lab() const { return method == 1 && enumerated == 14; }
};

// What names the components' colour: the file's colour box, or nothing (a
// bare codestream, or a JP2 file without a usable colour box), which the
// decoders read by the component count: one grey, two grey and alpha, three
// RGB, four RGB and alpha.
enum class ColourNaming { Named, Unnamed };

// How the decoded components make the picture.
struct ComponentRoles {
    std::vector<int> colour;
    int alpha = -1;
    bool ycc = false;            // YCbCr to turn into RGB
    bool extendedYcc = false;    // e-sYCC
};

// Whether openjpeg's own decoder turns these three components from YCbCr
// into RGB: those of a file that names sYCC, and those whose second and
// third are subsampled however the file names them, where the chroma is
// subsampled 4:2:0 or 4:2:2 (or not at all) against a full-size luma. Other
// layouts (every component subsampled alike) it writes as they are.
bool turnedFromYcc(const opj_image_t& image, const std::vector<int>& colour)
{
    const opj_image_comp_t& y = image.comps[colour[0]];
    const opj_image_comp_t& cb = image.comps[colour[1]];
    const opj_image_comp_t& cr = image.comps[colour[2]];
    const bool named = image.color_space == OPJ_CLRSPC_SYCC;
    const bool guessed = y.dx == y.dy && cb.dx != 1 && image.color_space != OPJ_CLRSPC_EYCC;
    const bool chromaAlike = cb.dx == cr.dx && cb.dy == cr.dy;
    const bool convertible = y.dx == 1 && y.dy == 1 && chromaAlike &&
                             ((cb.dx == 2 && (cb.dy == 2 || cb.dy == 1)) || (cb.dx == 1 && cb.dy == 1));
    return (named || guessed) && convertible;
}

// The roles of the components openjpeg decoded: marked opacity is alpha,
// the others colour, as `naming` says; a fourth component of a file that
// names sRGB is alpha too. YCbCr as turnedFromYcc says.
ComponentRoles componentRoles(const opj_image_t& image, ColourNaming naming)
{
    ComponentRoles roles;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        if (image.comps[i].alpha && roles.alpha < 0)
            roles.alpha = int(i);
        else if (!image.comps[i].alpha)
            roles.colour.push_back(int(i));
    }
    const bool fourthIsAlpha = naming == ColourNaming::Unnamed || image.color_space == OPJ_CLRSPC_SRGB;
    if (roles.alpha < 0 && (roles.colour.size() == 2 || (roles.colour.size() == 4 && fourthIsAlpha))) {
        roles.alpha = roles.colour.back();
        roles.colour.pop_back();
    }
    if (roles.colour.size() == 3) {
        roles.ycc = turnedFromYcc(image, roles.colour);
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

// CIELab samples of a depth as colours: L* = (v - offset) * range / max,
// and the same for a* and b*, with the file's ranges and offsets or the
// defaults for the depth (L* 0 to 100, a* over 170 and b* over 200 around
// the middle of the range and three eighths of it).
class LabComponents {
public:
    LabComponents(const ColourBoxes& colour, OPJ_UINT32 prec)
    {
        const double top = double((std::uint64_t(1) << prec) - 1);
        const std::uint64_t half = std::uint64_t(1) << (prec - 1);
        const std::array<std::uint32_t, 6> ranges =
            colour.labRanges.value_or(std::array<std::uint32_t, 6> {
                100, 0, 170, std::uint32_t(half), 200, std::uint32_t((half >> 1) + (half >> 2))});
        for (int k = 0; k < 3; ++k) {
            m_scale[std::size_t(k)] = double(ranges[std::size_t(2 * k)]) / top;
            m_offset[std::size_t(k)] = double(ranges[std::size_t(2 * k + 1)]);
        }
    }
    // Encoded sRGB from 0 to 1.
    std::array<double, 3> toRgb(const std::int64_t* v) const
    {
        const auto at = [&](int k) { return (double(v[k]) - m_offset[std::size_t(k)]) * m_scale[std::size_t(k)]; };
        return m_convert(at(0), at(1), at(2));
    }

private:
    std::array<double, 3> m_scale {}, m_offset {};
    LabToSrgb m_convert;
};

// Writes openjpeg's decoded image as 8-bit (depths below 9) or 16-bit
// samples, Flate compressed, with an alpha component as a soft mask:
// subsampled components widened to the image's size, YCbCr and CIELab
// turned into RGB. False (with a reason) for a layout no PDF colour space
// holds.
bool writeDecoded(const opj_image_t& image, ColourNaming naming, const ColourBoxes& colourBoxes, const LoadOptions& options,
                  LoadEnvironment& environment, ImageDescription& d, std::string& error)
{
    const ComponentRoles roles = componentRoles(image, naming);
    const int colours = int(roles.colour.size());
    const bool lab = naming == ColourNaming::Named && colourBoxes.lab() && colours == 3 && !roles.ycc;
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
    if (options.honorIccProfile && image.icc_profile_buf && image.icc_profile_len > 0 && !roles.ycc && !roles.extendedYcc &&
        !lab && !colourBoxes.namesNoColour()) {
        std::vector<std::uint8_t> profile(image.icc_profile_buf, image.icc_profile_buf + image.icc_profile_len);
        if (const std::string misfit = iccProfileMisfit(profile, colours); !misfit.empty()) {
            error = iccProfileRefusal(misfit);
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
    std::optional<LabComponents> labComponents;
    if (lab)
        labComponents.emplace(colourBoxes, image.comps[roles.colour[0]].prec);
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
            if (lab) {
                const std::array<double, 3> rgb = labComponents->toRgb(v);
                for (int k = 0; k < 3; ++k) {
                    std::uint64_t sample = std::uint64_t(std::lround(rgb[std::size_t(k)] * outMax));
                    if (premultiplied)
                        sample = unpremultiplied(sample, a, outMax);
                    putSample(row.data(), std::uint64_t(x) * 3 + std::uint64_t(k), outBits, static_cast<std::uint32_t>(sample));
                }
                putSample(alphaRow.data(), x, outBits, static_cast<std::uint32_t>(a));
                continue;
            }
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
    // A cdef box that does more than name every component a colour in the
    // order they come.
    bool channelsReordered = false;
    std::string channelDamage;  // what is wrong with the cdef box
    int components = 0;         // of the JP2 image header
    ColourBoxes colour;
    double dpiX = 0, dpiY = 0;

    ColourNaming naming() const
    {
        return bare || colour.method == 0 || colour.namesNoColour() ? ColourNaming::Unnamed : ColourNaming::Named;
    }
    OpjSource whole(const SourceFile& file) const { return bare ? codestream : OpjSource {false, 0, file.size()}; }
};

// Reads the boxes (a file cut short leaves its codestream box, the last
// one, running past the end: it is read as far as it goes) and the SIZ
// marker; the reason when the file is not a JPEG 2000 image. A colour
// profile of at most `maxProfileBytes` is judged (iccprofile.h).
std::string readJpeg2000Layout(const SourceFile& file, Jpeg2000Layout& out, std::uint64_t maxProfileBytes)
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
                        if (out.colour.lab() && inner.end - inner.contentStart >= 7 + 28) {
                            std::array<std::uint32_t, 6> ranges {};
                            for (std::uint32_t& v : ranges)
                                v = sub.u32be();
                            out.colour.labRanges = ranges;
                        }
                    } else if (out.colour.method == 2 || out.colour.method == 3) {
                        out.colour.profileLength = inner.end - std::min(inner.end, inner.contentStart + 3);
                        // Judged where it is of a size a profile may have
                        // (a larger one is left to the decode, as it was).
                        std::vector<std::uint8_t> profile;
                        sub.skip(2);  // precedence, approximation
                        if (!out.colour.empty() && out.colour.profileLength <= maxProfileBytes &&
                            sub.bytes(profile, out.colour.profileLength, maxProfileBytes))
                            out.colour.profileFault = iccProfileFault(profile);
                    }
                } else if (inner.type == fourcc("pclr")) {
                    out.colour.palette = true;
                } else if (inner.type == fourcc("cdef")) {
                    const std::uint32_t n = sub.u16be();
                    out.channelsReordered = n != std::uint32_t(std::max(out.components, 0));
                    for (std::uint32_t i = 0; i < n && i < 16384 && !sub.failed(); ++i) {
                        const std::uint32_t component = sub.u16be();
                        const std::uint32_t type = sub.u16be();
                        const std::uint32_t association = sub.u16be();
                        out.channelsReordered = out.channelsReordered || type != 0 || association != component + 1;
                        if (type == 1 || type == 2)
                            out.opacity = true;
                        if (component >= std::uint32_t(std::max(out.components, 0)) && out.channelDamage.empty())
                            out.channelDamage = "its channel definition names component " + std::to_string(component) +
                                                " of " + std::to_string(out.components);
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

// A number with its thousands apart, as a line shows it.
std::string grouped(std::uint64_t n)
{
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ' ';
        text += digits[i];
    }
    return text;
}

// An amount of memory as a line gives it: MB from one up, KB below.
std::string sizeText(std::uint64_t bytes)
{
    return bytes >= (1u << 20) ? grouped(bytes >> 20) + " MB" : grouped((bytes + 1023) >> 10) + " KB";
}

// What openjpeg holds to decode the file, judged from its header: every
// sample as a 32-bit integer in the picture (a picture of one tile is
// decoded in place), twice a tile's samples more where there are several
// (the tile and its code-blocks), and its bookkeeping of each component of
// every tile the grid is cut into (about 3 KB, whether the tile has data or
// not).
std::uint64_t decodeBytes(const Jpeg2000Layout& layout)
{
    const std::uint64_t components = std::uint64_t(layout.siz.components);
    const std::uint64_t picture = std::uint64_t(layout.siz.width) * layout.siz.height * components * 4;
    const std::uint64_t tiles = std::max<std::uint64_t>(1, layout.siz.tiles);
    const std::uint64_t tile = tiles > 1 ? (picture + tiles - 1) / tiles * 2 : 0;
    return picture + tile + tiles * (components * 3072 + 1024);
}

// Why the file is not decoded at all, judged from its header: the work its
// decode would take passes what its data can ask for or the budget of one
// decode. Every tile present in a codestream takes at least its 14 bytes of
// tile-part header, so a grid of more tiles than its data can hold is
// damage whose bookkeeping alone could take gigabytes.
std::string excessiveWork(const Jpeg2000Layout& layout, const ImageLimits& limits)
{
    const std::uint64_t bytes = layout.codestream.end - layout.codestream.start;
    const std::uint64_t room = bytes / 14;
    if (layout.siz.tiles > std::max<std::uint64_t>(room, 1))
        return "damaged JPEG 2000 codestream: " + grouped(bytes) + " bytes declare " + grouped(layout.siz.tiles) +
               " tiles, room for at most " + grouped(room);
    const std::uint64_t need = decodeBytes(layout);
    if (need > limits.maxDecodedBytes)
        return "JPEG 2000 image too large to decode: it needs about " + sizeText(need) + ", more than the " +
               sizeText(limits.maxDecodedBytes) + " allowed for one image";
    return {};
}

// Why the file may not go into the PDF as it is, judged from its boxes
// before any decode; empty for the kinds that every mainstream reader draws
// as openjpeg decodes them: a JP2 file whose colour box names sRGB for three
// components or greyscale for one, of 8-bit unsigned samples at the grid's
// size, without a palette or a channel definition other than the components
// in their order, ending with its end marker.
// The others some reader draws otherwise: a bare codestream (Ghostscript
// draws some blank, and readers take four components for CMYK where the
// decoders take RGB and alpha), 16-bit samples (Ghostscript draws some grey
// blank), CIELab, a channel definition (Ghostscript draws reordered colours
// swapped), subsampled components, profiles and palettes; these are decoded.
bool passableKind(const Jpeg2000Layout& layout)
{
    const bool named = layout.colour.method == 1 &&
                       ((layout.colour.enumerated == 16 && layout.components == 3) ||
                        (layout.colour.enumerated == 17 && layout.components == 1));
    return !layout.bare && named && layout.siz.precision == 8 && !layout.siz.unusualSamples && !layout.siz.subsampled &&
           !layout.channelsReordered && !layout.colour.palette && layout.complete &&
           layout.siz.components == layout.components;
}

CodedDataVerdict checkLayout(const SourceFile& file, const Jpeg2000Layout& layout, const ImageLimits& limits)
{
    CodedDataVerdict verdict;
    if (std::string excess = excessiveWork(layout, limits); !excess.empty()) {
        verdict.damage = std::move(excess);
        return verdict;
    }
    if (!passableKind(layout))
        return verdict;
    OpjDecode decoded;
    {
        DecodeBudget::Reservation held = DecodeBudget::shared().reserve(decodeBytes(layout));
        decoded = stoppableDecode(file, layout.whole(file), true, held);
    }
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
    if (std::string reason = readJpeg2000Layout(file, layout, limits.maxMetadataBytes); !reason.empty())
        return CodedDataVerdict {false, std::move(reason), nullptr};
    if (!pixelCountAllowed(layout.siz.width, layout.siz.height, limits))
        return CodedDataVerdict {false, "JPEG 2000 image size out of range", nullptr};
    return checkLayout(file, layout, limits);
}

LoadResult loadJpeg2000(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment)
{
    Jpeg2000Layout layout;
    if (std::string reason = readJpeg2000Layout(file, layout, environment.limits.maxMetadataBytes); !reason.empty())
        return loadFailure(reason);
    if (!pixelCountAllowed(layout.siz.width, layout.siz.height, environment.limits))
        return loadFailure("JPEG 2000 image size out of range");
    if (std::string excess = excessiveWork(layout, environment.limits); !excess.empty())
        return loadFailure(excess);
    ImageDescription d;
    d.filter = Filter::Jpx;
    // PDF lets a JPXDecode image name its depth, and some readers need it:
    // Ghostscript draws one with a /ColorSpace but no /BitsPerComponent as
    // 1-bit samples.
    d.bitsPerComponent = layout.siz.precision;
    d.minimumPdfVersion = 15;
    d.width = layout.siz.width;
    d.height = layout.siz.height;
    d.dpiX = layout.dpiX;
    d.dpiY = layout.dpiY;
    d.data.source = file.identity();
    d.data.append(DataSegment::Origin::SourceFile, 0, file.size());
    // Named in the dictionary, as the decoders read it: left to the data,
    // Ghostscript draws greyscale through its own profiles, up to 19 levels
    // lighter or darker than the others.
    d.colorSpace = ColorSpace::device(layout.components == 1 ? ColorFamily::Gray : ColorFamily::Rgb);
    LoadResult r;
    // Only the kinds every reader draws alike go in as they are, and only
    // when openjpeg decodes them cleanly; the others are decoded, a colour
    // box without a profile with a line.
    bool decode = !passableKind(layout);
    if (layout.colour.empty())
        r.warning = "JPEG 2000 colour box without a profile: colour taken from the component count";
    else if (!layout.colour.profileFault.empty())
        r.warning = iccProfileLeftOutLine("JPEG 2000", layout.colour.profileFault) +
                    "; colour taken from the component count";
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
    DecodeBudget::Reservation held = DecodeBudget::shared().reserve(decodeBytes(layout));
    OpjDecode decoded = stoppableDecode(file, layout.whole(file), false, held);
    ColourNaming naming = layout.naming();
    if (!decoded.image && !layout.bare) {
        // Boxes openjpeg refuses (a colour box without a profile, a channel
        // definition naming a component that is not there): the codestream
        // alone, with the colour the boxes name.
        const std::string boxError = decoded.error;
        decoded = stoppableDecode(file, layout.codestream, false, held);
        if (decoded.image && naming == ColourNaming::Named)
            decoded.image->color_space = enumeratedSpace(layout.colour.enumerated);
        if (decoded.image && !layout.colour.empty())
            r.warning += (r.warning.empty() ? "" : "; ") + ("damaged JPEG 2000 boxes" +
                         (layout.channelDamage.empty() ? "" : " (" + layout.channelDamage + ")") +
                         ": the picture read from its codestream alone (openjpeg: " + boxError + ")");
    }
    if (!decoded.image)
        return loadFailure("damaged JPEG 2000 image data (openjpeg: " + decoded.error + ")");
    if (decoded.image->x1 - decoded.image->x0 != d.width || decoded.image->y1 - decoded.image->y0 != d.height)
        return loadFailure("damaged JPEG 2000 image data");
    ImageDescription samples = d.geometryOnly();
    samples.minimumPdfVersion = d.minimumPdfVersion;
    std::string error;
    if (!writeDecoded(*decoded.image, naming, layout.colour, options, environment, samples, error))
        return loadFailure(error);
    if (!decoded.warning.empty())
        r.warning += (r.warning.empty() ? "" : "; ") +
                     ("damaged or cut short JPEG 2000 data, drawn as far as it goes (openjpeg: " + decoded.warning + ")");
    else if (r.warning.empty() && componentRoles(*decoded.image, naming).alpha < 0)  // opacity is no surprise
        r.warning = layoutLine(undrawnLayout(*decoded.image, d.width, d.height, layout.siz.components, naming));
    r.image = std::move(samples);
    return r;
}

}  // namespace pdfengine::image
