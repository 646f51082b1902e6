/*
 * Loads an image file into an ImageDescription and provides small helpers for building one.
 * loadImageFile opens the file and sniffs its first bytes to settle or check the type. It then
 * takes any verdict a check made ahead for the same file identity and hands the file to one
 * format's loader. On success it points the file-backed data of the image and its soft masks at
 * the bytes already read, refuses a description readers could not draw, and copies source segments
 * to the spool when asked. The other functions cover palettes, soft masks, packed samples and
 * resolutions.
 */
#include "pdfengine/image/imageloader.h"

#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"

#include <cstring>

namespace pdfengine::image {

std::optional<ImageType> parseImageType(std::string_view name)
{
    static const std::pair<std::string_view, ImageType> names[] = {
        {"auto", ImageType::Auto}, {"jpeg", ImageType::Jpeg},   {"jpeg2000", ImageType::Jpeg2000},
        {"bmp", ImageType::Bmp},   {"gif", ImageType::Gif},     {"png", ImageType::Png},
        {"tiff", ImageType::Tiff},
    };
    for (const auto& [text, type] : names) {
        if (text.size() != name.size())
            continue;
        bool same = true;
        // Only ASCII A to Z are folded, so "PNG" and "Png" both give Png; any unknown name gives
        // nullopt.
        for (std::size_t i = 0; i < text.size() && same; ++i)
            same = text[i] == (name[i] >= 'A' && name[i] <= 'Z' ? name[i] - 'A' + 'a' : name[i]);
        if (same)
            return type;
    }
    return std::nullopt;
}

ImageType sniffImageType(const unsigned char* head, std::size_t length)
{
    // Each signature needs its whole length in head, so a file shorter than a signature cannot
    // match it.
    auto starts = [&](const char* magic, std::size_t n) {
        return length >= n && std::memcmp(head, magic, n) == 0;
    };
    // SOI; libjpeg skips stray bytes before the first marker after it.
    if (starts("\xFF\xD8", 2))
        return ImageType::Jpeg;
    if (starts("\x00\x00\x00\x0CjP  \r\n\x87\n", 12) || starts("\xFF\x4F\xFF\x51", 4))
        return ImageType::Jpeg2000;
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return ImageType::Png;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return ImageType::Gif;
    if (starts("BM", 2))
        return ImageType::Bmp;
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
        return ImageType::Tiff;
    return ImageType::Auto;
}

LoadResult loadFailure(std::string reason)
{
    LoadResult r;
    r.error = std::move(reason);
    return r;
}

std::string undrawableReason(const ImageDescription& d)
{
    const int bits = d.bitsPerComponent;
    const bool pdfDepth = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    if (d.width == 0 || d.height == 0)
        return "an image without pixels";
    // A depth of 0 means the depth is not written, which is allowed only with JPXDecode data.
    if (!(pdfDepth || (bits == 0 && d.filter == Filter::Jpx)))
        return std::to_string(bits) + "-bit samples";
    // When the JPX data carries its own colour space, the palette is not checked.
    if (d.colorSpace.kind == ColorSpace::Kind::Indexed && !d.colorSpaceInData) {
        const std::size_t base = std::size_t(componentCount(d.colorSpace.family));
        // A 768-byte RGB palette gives 256 entries. A 770-byte one also gives 256 but leaves a
        // remainder, so it is refused.
        const std::size_t entries = d.colorSpace.palette.size() / base;
        if (entries == 0 || entries > 256 || d.colorSpace.palette.size() % base != 0)
            return "a palette of " + std::to_string(entries) + " entries";
        if (bits > 8)
            return "palette indices of " + std::to_string(bits) + " bits";
    }
    if (d.colorSpace.kind == ColorSpace::Kind::IccBased && d.colorSpace.iccProfile.empty())
        return "an empty colour profile";
    // A colour key holds a minimum and a maximum per component; an Indexed image counts as one
    // component, so its key has two numbers.
    if (!d.colorKeyMask.empty() && d.colorKeyMask.size() != std::size_t(2 * d.colorSpace.components()))
        return "a colour key of the wrong length";
    if (d.softMask) {
        const int maskBits = d.softMask->bitsPerComponent;
        if (d.softMask->width == 0 || d.softMask->height == 0 ||
            !(maskBits == 1 || maskBits == 2 || maskBits == 4 || maskBits == 8 || maskBits == 16))
            return "a soft mask of " + std::to_string(maskBits) + "-bit samples";
    }
    return {};
}

bool pixelCountAllowed(std::uint64_t width, std::uint64_t height, const ImageLimits& limits)
{
    if (width == 0 || height == 0 || width > limits.maxDimension || height > limits.maxDimension)
        return false;
    return width * height <= limits.maxPixels;  // both below 2^18: no overflow
}

std::string paletteOverrunLine(std::size_t entries, int highestIndex, const std::string& kind)
{
    // A negative highest index, or one inside the palette, needs no line. With 16 entries and a
    // highest index of 20, the line names index 20.
    if (highestIndex < 0 || std::size_t(highestIndex) < entries)
        return {};
    return kind + " pixels index past its palette of " + std::to_string(entries) + (entries == 1 ? " colour" : " colours") +
           " (up to index " + std::to_string(highestIndex) + "); those pixels drawn black";
}

std::string padPalette(std::vector<std::uint8_t>& palette, int highestIndex, const std::string& kind)
{
    // This works on three bytes per entry, so it suits RGB palettes only. Zero bytes add black
    // entries up to the highest index: 16 entries and index 20 grow the palette from 48 to 63
    // bytes.
    std::string line = paletteOverrunLine(palette.size() / 3, highestIndex, kind);
    if (!line.empty())
        palette.resize((std::size_t(highestIndex) + 1) * 3, 0);
    return line;
}

void attachSoftMask(ImageDescription& d, ImageData alpha, int bits)
{
    // The mask takes the image's size, its data is declared Flate, and its depth is whatever the
    // caller passes.
    d.softMask = std::make_unique<ImageDescription>();
    d.softMask->width = d.width;
    d.softMask->height = d.height;
    d.softMask->bitsPerComponent = bits;
    d.softMask->filter = Filter::Flate;
    d.softMask->data = std::move(alpha);
    // /SMask needs PDF 1.4, written as 14 in the tens form.
    d.minimumPdfVersion = std::max(d.minimumPdfVersion, 14);
}

// Colour rows go to the image's own data. Alpha rows, when asked for, go to separate data that
// becomes a soft mask only at finish.
DecodedRowSpool::DecodedRowSpool(SpoolFile& spool, ImageDescription& d, bool withAlpha)
    : m_image(d), m_colour(std::make_unique<SpoolWriter>(spool, d.data, true))
{
    if (withAlpha)
        m_alpha = std::make_unique<SpoolWriter>(spool, m_alphaData, true);
}

DecodedRowSpool::~DecodedRowSpool() = default;

void DecodedRowSpool::writeRow(const std::uint8_t* colour, std::size_t colourBytes, const std::uint8_t* alpha,
                               std::size_t alphaBytes)
{
    m_colour->write(colour, colourBytes);
    if (m_alpha)
        m_alpha->write(alpha, alphaBytes);
}

void DecodedRowSpool::finish(int alphaBits)
{
    // Call finish once, after every row; only then is the alpha data attached as the mask.
    m_colour->finish();
    if (m_alpha) {
        m_alpha->finish();
        attachSoftMask(m_image, std::move(m_alphaData), alphaBits);
    }
}

void putSample(std::uint8_t* row, std::uint64_t index, int bits, std::uint32_t value)
{
    // Sixteen-bit samples are written big-endian, the byte order PDF reads.
    if (bits == 16) {
        row[index * 2] = static_cast<std::uint8_t>(value >> 8);
        row[index * 2 + 1] = static_cast<std::uint8_t>(value & 0xFF);
    } else if (bits == 8) {
        row[index] = static_cast<std::uint8_t>(value);
    } else {
        // Narrower samples are ORed in, most significant bits first, so the row must start zeroed
        // and value must fit in bits. Example: 4 bits at index 3 is bit 12, which is byte 1 with
        // shift 0, the low nibble.
        const std::uint64_t bit = index * std::uint64_t(bits);
        row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (value << (8 - bits - int(bit % 8))));
    }
}

