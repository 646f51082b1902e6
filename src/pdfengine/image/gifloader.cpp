// GIF files: the first frame, drawn onto the logical screen (widened to hold
// the frame where the frame reaches past it), with its palette (the frame's
// local table, else the global one, else a grey ramp) as /Indexed and its
// transparent colour as a colour-key mask. giflib decodes the frame, except
// where its minimum code size is above what giflib reads (8) but within what
// the format's 12-bit codes allow (11): our own decoder reads those.
#include "pdfengine/image/giflzw.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"

#include <gif_lib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pdfengine::image {

namespace {

struct GifInput {
    const SourceFile* file;
    std::uint64_t position;
};

int readCallback(GifFileType* gif, GifByteType* out, int length)
{
    auto* input = static_cast<GifInput*>(gif->UserData);
    if (length <= 0)
        return 0;
    const std::size_t n = input->file->readSome(input->position, out, static_cast<std::size_t>(length));
    input->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

int bitsFor(int colours)
{
    if (colours <= 2)
        return 1;
    if (colours <= 4)
        return 2;
    if (colours <= 16)
        return 4;
    return 8;
}

// The palette of a frame that has neither a local nor a global colour table:
// an even grey ramp from black to white, as long as the colour table that the
// logical screen descriptor's size field announces (the field is written even
// when the table flag is off), which is what the usual decoders show.
std::vector<GifColorType> greyRamp(std::uint8_t screenFlags)
{
    const int count = 2 << (screenFlags & 0x07);
    std::vector<GifColorType> ramp(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto grey = static_cast<GifByteType>((i * 255 + (count - 1) / 2) / (count - 1));
        ramp[static_cast<std::size_t>(i)] = {grey, grey, grey};
    }
    return ramp;
}

// The entry a pixel that indexes past its colour table is drawn as: the
// table's first, as ImageMagick draws it (giflib hands the index on as it
// is; Pillow shows a grey of the index's value, giflib's gif2rgb reads past
// its table). Not the background: the screen's background index names an
// entry of the global table, not of a frame's local one.
constexpr std::uint8_t PastPaletteIndex = 0;

// The line of pixels that index past their colour table (`table` names it),
// whose highest index is `beyond`.
std::string pastPaletteLine(const std::string& table, int colours, int beyond, int transparent)
{
    return "GIF pixels index past " + table + " of " + std::to_string(colours) + " colours (up to index " +
           std::to_string(beyond) + "); those pixels drawn as entry 0 of that table" +
           (transparent == PastPaletteIndex ? ", which is transparent" : "");
}

// The rows of a frame in the order its data gives them (pass by pass when
// interlaced). A row takes memory only once its data has been decoded: a few
// hundred bytes of file may announce a frame of 65535 x 4096 pixels, and a
// frame whose data ends early must cost what the file holds, not what its
// descriptor announces.
using FrameRows = std::vector<std::vector<std::uint8_t>>;

// Where row `row` (from the top) of an interlaced frame of `height` rows
// comes in its data: after every row of the earlier passes, which take every
// 8th row from 0, every 8th from 4, every 4th from 2 and every 2nd from 1.
std::size_t interlacedDataIndex(int row, int height)
{
    static const int offsets[4] = {0, 4, 2, 1};
    static const int steps[4] = {8, 8, 4, 2};
    std::size_t before = 0;
    for (int pass = 0; pass < 3; ++pass) {
        if (row % steps[pass] == offsets[pass])
            return before + std::size_t((row - offsets[pass]) / steps[pass]);
        if (height > offsets[pass])
            before += std::size_t((height - offsets[pass] + steps[pass] - 1) / steps[pass]);
    }
    return before + std::size_t(row / 2);  // the odd rows
}

// Why a frame's pixel data could not be decoded, from giflib's error code.
const char* imageDataFailure(int error)
{
    switch (error) {
    case D_GIF_ERR_READ_FAILED:
        return "truncated GIF image data";
    case D_GIF_ERR_EOF_TOO_SOON:
        return "GIF image data ending before the frame is full";
    default:
        return "damaged GIF image data";
    }
}

// Decodes the rows of the current frame (its descriptor read) with
// `readLine`, which fills a line of indices and answers null or why it
// could not; indices beyond the palette become PastPaletteIndex (the
// highest of them is kept in `beyond`, -1 when there is none). Stops at the
// first row the data cannot give. Answers null when every row was decoded,
// else the reason.
template <typename Index, typename ReadLine>
const char* decodeFrameRows(const GifImageDesc& frame, int colours, FrameRows& rows, int& beyond, ReadLine&& readLine)
{
    beyond = -1;
    const auto width = static_cast<std::size_t>(frame.Width);
    rows.clear();
    if (width == 0)
        return nullptr;  // an empty frame draws nothing on the screen
    std::vector<Index> line(width);
    for (int row = 0; row < frame.Height; ++row) {
        if (const char* failure = readLine(line))
            return failure;
        std::vector<std::uint8_t>& target = rows.emplace_back(width);
        for (std::size_t x = 0; x < width; ++x) {
            const bool inPalette = line[x] < colours;
            target[x] = inPalette ? static_cast<std::uint8_t>(line[x]) : PastPaletteIndex;
            beyond = inPalette ? beyond : std::max(beyond, int(line[x]));
        }
    }
    return nullptr;
}

// The minimum code size that made giflib refuse a frame, -1 when it refused
// it for another reason. giflib reads the whole descriptor (and its local
// colour table) and the code size byte before it refuses a size above 8:
// then `consumed` is just past that byte.
int refusedCodeSize(const SourceFile& file, std::uint64_t descriptorStart, std::uint64_t consumed)
{
    std::uint8_t flags = 0;
    if (!file.readAt(descriptorStart + 8, &flags, 1))
        return -1;
    const std::uint64_t table = (flags & 0x80) ? 3ull << ((flags & 7) + 1) : 0;
    const std::uint64_t at = descriptorStart + 9 + table;
    std::uint8_t size = 0;
    if (consumed != at + 1 || !file.readAt(at, &size, 1))
        return -1;
    return size;
}

}  // namespace

LoadResult loadGif(const SourceFile& file, const LoadOptions&, LoadEnvironment& environment)
{
    GifInput input {&file, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, readCallback, &error));
    if (!gif)
        return loadFailure("damaged GIF header");
    int transparent = -1;
    for (int records = 0; records < 100000; ++records) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return loadFailure("damaged GIF file");
        if (type == TERMINATE_RECORD_TYPE)
            return loadFailure("GIF file without an image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return loadFailure("damaged GIF extension");
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1))
                transparent = block[4];
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return loadFailure("damaged GIF extension");
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        const std::uint64_t descriptorStart = input.position;
        int wideCodeSize = 0;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            // Minimum code sizes of 9 to 11 are the format's (codes of at
            // most 12 bits) but not giflib's: our own decoder reads them.
            wideCodeSize = refusedCodeSize(file, descriptorStart, input.position);
            if (wideCodeSize > 11)
                return loadFailure("GIF image data with a minimum code size of " + std::to_string(wideCodeSize) +
                                   " (12-bit codes allow at most 11)");
            if (!GifWideCodeDecoder::handles(wideCodeSize))
                return loadFailure("damaged GIF image descriptor");
        }
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        std::vector<GifColorType> ramp;
        if (!map) {
            std::uint8_t screenFlags = 0;
            if (!file.readAt(10, &screenFlags, 1))
                return loadFailure("damaged GIF header");
            ramp = greyRamp(screenFlags);
        } else if (map->ColorCount <= 0 || map->ColorCount > 256 || !map->Colors) {
            return loadFailure("damaged GIF colour table");
        }
        const GifColorType* entries = map ? map->Colors : ramp.data();
        const int colours = map ? map->ColorCount : int(ramp.size());
        // giflib reads every field as an unsigned 16-bit number.
        if (frame.Width < 0 || frame.Height < 0 || frame.Left < 0 || frame.Top < 0)
            return loadFailure("damaged GIF image descriptor");
        // A frame that reaches past the logical screen, or lies wholly
        // outside it, widens the picture to hold it at its place (a screen
        // of 0 x 0 included), as web browsers draw a first frame.
        const std::uint32_t width = std::max(std::uint32_t(std::max(gif->SWidth, 0)),
                                             std::uint32_t(frame.Left) + std::uint32_t(frame.Width));
        const std::uint32_t height = std::max(std::uint32_t(std::max(gif->SHeight, 0)),
                                              std::uint32_t(frame.Top) + std::uint32_t(frame.Height));
        if (width == 0 || height == 0)
            return loadFailure("GIF image without pixels (a frame of 0 x 0 on a screen of 0 x 0)");
        if (!pixelCountAllowed(width, height, environment.limits) ||
            std::uint64_t(width) * height > environment.limits.maxDecodedBytes ||
            std::uint64_t(frame.Width) * std::uint64_t(frame.Height) > environment.limits.maxDecodedBytes)
            return loadFailure("GIF image size out of range");
        if (transparent >= colours)
            transparent = -1;
        int background = gif->SBackGroundColor < colours ? gif->SBackGroundColor : 0;
        if (transparent >= 0)
            background = transparent;

        FrameRows frameRows;
        const char* failure = nullptr;
        int beyond = -1;
        if (wideCodeSize) {
            GifWideCodeDecoder decoder(file, input.position, wideCodeSize);
            failure = decodeFrameRows<std::uint16_t>(frame, colours, frameRows, beyond,
                                                     [&](std::vector<std::uint16_t>& line) { return decoder.read(line); });
        } else {
            failure = decodeFrameRows<GifPixelType>(frame, colours, frameRows, beyond,
                                                    [&](std::vector<GifPixelType>& line) {
                                                        return DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR
                                                                   ? imageDataFailure(gif->Error)
                                                                   : nullptr;
                                                    });
        }
        if (failure)
            return loadFailure(failure);
        const auto frameWidth = static_cast<std::size_t>(frame.Width);

        ImageDescription d;
        d.width = width;
        d.height = height;
        // MuPDF ignores a colour key on indices below 8 bits unless it is
        // entry 0: a transparent entry other than 0 keeps 8-bit indices.
        d.bitsPerComponent = transparent > 0 ? 8 : bitsFor(colours);
        d.colorSpace = ColorSpace::device(ColorFamily::Rgb);
        d.colorSpace.kind = ColorSpace::Kind::Indexed;
        for (int i = 0; i < colours; ++i) {
            d.colorSpace.palette.push_back(entries[i].Red);
            d.colorSpace.palette.push_back(entries[i].Green);
            d.colorSpace.palette.push_back(entries[i].Blue);
        }
        if (transparent >= 0)
            d.colorKeyMask = {transparent, transparent};
        d.filter = Filter::Flate;
        // The picture row by row: the background with the frame drawn where
        // it lies. A large screen around a small frame costs one row of
        // memory, not a canvas.
        SpoolWriter out(environment.spool, d.data, true);
        const int bits = d.bitsPerComponent;
        const std::size_t packedBytes = (std::size_t(width) * bits + 7) / 8;
        std::vector<std::uint8_t> indices(width, static_cast<std::uint8_t>(background));
        std::vector<std::uint8_t> packed(packedBytes);
        const auto pack = [&](std::vector<std::uint8_t>& target) {
            std::fill(target.begin(), target.end(), 0);
            for (std::uint32_t x = 0; x < width; ++x)
                putSample(target.data(), x, bits, indices[x]);
        };
        pack(packed);
        const std::vector<std::uint8_t> backgroundRow = packed;
        const std::uint32_t left = std::uint32_t(frame.Left);
        const std::size_t visible = left < width ? std::min<std::size_t>(frameWidth, width - left) : 0;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::int64_t row = std::int64_t(y) - frame.Top;
            if (row < 0 || row >= frame.Height || visible == 0) {
                out.write(backgroundRow.data(), backgroundRow.size());
                continue;
            }
            const std::size_t dataIndex =
                frame.Interlace ? interlacedDataIndex(int(row), frame.Height) : std::size_t(row);
            std::copy_n(frameRows[dataIndex].data(), visible, indices.data() + left);
            if (bits == 8) {
                out.write(indices.data(), indices.size());
                continue;
            }
            pack(packed);
            out.write(packed.data(), packed.size());
        }
        out.finish();
        LoadResult r;
        r.image = std::move(d);
        if (beyond >= 0)
            r.warning = pastPaletteLine(frame.ColorMap ? "its local colour table"
                                        : gif->SColorMap ? "its global colour table"
                                                         : "the grey ramp that stands in for its missing colour table",
                                        colours, beyond, transparent);
        return r;
    }
    return loadFailure("GIF file with too many records");
}

}  // namespace pdfengine::image
