// GIF files: the first frame, drawn onto the logical screen, with its palette
// (the frame's local table, else the global one, else a grey ramp) as /Indexed
// and its transparent colour as a colour-key mask.
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"

#include <gif_lib.h>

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
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return loadFailure("damaged GIF image descriptor");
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
        if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
            return loadFailure("damaged GIF image descriptor");
        std::uint32_t width = gif->SWidth > 0 ? std::uint32_t(gif->SWidth) : std::uint32_t(frame.Width);
        std::uint32_t height = gif->SHeight > 0 ? std::uint32_t(gif->SHeight) : std::uint32_t(frame.Height);
        if (!pixelCountAllowed(width, height, environment.limits) ||
            std::uint64_t(width) * height > environment.limits.maxDecodedBytes ||
            std::uint64_t(frame.Width) * std::uint64_t(frame.Height) > environment.limits.maxDecodedBytes)
            return loadFailure("GIF image size out of range");
        if (transparent >= colours)
            transparent = -1;
        int background = gif->SBackGroundColor < colours ? gif->SBackGroundColor : 0;
        if (transparent >= 0)
            background = transparent;

        // The frame's rows, in display order; pixels outside the screen are cut.
        std::vector<std::uint8_t> canvas(std::size_t(width) * height, static_cast<std::uint8_t>(background));
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        auto store = [&](int row) {
            const std::int64_t y = std::int64_t(frame.Top) + row;
            if (y >= std::int64_t(height))
                return;
            for (int x = 0; x < frame.Width; ++x) {
                const std::int64_t cx = std::int64_t(frame.Left) + x;
                if (cx < std::int64_t(width))
                    canvas[std::size_t(y) * width + std::size_t(cx)] =
                        line[std::size_t(x)] < colours ? line[std::size_t(x)] : static_cast<std::uint8_t>(background);
            }
        };
        if (frame.Interlace) {
            static const int offsets[4] = {0, 4, 2, 1};
            static const int steps[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = offsets[pass]; row < frame.Height; row += steps[pass]) {
                    if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                        return loadFailure("damaged GIF image data");
                    store(row);
                }
        } else {
            for (int row = 0; row < frame.Height; ++row) {
                if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                    return loadFailure("damaged GIF image data");
                store(row);
            }
        }

        ImageDescription d;
        d.width = width;
        d.height = height;
        d.bitsPerComponent = bitsFor(colours);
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
        SpoolWriter out(environment.spool, d.data, true);
        const int bits = d.bitsPerComponent;
        std::vector<std::uint8_t> packed((std::size_t(width) * bits + 7) / 8);
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* src = canvas.data() + std::size_t(y) * width;
            if (bits == 8) {
                out.write(src, width);
                continue;
            }
            std::fill(packed.begin(), packed.end(), 0);
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::size_t bit = std::size_t(x) * bits;
                packed[bit / 8] |= static_cast<std::uint8_t>(src[x] << (8 - bits - bit % 8));
            }
            out.write(packed.data(), packed.size());
        }
        out.finish();
        LoadResult r;
        r.image = std::move(d);
        return r;
    }
    return loadFailure("GIF file with too many records");
}

}  // namespace pdfengine::image
