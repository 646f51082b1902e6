// A placed page whose content names a resource its /Resources lack: the
// source page alone draws nothing for that name, but readers look it up
// further out (poppler in the sheet's resources and those of the forms
// around the page, Ghostscript in the sheet's), where the sheet may name a
// form of another page, what a page drawn as stored took, or a header's
// font so. Each case, in layouts of one, two and four a sheet with a
// header, a footer, a watermark or a photo, drawn as stored where the page
// copy may and as forms only, must draw as the same layout of a twin page
// whose lacking name is one no sheet holds (or, for an XObject, that draws
// nothing for it at all), in poppler, MuPDF and Ghostscript; and the page's
// line names what it lacks.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/Pipeline.hh>
#include <tiffio.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "imagefixtures.h"
#include "pdfengine/context.h"
#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/lackingnames.h"
#include "pdffixtures.h"
#include "sheetlayouts.h"
#include "support/annotatedpdf.h"

namespace pdfengine::test {
namespace {

using tamvero::test::Reader;

// The header font (DejaVu Sans as a Type 0 font of glyph numbers) draws
// "Head" from the glyph numbers in the case that names it.
const std::string Square = "q 0 0 0.8 rg 20 20 260 100 re f Q\n";

// How a case's content stream is stored: as it is; followed by 33 MiB of
// spaces, as Flate data (decoded, past what is held whole to be read); as
// CCITT Group 4 data of 8 pixels a row, a byte a row (readers decode it,
// libqpdf does not).
enum class Stored { Plain, PastBound, Ccitt };

// A page of the fixtures: its content streams and its resources ("FORM":
// a form that fills the page in red).
struct NamedPage {
    std::vector<std::string> streams;
    std::string resources = "<< >>";
    Stored stored = Stored::Plain;
};

// A case: the page that lacks a name and its twin, which lacks one that no
// sheet holds or does without it, and the name its line gives (none where
// a token cut short by the content's end leaves the names it hands to
// operators untold).
struct LackingCase {
    const char* name;
    std::string content;
    std::string twin;
    const char* lacked;
    Stored stored = Stored::Plain;
};


const std::vector<LackingCase>& lackingCases()
{
    static const std::vector<LackingCase> cases = {
        {"as another placed page's form", Square + "/Fm1 Do\n", Square, "/Fm1"},
        {"as what a page drawn as stored took", Square + "/X1 Do\n", Square, "/X1"},
        {"as the header's font", Square + "BT /F1 90 Tf 10 160 Td <002b004800440047> Tj ET\n",
         Square + "BT /Zz2 90 Tf 10 160 Td <002b004800440047> Tj ET\n", "/F1"},
        // Where page 1 goes as its form /Fm1, the header's font is /F2.
        {"as the header's font after a form", Square + "BT /F2 90 Tf 10 160 Td <002b004800440047> Tj ET\n",
         Square + "BT /Zz2 90 Tf 10 160 Td <002b004800440047> Tj ET\n", "/F2"},
        {"as nothing on the sheet", Square + "/Zz1 Do\n", Square, "/Zz1"},
        // Content that its end cuts short within a token reads for no
        // reader to its end; what it names before that is still looked up.
        {"as what a page drawn as stored took, before a string the end cuts short", Square + "/X1 Do\n(cut",
         Square + "(cut", nullptr},
        {"as what a page drawn as stored took, before an image the end cuts short",
         Square + "/X1 Do\nq 40 0 0 40 10 200 cm BI /W 4 /H 4 /BPC 8 /CS /G ID\nab", Square +
         "q 40 0 0 40 10 200 cm BI /W 4 /H 4 /BPC 8 /CS /G ID\nab", nullptr},
        // Content past what is held whole to be read: what the stored
        // copy's reading of it tells is still kept clear.
        {"as the header's font, past the bound", Square + "BT /F1 90 Tf 10 160 Td <002b004800440047> Tj ET\n",
         Square + "BT /Zz2 90 Tf 10 160 Td <002b004800440047> Tj ET\n", "/F1", Stored::PastBound},
        // Past the bound, a bad token leaves the names untold: every name
        // written in the content is kept clear, taken as it decodes.
        {"as what a page drawn as stored took, past the bound, before an image the end cuts short",
         Square + "/X1 Do\nq 40 0 0 40 10 200 cm BI /W 4 /H 4 /BPC 8 /CS /G ID\nab",
         Square + "q 40 0 0 40 10 200 cm BI /W 4 /H 4 /BPC 8 /CS /G ID\nab", nullptr, Stored::PastBound},
    };
    return cases;
}

// `text` coded as Group 4 by libtiff, a byte a row of 8 pixels, a set bit
// black: the strip's bytes.
std::string groupFourCoded(const std::string& text)
{
    TempDir dir;
    const std::string path = dir.file("coded.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(text.size()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(text.size()));
    for (std::size_t row = 0; row < text.size(); ++row) {
        unsigned char byte = static_cast<unsigned char>(text[row]);
        TIFFWriteScanline(tif, &byte, static_cast<std::uint32_t>(row), 0);
    }
    TIFFClose(tif);
    tif = TIFFOpen(path.c_str(), "r");
    std::string strip(static_cast<std::size_t>(TIFFGetStrileByteCount(tif, 0)), '\0');
    TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(tif);
    return strip;
}

// A content stream of `text`, stored as `stored` says.
QPDFObjectHandle storedStream(QPDF& q, const std::string& text, Stored stored)
{
    QPDFObjectHandle stream = q.makeIndirectObject(QPDFObjectHandle::newStream(&q, text));
    if (stored == Stored::Ccitt)
        stream.replaceStreamData(groupFourCoded(text), QPDFObjectHandle::newName("/CCITTFaxDecode"),
                                 QPDFObjectHandle::parse("<< /K -1 /Columns 8 /Rows " + std::to_string(text.size()) +
                                                         " /BlackIs1 true >>"));
    if (stored == Stored::PastBound) {
        // Written to zlib a mebibyte at a time: nothing of 33 MiB is held.
        const std::string data = tamvero::test::deflatedWriting([&text](Pipeline& into) {
            into.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
            const std::string spaces(1u << 20, ' ');
            for (int mebibyte = 0; mebibyte < 33; ++mebibyte)
                into.write(reinterpret_cast<const unsigned char*>(spaces.data()), spaces.size());
        });
        stream.replaceStreamData(data, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    }
    return stream;
}

// Page 1: a page of two parts (it stays stored beside other pages) that
// draws its own form /X1, red over the whole page. Then each case's page,
// then each case's twin.
std::string lackingPdf()
{
    std::vector<NamedPage> pages{{{Square, "/X1 Do\n"}, "<< /XObject << /X1 FORM >> >>"}};
    for (const LackingCase& row : lackingCases())
        pages.push_back({{row.content}, "<< >>", row.stored});
    for (const LackingCase& row : lackingCases())
        pages.push_back({{row.twin}, "<< >>", row.stored});
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle red = q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "1 0 0 rg 0 0 300 300 re f"));
    red.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    red.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    red.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 300 300]"));
    for (const NamedPage& fixture : pages) {
        QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] >>"));
        std::string resources = fixture.resources;
        if (const std::size_t form = resources.find("FORM"); form != std::string::npos)
            resources.replace(form, 4, std::to_string(red.getObjectID()) + " 0 R");
        page.replaceKey("/Resources", QPDFObjectHandle::parse(&q, resources));
        auto contents = QPDFObjectHandle::newArray();
        for (const std::string& text : fixture.streams)
            contents.appendItem(storedStream(q, text, fixture.stored));
        page.replaceKey("/Contents", contents.getArrayNItems() == 1 ? contents.getArrayItem(0) : contents);
        QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
    }
    return tamvero::test::writtenPdfAsStored(q);
}

