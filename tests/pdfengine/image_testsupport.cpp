/*
 * Builds a one-page PDF in memory through a Context, loads one image file into it, fits the image
 * to the page and parses the written bytes with qpdf so a test can inspect the image XObject. The
 * same bytes are written to a temporary file, which three external readers render to PPM. Each
 * rendering is reduced by sampling block centres and compared channel by channel, within a
 * tolerance, with an expected picture. Expected pictures come from libjpeg or openjpeg, or are
 * computed from TIFF and GIF fixture descriptions. expectPageShows gives the order the calls need:
 * load, check the warning, fit, finish, write the buffer, then render.
 */
#include "image_testsupport.h"

#include <algorithm>
#include <csetjmp>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include <openjpeg-2.5/openjpeg.h>
#include <tiffio.h>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/Buffer.hh>
#include "pdfengine/pagecopy/memoryinput.h"
#include "text_testsupport.h"

namespace pdfengine::test {

ImageDocument::ImageDocument(const std::string& compatibility, double width, double height)
{
    m_context.setParameter("imagewarning", "false");
    m_context.setParameter("compatibility", compatibility);
    // An empty file name keeps the output in memory, and finish and expectPageShows read it back
    // through buffer(); a result other than 1 is reported but construction goes on.
    EXPECT_EQ(m_context.beginDocument("", ""), 1) << m_context.errmsg();
    m_context.beginPage(width, height);
}

int ImageDocument::load(const std::string& type, const std::string& path, const std::string& options)
{
    // Returns the Context's image handle, which is negative when loading fails (expectPageShows
    // checks for this).
    return m_context.loadImage(type, path, options);
}

std::unique_ptr<QPDF> ImageDocument::finish()
{
    // The page is ended before the document is closed, and the buffer is read only after close, so
    // qpdf sees a complete file.
    m_context.endPage();
    m_context.close();
    auto pdf = std::make_unique<QPDF>();
    const std::string& bytes = m_context.buffer();
    // The reader keeps its own copy: callers use the document after this
    // ImageDocument (and the Context holding the bytes) is gone.
    pdf->processInputSource(pdfengine::makeMemoryInput("out.pdf", bytes));
    return pdf;
}

QPDFObjectHandle firstPageXObject(QPDF& pdf)
{
    auto pages = pdf.getAllPages();
    if (pages.empty())
        return QPDFObjectHandle::newNull();
    // A page without /Resources gives null handles here rather than throwing, so the dictionary
    // check below covers that case too.
    auto xobjects = pages[0].getKey("/Resources").getKey("/XObject");
    if (!xobjects.isDictionary() || xobjects.getKeys().empty())
        return QPDFObjectHandle::newNull();
    // qpdf's getKeys returns a sorted set, so with several XObjects the alphabetically first name
    // is chosen.
    return xobjects.getKey(*xobjects.getKeys().begin());
}

QPDFObjectHandle firstPageImage(QPDF& pdf)
{
    auto x = firstPageXObject(pdf);
    // When the page draws a form, the image is looked up inside the form's own resources under
    // /Im0; a missing key yields a null handle.
    if (x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
        return x.getDict().getKey("/Resources").getKey("/XObject").getKey("/Im0");
    return x;
}

std::string firstPageContent(QPDF& pdf)
{
    auto pages = pdf.getAllPages();
    std::string all;
    for (auto& part : QPDFPageObjectHelper(pages.at(0)).getPageContents()) {
        // Generalized filters are decoded, so compressed content streams come back as operator
        // text and are joined in page order.
        auto buffer = part.getStreamData(qpdf_dl_generalized);
        all.append(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    }
    return all;
}

std::string rawData(QPDFObjectHandle stream)
{
    // No filter is applied, so the bytes are exactly as stored in the file (for example still DCT-
    // or Flate-encoded).
    auto buffer = stream.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::string pngImageData(const std::string& png)
{
    std::string out;
    // Skips the 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte type, the
    // data and a 4-byte CRC, so it takes 12 + length bytes. For example, a 100-byte IDAT at offset
    // 33 has its data at 41..140, and the next chunk starts at 145.
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length = (std::size_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        if (png.compare(at + 4, 4, "IDAT") == 0)
            out += png.substr(at + 8, length);
        at += 12 + length;
    }
    return out;
}

RgbImage blankImage(int width, int height)
{
    RgbImage image;
    image.width = width;
    image.height = height;
    // Every sample starts at 0 (black). The product is taken in size_t so that large sizes do not
    // overflow int.
    image.pixels.assign(std::size_t(width) * height * 3, 0);
    return image;
}

const char* readerName(Reader reader)
{
    switch (reader) {
    case Reader::Poppler: return "poppler";
    case Reader::MuPdf: return "MuPDF";
    case Reader::Ghostscript: return "Ghostscript";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

namespace {
// The command that writes the first page as a binary PPM to standard output
// at `dpi`.
std::vector<std::string> renderCommand(Reader reader, const std::string& pdfPath, int dpi)
{
    // 72 dpi is one pixel a point, so scale 4 gives 288 dpi.
    const std::string resolution = std::to_string(dpi);
    switch (reader) {
    case Reader::Poppler:
        return {"pdftoppm", "-r", resolution, "-f", "1", "-l", "1", "-singlefile", pdfPath};
    case Reader::MuPdf:
        return {"mutool", "draw", "-q", "-r", resolution, "-F", "ppm", "-o", "-", pdfPath, "1"};
    case Reader::Ghostscript:
        return {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dFirstPage=1", "-dLastPage=1", "-sDEVICE=ppmraw",
                "-r" + resolution, "-sOutputFile=-", pdfPath};
    }
    // A value outside the enumerators gives an empty command.
    return {};
}

// A binary PPM of 8-bit samples (comment lines in its header allowed);
// empty when it is none.
RgbImage parsePpm(const std::string& ppm)
{
    std::istringstream in(ppm);
    std::string magic;
    in >> magic;
    int fields[3] = {};
    // Reads width, height and maximum value in turn, skipping whitespace and any whole '#' comment
    // lines before each.
    for (int& field : fields) {
        in >> std::ws;
        while (in.peek() == '#') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            in >> std::ws;
        }
        in >> field;
    }
    // Consumes the single whitespace byte that separates the header from the raster.
    in.get();
    const auto [width, height, maxValue] = fields;
    // A failed number extraction leaves the stream in a failed state, so a malformed header also
    // lands here.
    if (!in || magic != "P6" || maxValue != 255 || width <= 0 || height <= 0)
        return {};
    RgbImage image = blankImage(width, height);
    // Exactly width × height × 3 bytes must follow; a short raster fails the stream and gives an
    // empty picture.
    in.read(reinterpret_cast<char*>(image.pixels.data()), std::streamsize(image.pixels.size()));
    return in ? image : RgbImage {};
}
}  // namespace

RgbImage renderFirstPage(const std::string& pdfPath, Reader reader, int scale)
{
    int status = -1;
    const RgbImage drawn = parsePpm(runProgram(renderCommand(reader, pdfPath, 72 * scale), &status));
    // A nonzero exit status discards the output even when it parsed.
    if (status != 0 || drawn.pixels.empty())
        return {};
    // For example, a 595 × 842 page at scale 4 is drawn 2380 × 3368, and pixel (x, y) is taken
    // from (4x + 2, 4y + 2). Integer division drops any partial block at the edges.
    RgbImage image = blankImage(drawn.width / scale, drawn.height / scale);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            std::copy_n(drawn.at(x * scale + scale / 2, y * scale + scale / 2), 3, image.at(x, y));
    return image;
}

ExpectedPicture::ExpectedPicture(RgbImage picture) : m_picture(std::move(picture)) {}

ExpectedPicture::ExpectedPicture(std::function<RgbImage(Reader)> asDrawnBy) : m_asDrawnBy(std::move(asDrawnBy)) {}

RgbImage ExpectedPicture::forReader(Reader reader) const
{
    // A per-reader function, when set, takes precedence over the fixed picture.
    return m_asDrawnBy ? m_asDrawnBy(reader) : m_picture;
}

// The image type a build asks for a file of this name.
std::string typeByName(const std::string& path)
{
    // Without a dot, rfind gives npos, npos + 1 wraps to 0, and the whole path is returned.
    const std::string extension = path.substr(path.rfind('.') + 1);
    if (extension == "jpg")
        return "jpeg";
    if (extension == "jp2" || extension == "j2k")
        return "jpeg2000";
    if (extension == "tif")
        return "tiff";
    return extension;  // bmp, gif, png
}

namespace {
// Where two pictures of one size differ by more than `tolerance` in a
// channel: the first such place with both values ("" when none), in `wrong`
// how many channels do and in `largest` the largest difference.
std::string firstDifference(const RgbImage& expected, const RgbImage& rendered, int tolerance, int& wrong, int& largest)
{
    wrong = 0;
    largest = 0;
    std::string first;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            for (int k = 0; k < 3; ++k) {
                // The largest difference covers all channels, including those within tolerance.
                // The caller has already checked that both pictures have the same size.
                const int want = expected.at(x, y)[k], got = rendered.at(x, y)[k];
                largest = std::max(largest, std::abs(want - got));
                // The post-increment compares the old count, so only the first failing channel is
                // described.
                if (std::abs(want - got) > tolerance && wrong++ == 0)
                    first = "x " + std::to_string(x) + " y " + std::to_string(y) + " channel " + std::to_string(k) +
                            ": want " + std::to_string(want) + " got " + std::to_string(got);
            }
    return first;
}
}  // namespace

void expectEveryReaderShows(const std::string& pdfPath, const ExpectedPicture& expected, int tolerance, bool holdsJpx)
{
    for (const Reader reader : kEveryReader) {
        SCOPED_TRACE(readerName(reader));
        const RgbImage want = expected.forReader(reader);
        // The reference's own failure has already been reported; this reader is skipped rather
        // than compared with nothing.
        if (want.pixels.empty()) {
            ADD_FAILURE() << "no reference picture";
            continue;
        }
        // Only MuPDF drawing a JPEG 2000 page is rendered at one pixel a point; all other cases
        // use four.
        const RgbImage rendered = renderFirstPage(pdfPath, reader, reader == Reader::MuPdf && holdsJpx ? 1 : 4);
        if (rendered.width != want.width || rendered.height != want.height) {
            ADD_FAILURE() << readerName(reader) << " fails to draw the page or draws it at another size: "
                          << rendered.width << " x " << rendered.height << ", want " << want.width << " x "
                          << want.height;
            continue;
        }
        int wrong = 0, largest = 0;
        const std::string first = firstDifference(want, rendered, tolerance, wrong, largest);
        EXPECT_EQ(wrong, 0) << readerName(reader) << " draws another picture; first difference at " << first
                            << ", largest " << largest;
    }
}

DrawnPage expectPageShows(const std::string& path, const TempDir& dir, const ExpectedPicture& expected, int tolerance,
                          const char* warning)
{
    DrawnPage drawn;
    ImageDocument doc;
    // The extension alone picks the loader type, as typeByName maps it.
    const int handle = doc.load(typeByName(path), path);
    if (handle < 0) {
        ADD_FAILURE() << "not loaded: " << doc.context().errmsg();
        return drawn;
    }
    const std::string loadWarning = doc.context().imageLoadWarning();
    // A non-empty `warning` only has to appear somewhere in the load warning; an empty one
    // requires no warning at all.
    if (*warning)
        EXPECT_NE(loadWarning.find(warning), std::string::npos) << loadWarning;
    else
        EXPECT_EQ(loadWarning, "");
    // "adjustpage" resizes the page to the image placed at the origin, so the page is as large as
    // the picture.
    doc.context().fitImage(handle, 0, 0, "adjustpage");
    // finish closes the document, so the buffer written below is complete; doc is still in scope,
    // so the buffer is still alive.
    drawn.pdf = doc.finish();
    drawn.image = firstPageImage(*drawn.pdf);
    const std::string pdfPath = dir.file("out.pdf");
    writeFile(pdfPath, doc.context().buffer());
    // Every failure reported below carries the image dictionary, or "none".
    SCOPED_TRACE("image " + (drawn.image.isStream() ? drawn.image.getDict().unparse() : std::string("none")));
    const bool jpx = drawn.image.isStream() && drawn.image.getDict().getKey("/Filter").isNameAndEquals("/JPXDecode");
    expectEveryReaderShows(pdfPath, expected, tolerance, jpx);
    return drawn;
}

// --- Reference decoders -------------------------------------------------

namespace {
// The manager comes first so that the jpeg_error_mgr pointer libjpeg passes around can be cast
// back to this whole struct.
struct JpegErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};
}  // namespace

// libjpeg's samples of a JPEG file in the colour space asked for, rows
// top-down; empty (with libjpeg's message) when libjpeg refuses it. Data
// that ends early is drawn as libjpeg draws it.
std::vector<std::uint8_t> decodeLibjpeg(const std::string& bytes, J_COLOR_SPACE space, int& width, int& height,
                                        std::string& message)
{
    jpeg_decompress_struct cinfo {};
    JpegErrorExit error {};
    cinfo.err = jpeg_std_error(&error.manager);
    // error_exit must not return to libjpeg. It formats the message into the struct and jumps back
    // to the setjmp below.
    error.manager.error_exit = [](j_common_ptr c) {
        auto* e = reinterpret_cast<JpegErrorExit*>(c->err);
        e->manager.format_message(c, e->message);
        std::longjmp(e->jump, 1);
    };
    // Warnings, such as those for corrupt or truncated data, are dropped instead of being printed.
    error.manager.output_message = [](j_common_ptr) {};
    std::vector<std::uint8_t> samples;
    // setjmp returns nonzero only after the longjmp from error_exit. The decompressor is then
    // destroyed and an empty result is returned.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        message = error.message;
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // This is set after the header is read and before start_decompress, which is when libjpeg
    // fixes the output format.
    cinfo.out_color_space = space;
    jpeg_start_decompress(&cinfo);
    width = int(cinfo.output_width);
    height = int(cinfo.output_height);
    // Bytes per row; for example, RGB output 10 pixels wide uses 30.
    const std::size_t stride = std::size_t(width) * std::size_t(cinfo.output_components);
    samples.resize(stride * std::size_t(height));
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each call writes one scanline at the row libjpeg reports next.
        JSAMPROW rows[1] = {samples.data() + std::size_t(cinfo.output_scanline) * stride};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return samples;
}

// libjpeg's picture of a JPEG file in RGB; empty (with libjpeg's message)
// when libjpeg refuses it.
RgbImage decodeWithLibjpeg(const std::string& bytes, std::string& message)
{
    RgbImage image;
    image.pixels = decodeLibjpeg(bytes, JCS_RGB, image.width, image.height, message);
    return image;
}

// openjpeg's picture of a JPEG 2000 file, decoded as far as its data goes
// (grey or RGB, with an opacity component put over the white page), each
// component scaled from its precision to 8 bits.
RgbImage decodeWithOpenjpeg(const std::string& path, bool codestream)
{
    // `codestream` selects a bare J2K codestream; otherwise the JP2 file format is expected.
    opj_codec_t* codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_setup_decoder(codec, &parameters);
    // Damaged data as far as it goes (openjpeg's lenient mode).
    opj_decoder_set_strict_mode(codec, OPJ_FALSE);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    opj_image_t* decoded = nullptr;
    RgbImage image;
    // The conditions short-circuit, so decoding runs only after a header is read. On any failure
    // the picture stays empty.
    if (opj_read_header(stream, codec, &decoded) && opj_decode(codec, stream, decoded) && decoded->numcomps >= 1) {
        image = blankImage(int(decoded->comps[0].w), int(decoded->comps[0].h));
        // With fewer than three components, component 0 is drawn as grey in all channels.
        const int colours = decoded->numcomps >= 3 ? 3 : 1;
        const auto fraction = [&](OPJ_UINT32 component, int x, int y) {
            const opj_image_comp_t& c = decoded->comps[component];
            // This divides by the component's largest value; for example, at precision 8 the value
            // 128 gives 128/255 ≈ 0.502.
            return c.data[std::size_t(y) * image.width + x] / double((1u << c.prec) - 1);
        };
        // Opacity is taken only from the component right after the colours, and only when it is
        // flagged as alpha.
        const bool alpha = decoded->numcomps > OPJ_UINT32(colours) && decoded->comps[colours].alpha;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const double a = alpha ? fraction(OPJ_UINT32(colours), x, y) : 1.0;
                for (int k = 0; k < 3; ++k) {
                    // Composites over white: for example, value 0 at opacity 0.5 gives 0.5, which
                    // is stored as 128 after rounding.
                    const double v = fraction(OPJ_UINT32(colours == 3 ? k : 0), x, y) * a + (1 - a);
                    image.at(x, y)[k] = std::uint8_t(v * 255.0 + 0.5);
                }
            }
    }
    // decoded stays null when the header cannot be read. The stream and the codec are released on
    // every path.
    if (decoded)
        opj_image_destroy(decoded);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    return image;
}



RgbImage tiffFixturePicture(const TiffPageFixture& f)
{
    RgbImage image = blankImage(f.width, f.height);
    // Floating-point samples are taken as 0..1; integer ones are divided by 2^bits − 1, for
    // example 65535 at 16 bits.
    const double max = f.sampleFormat == SAMPLEFORMAT_IEEEFP ? 1.0 : double((1ull << f.bits) - 1);
    const auto sample = [&](int x, int y, int k) {
        const double stored = tiffFixtureSample(f, x, y, k);
        if (f.sampleFormat != SAMPLEFORMAT_INT)
            return stored / max;
        // XOR with the top bit moves signed samples up by half the range; at 8 bits, 0 becomes 128
        // and 127 becomes 255.
        return double(std::uint64_t(stored) ^ (1ull << (f.bits - 1))) / max;
    };
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            // extraAlpha is used both as a flag and as the extra-sample value plus one, so 0 means
            // no alpha. The alpha sample follows the colour samples.
            const double alpha = f.extraAlpha ? sample(x, y, f.samples) : 1.0;
            for (int k = 0; k < 3; ++k) {
                double v = sample(x, y, f.samples == 3 ? k : 0);
                if (f.photometric == PHOTOMETRIC_MINISWHITE)
                    v = 1 - v;
                // Associated alpha is already multiplied into the colour, so only the white page's
                // share is added. Unassociated alpha is composited in full.
                if (f.extraAlpha == EXTRASAMPLE_ASSOCALPHA + 1)
                    v = v + (1 - alpha);
                else
                    v = v * alpha + (1 - alpha);
                // The clamp keeps associated sums above 1 at 255.
                image.at(x, y)[k] = std::uint8_t(std::min(1.0, v) * 255 + 0.5);
            }
        }
    return image;
}

RgbImage gifFixturePicture(const GifFixture& f, const std::function<std::uint8_t(int index, int channel)>& colour)
{
    // A screen size of 0 falls back to the frame size, and a frame reaching past the screen widens
    // the picture; for example, a 10-wide screen with a frame at left 8, 5 wide gives 13.
    RgbImage picture = blankImage(std::max(f.screenWidth ? f.screenWidth : f.width, f.left + f.width),
                                  std::max(f.screenHeight ? f.screenHeight : f.height, f.top + f.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int fx = x - f.left, fy = y - f.top;
            const bool inFrame = fx >= 0 && fx < f.width && fy >= 0 && fy < f.height;
            // Pixels outside the frame show the background (the transparent
            // entry where there is one), indices past the colour table its
            // entry 0.
            const int background = f.transparentIndex >= 0 ? f.transparentIndex
                                   : f.backgroundIndex < f.colours ? f.backgroundIndex
                                                                   : 0;
            int index = inFrame ? gifFixtureIndex(f, fx, fy) : background;
            // Indices past the colour table are drawn with entry 0.
            index = index < f.colours ? index : 0;
            for (int k = 0; k < 3; ++k)
                picture.at(x, y)[k] = index == f.transparentIndex ? 255 : colour(index, k);
        }
    return picture;
}

}  // namespace pdfengine::test