double dotsPerInch(double value, int unit)
{
    double dpi = 0;
    // The units are per inch, per centimetre and per metre; 3780 per metre gives about 96 dpi. A
    // NaN value fails the range test and gives 0.
    switch (unit) {
    case 1: dpi = value; break;
    case 2: dpi = value * 2.54; break;
    case 3: dpi = value * 0.0254; break;
    default: return 0;
    }
    // Values outside this range are damaged headers, not resolutions.
    if (!(dpi >= 1.0 && dpi <= 100000.0))
        return 0;
    return dpi;
}

LoadResult loadImageFile(ImageType type, const std::string& path, const LoadOptions& options,
                         LoadEnvironment& environment)
{
    std::string error;
    auto file = SourceFile::open(path, error);
    if (!file)
        return loadFailure(error);
    unsigned char head[16] = {};
    // Up to 16 bytes are read; a shorter file gives fewer, and only those are sniffed.
    const std::size_t got = file->readSome(0, head, sizeof head);
    const ImageType sniffed = sniffImageType(head, got);
    // An unrecognised file asked for as auto stays Auto and is refused just below.
    if (type == ImageType::Auto)
        type = sniffed;
    // A file whose content is of another type than the one asked for is
    // refused, so that the caller's next attempt with "auto" finds it.
    if (sniffed != type || type == ImageType::Auto)
        return loadFailure("'" + path + "' is not an image of the requested type");

    LoadResult result;
    // The verdict is cleared on entry and again by forgetVerdict's destructor, on return or when
    // an exception leaves the call. A check made for this file is therefore not left behind for
    // the next load.
    environment.checkedAhead.reset();
    struct ForgetVerdict {
        LoadEnvironment& environment;
        ~ForgetVerdict() { environment.checkedAhead.reset(); }
    } forgetVerdict {environment};
    try {
        if (environment.checks)
            environment.checkedAhead = environment.checks->take(file->identity());
        // The bytes the check read are this file's: the load and the write
        // take them instead of reading the file again.
        if (environment.checkedAhead && environment.checkedAhead->bytes)
            file->adopt(std::move(environment.checkedAhead->bytes));
        // The kinds whose coded data is checked are read whole, once, for
        // the check, the load's reads and the write.
        if (type == ImageType::Jpeg || type == ImageType::Jpeg2000)
            file->readWhole(WholeReadLimit);
        switch (type) {
        case ImageType::Jpeg: result = loadJpeg(*file, options, environment); break;
        case ImageType::Jpeg2000: result = loadJpeg2000(*file, options, environment); break;
        case ImageType::Png: result = loadPng(*file, options, environment); break;
        case ImageType::Gif: result = loadGif(*file, options, environment); break;
        case ImageType::Bmp: result = loadBmp(*file, options, environment); break;
        case ImageType::Tiff: result = loadTiff(*file, options, environment); break;
        case ImageType::Auto: break;
        }
    } catch (const ImageDataError& e) {
        return loadFailure(e.what());
    } catch (const std::bad_alloc&) {
        return loadFailure("not enough memory to load '" + path + "'");
    }
    // A loader's own failure is returned as it stands, with its error.
    if (!result.image)
        return result;
    // Data that comes from the file goes out from the bytes read, where the
    // file was read whole.
    if (file->bytes())
        for (ImageDescription* d = &*result.image; d; d = d->softMask.get())
            if (d->data.usesSourceFile() && d->data.source == file->identity())
                d->data.held = file->bytes();
    // The check runs after the loader, so every format is held to the same rules.
    if (const std::string reason = undrawableReason(*result.image); !reason.empty())
        return loadFailure("'" + path + "' would become an image that PDF readers cannot draw (" + reason + ")");
    // Copying comes last, after the drawability check, so a refused image copies nothing.
    if (options.copySourceData) {
        for (ImageDescription* d = &*result.image; d; d = d->softMask.get())
            if (!copySourceSegmentsToSpool(d->data, environment.spool))
                return loadFailure("cannot copy the data of '" + path + "'");
    }
    return result;
}

}  // namespace pdfengine::image