// One instance a layout of crowdedLayouts() (four a sheet, the first cell's
// header names its font before the next page is placed).
class LackingNames : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LackingNames, APlacedPageDrawsNothingForWhatItLacksInEveryLayout)
{
    const SheetLayout layout = crowdedLayouts().at(GetParam());
    TempDir dir;
    const std::string source = lackingPdf();
    const std::string photo = dir.file("photo.jpg");
    writeJpeg(photo, JpegFixture{});
    const int cases = static_cast<int>(lackingCases().size());
    for (int row = 0; row < cases; ++row) {
        const LackingCase& lacking = lackingCases()[static_cast<std::size_t>(row)];
        // After page 1, which names /X1 and whose form a sheet names /Fm1,
        // and before it (two a sheet: the case's page first on the next).
        const int page = 2 + row, twin = 2 + cases + row;
        const std::vector<std::pair<int, int>> pages{{0, 1}, {0, page}, {0, page}, {0, 1}};
        const std::vector<std::pair<int, int>> twins{{0, 1}, {0, twin}, {0, twin}, {0, 1}};
        {
            for (const bool stored : {true, false}) {
                SCOPED_TRACE(std::string(lacking.name) + ", " + layout.name + (stored ? ", as stored" : ", as forms"));
                const std::string out = dir.file("lacking.pdf"), reference = dir.file("twin.pdf");
                const LaidOut drawn = layOut(out, {source}, pages, layout, stored, photo);
                layOut(reference, {source}, twins, layout, stored, photo);
                for (const std::size_t i : {std::size_t{1}, std::size_t{2}}) {
                    if (lacking.lacked)
                        EXPECT_NE(drawn.lines.at(i).find(std::string("resources its /Resources lack (") +
                                                         lacking.lacked + ")"),
                                  std::string::npos)
                            << drawn.lines.at(i);
                    else
                        EXPECT_EQ(drawn.lines.at(i).find("lack"), std::string::npos) << drawn.lines.at(i);
                }
                EXPECT_EQ(drawn.lines.at(0).find("lack"), std::string::npos) << drawn.lines.at(0);
                for (const std::string& unlike : tamvero::test::pagesDrawnUnlike(
                         out, reference, 0.001, {Reader::Poppler, Reader::MuPdf, Reader::Ghostscript}))
                    ADD_FAILURE() << "drawn unlike the page that lacks nothing a sheet names: " << unlike;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LackingNames, ::testing::Range(std::size_t{0}, crowdedLayouts().size()),
                         crowdedLayoutName);

// Content whose names cannot be read (in a filter libqpdf cannot decode,
// though readers do; past what is left of the source's budget) keeps
// nothing clear: the page's line says a resource of the sheet may be drawn
// for a name its /Resources lack. Content read whole names what it lacks.
TEST(LackingNames, ContentWhoseNamesCannotBeReadSaysSo)
{
    const std::string font = Square + "BT /F1 90 Tf 10 160 Td <002b004800440047> Tj ET\n";
    const struct {
        const char* name;
        Stored stored;
        std::uint64_t budget;  // 0: the source's own
        bool read;
    } cases[] = {
        {"in a filter libqpdf cannot decode", Stored::Ccitt, 0, false},
        {"past the source's budget", Stored::Plain, 1, false},
        {"read whole", Stored::Plain, 0, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle page =
            q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] /Resources << >> >>"));
        page.replaceKey("/Contents", storedStream(q, font, row.stored));
        QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
        TempDir dir;
        Context c;
        c.setParameter("storedpagecontent", "true");
        c.impl().sourceContentBudget = row.budget;
        ASSERT_EQ(c.beginDocument(dir.file("out.pdf"), ""), 1) << c.errmsg();
        const int document = c.openPdiData(tamvero::test::writtenPdfAsStored(q), "source", "");
        c.beginPage(300, 300);
        const int handle = c.openPdiPage(document, 1, "");
        c.fitPdiPage(handle, 0, 0, "");
        const std::string line = c.pageImportWarning();
        c.closePdiPage(handle);
        c.endPage();
        c.close();
        EXPECT_EQ(line.find(UnreadableNamesLine) != std::string::npos,
                  !row.read)
            << line;
        EXPECT_EQ(line.find("resources its /Resources lack (/F1)") != std::string::npos, row.read) << line;
    }
}

}  // namespace
}  // namespace pdfengine::test
