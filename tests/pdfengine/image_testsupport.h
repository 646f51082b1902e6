#pragma once
// A one-page in-memory document to load images into, helpers to find the
// image XObjects of the result, the page as each mainstream reader draws it
// and the reference decoders the drawn page is compared with.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/context.h"
#include "imagefixtures.h"
#include "pdffixtures.h"

namespace pdfengine::test {

class ImageDocument {
public:
    explicit ImageDocument(const std::string& compatibility = "1.7", double width = 595, double height = 842);
    Context& context() { return m_context; }
    int load(const std::string& type, const std::string& path, const std::string& options = "");
    // Ends the page and the document and parses the result.
    std::unique_ptr<QPDF> finish();

private:
    Context m_context;
};

// The image XObject drawn on the first page (through an orientation form
// when there is one); a null handle when there is none.
QPDFObjectHandle firstPageImage(QPDF& pdf);
// The /XObject entry drawn on the first page.
QPDFObjectHandle firstPageXObject(QPDF& pdf);
// The page's content as text.
std::string firstPageContent(QPDF& pdf);
// Raw (still encoded) stream bytes.
std::string rawData(QPDFObjectHandle stream);
// The concatenated IDAT chunk data of a PNG file.
std::string pngImageData(const std::string& pngBytes);

// --- Pages as a reader draws them ---------------------------------------

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // three bytes a pixel, rows top-down
    std::uint8_t* at(int x, int y) { return pixels.data() + (std::size_t(y) * width + x) * 3; }
    const std::uint8_t* at(int x, int y) const { return pixels.data() + (std::size_t(y) * width + x) * 3; }
};
RgbImage blankImage(int width, int height);
// The mainstream readers a written page is drawn with (scripts/install-deps.sh
// installs all three): poppler's pdftoppm, MuPDF's mutool draw and
// Ghostscript's ppmraw device.
enum class Reader { Poppler, MuPdf, Ghostscript };
inline constexpr Reader kEveryReader[] = {Reader::Poppler, Reader::MuPdf, Reader::Ghostscript};
const char* readerName(Reader reader);
// The first page of a PDF as the reader draws it, one pixel a point. It is
// drawn at `scale` times that size (four: where readers smooth no enlarged
// image other than a JPEG 2000 one in MuPDF) and the centre of each block is
// taken. Empty when the reader fails.
RgbImage renderFirstPage(const std::string& pdfPath, Reader reader, int scale = 4);

// The picture a page must show as a reader draws it: the same for every
// reader, or one that each reader draws itself from a reference document,
// where readers differ by a conversion of their own (CMYK to RGB).
class ExpectedPicture {
public:
    ExpectedPicture(RgbImage picture);  // NOLINT(google-explicit-constructor): the common case
    explicit ExpectedPicture(std::function<RgbImage(Reader)> asDrawnBy);
    RgbImage forReader(Reader reader) const;
    // Whether the reference could not be made (its failure is already reported).
    bool empty(Reader reader = Reader::Poppler) const { return forReader(reader).pixels.empty(); }

private:
    RgbImage m_picture;
    std::function<RgbImage(Reader)> m_asDrawnBy;
};

// Draws the first page of the PDF with every reader and fails the test,
// naming the reader, where one fails to draw it, draws it at another size or
// a channel differs from the expected picture by more than `tolerance`.
// MuPDF smooths a JPEG 2000 image it draws enlarged, whatever /Interpolate
// says (next to the fixtures' sharp edges samples move up to 77 levels at
// four times the size), while its samples at the image's own size are
// openjpeg's exactly: a page holding one (`holdsJpx`) it draws one pixel a
// point.
void expectEveryReaderShows(const std::string& pdfPath, const ExpectedPicture& expected, int tolerance,
                            bool holdsJpx = false);

// The image type a build asks for a file of this name.
std::string typeByName(const std::string& path);

// The page of a file loaded as a build loads it (placed on a page of its
// own size), against the picture it must show: fails the test where the file
// is not loaded, where the load's warning does not hold `warning` ("" for
// none), and as expectEveryReaderShows does. The written document stays
// alive in the answer.
struct DrawnPage {
    std::unique_ptr<QPDF> pdf;
    QPDFObjectHandle image;  // null when not loaded
};
DrawnPage expectPageShows(const std::string& path, const TempDir& dir, const ExpectedPicture& expected, int tolerance,
                          const char* warning);

// --- Reference decoders -------------------------------------------------

// libjpeg's samples of a JPEG file in the colour space asked for, rows
// top-down; empty (with libjpeg's message) when libjpeg refuses it. Data
// that ends early is drawn as libjpeg draws it.
std::vector<std::uint8_t> decodeLibjpeg(const std::string& bytes, J_COLOR_SPACE space, int& width, int& height,
                                        std::string& message);
// libjpeg's picture of a JPEG file in RGB; empty (with libjpeg's message)
// when libjpeg refuses it.
RgbImage decodeWithLibjpeg(const std::string& bytes, std::string& message);
// openjpeg's picture of a JPEG 2000 file, decoded as far as its data goes
// (grey or RGB, with an opacity component put over the white page), each
// component scaled from its precision to 8 bits.
RgbImage decodeWithOpenjpeg(const std::string& path, bool codestream);


// --- The pictures fixtures mean, where no library decodes them ----------

// The TIFF fixture's picture: its stored samples at 8 bits (signed ones
// moved up by half their range, min-is-white ones inverted), alpha put over
// the white page.
RgbImage tiffFixturePicture(const TiffPageFixture& f);
// The GIF fixture's picture: the frame's pattern where it lies on the
// screen, the background (entry 0, or the transparent entry) around it, the
// transparent entry showing the white page; a frame reaching past the screen
// widens the picture to hold it, as web browsers draw it.
RgbImage gifFixturePicture(const GifFixture& f, const std::function<std::uint8_t(int index, int channel)>& colour);

}  // namespace pdfengine::test
