// The stored copy's rule (contentoperators.h, storedCopyProven): pages whose
// content it cannot prove to draw as their form, made by hand (content that
// ends inside an inline image's data, Type 3 glyphs that paint with a
// pattern, a damaged part), go as their forms and say what they lost in
// every layout; and the stored copy held against the page's form on
// generated content: pages that a seed makes (support/contentgenerator.h) are laid out through the
// stored copy and through forms alone, one a sheet with a header, a footer
// and a watermark drawn over them, two a sheet with a photo drawn after
// them, and four a sheet with a header in each cell and a watermark; every
// sheet must draw as its all-forms twin in
// poppler, MuPDF and Ghostscript, and say the same lines. The seeds are
// fixed, so a failure is the same on every run; bench/stored_oracle.sh runs
// the same check over many more seeds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "imagefixtures.h"
#include "pdffixtures.h"
#include "sheetlayouts.h"
#include "support/annotatedpdf.h"
#include "support/contentgenerator.h"

namespace pdfengine::test {
namespace {

using tamvero::test::Reader;

// A sheet a reader draws unlike its twin, with what the pages on it hold.
std::string explained(const std::string& unlike, const SheetLayout& layout,
                      const tamvero::test::GeneratedPdf& generated)
{
    std::string text = unlike;
    if (unlike.rfind("page ", 0) != 0)
        return text;
    const std::size_t sheet = std::stoul(unlike.substr(5)) - 1;
    const std::size_t perSheet = layout.cells.size();
    for (std::size_t p = sheet * perSheet; p < (sheet + 1) * perSheet && p < generated.pages.size(); ++p)
        text += "\n  source page " + std::to_string(p + 1) + ": " + generated.pages[p];
    return text;
}

// A page of the rule's fixtures: its content streams (deflated where
// `deflate`; the last one's Flate data cut short where `cutFlate`), and its
// resources.
struct RulePage {
    const char* name;
    std::vector<std::string> streams;
    std::string resources = "<< >>";
    bool cutFlate = false;
};

const std::string Square = "q 0 0 0.8 rg 20 20 260 120 re f Q\n";
const std::string ImageStart = "q 200 0 0 120 50 160 cm BI /W 40 /H 40 /BPC 8 /CS /G ID\n";
const std::string AxialPattern =
    "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>";
// A Type 3 font whose glyph "a" fills its box with the pattern /P0: of the
// font's own resources, or (`own` false) of the page's.
std::string patternGlyphFont(bool own)
{
    return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
           "/Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] "
           "/CharProcs << /a GLYPH >>" +
           std::string(own ? " /Resources << /Pattern << /P0 " + AxialPattern + " >> >>" : "") + " >>";
}
const std::string Type3Text = "q 0 0 1 rg 20 20 100 100 re f Q BT /T3 200 Tf 40 60 Td (a) Tj ET\n";

const std::vector<RulePage>& rulePages()
{
    static const std::string data(1600, '\x41');
    static const std::vector<RulePage> pages = {
        {"content ends in an inline image's data", {Square + ImageStart + data.substr(0, 50)}},
        {"a later stream ends in an inline image's data", {Square, ImageStart + data.substr(0, 50)}},
        {"content ends two bytes after ID", {Square + ImageStart + data.substr(0, 2)}},
        {"an inline image of 20 bytes of 1 600, then EI Q", {Square + ImageStart + data.substr(0, 20) + " EI Q"}},
        {"Type 3 glyphs paint with the font's own pattern", {Type3Text},
         "<< /Font << /T3 " + patternGlyphFont(true) + " >> >>"},
        {"Type 3 glyphs paint with the page's pattern", {Type3Text},
         "<< /Font << /T3 " + patternGlyphFont(false) + " >> /Pattern << /P0 " + AxialPattern + " >> >>"},
        {"its one part's Flate data cut short", {Square + Square + Square}, "<< >>", true},
        {"its second part's Flate data cut short", {Square, Square + Square + Square}, "<< >>", true},
    };
    return pages;
}

// The pages of rulePages(), then a page of two parts that the rule admits
// (its content draws to its end and restores nothing before it).
std::string rulePdf()
{
    QPDF q;
    q.emptyPDF();
    std::vector<RulePage> pages = rulePages();
    pages.push_back({"a page of two parts", {Square, Square}});
    for (const RulePage& fixture : pages) {
        QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] >>"));
        std::string resources = fixture.resources;
        if (const std::size_t glyph = resources.find("GLYPH"); glyph != std::string::npos) {
            const QPDFObjectHandle proc =
                q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "1000 0 d0 /Pattern cs /P0 scn 0 0 1000 1000 re f"));
            resources.replace(glyph, 5, std::to_string(proc.getObjectID()) + " 0 R");
        }
        page.replaceKey("/Resources", QPDFObjectHandle::parse(&q, resources));
        auto contents = QPDFObjectHandle::newArray();
        for (std::size_t i = 0; i < fixture.streams.size(); ++i) {
            QPDFObjectHandle stream = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
            if (fixture.cutFlate && i + 1 == fixture.streams.size()) {
                std::string data = tamvero::test::deflated(fixture.streams[i]);
                data.resize(data.size() * 2 / 3);
                stream.replaceStreamData(data, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
            } else {
                stream.replaceStreamData(fixture.streams[i], QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
            }
            contents.appendItem(stream);
        }
        page.replaceKey("/Contents", contents.getArrayNItems() == 1 ? contents.getArrayItem(0) : contents);
        QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
    }
    return tamvero::test::writtenPdfAsStored(q);
}

// Each page the rule cannot prove, alone on its sheet, after another of
// them or after a page that goes as stored, goes as its form: drawn so by
// every reader, saying what its form says. Content that ends inside an
// inline image's data (MuPDF reads on into what follows it): one a sheet
// with a header, a footer and a watermark, two and four a sheet with a
// photo after it, in poppler, MuPDF and Ghostscript. Type 3 glyphs that
// paint with a pattern (poppler and MuPDF place such a pattern each their
// own way) and a part whose Flate data are cut short (named in the page's
// line): in every layout, in poppler and MuPDF.
TEST(StoredCopyRule, PagesItCannotProveGoAsTheirForms)
{
    TempDir dir;
    const std::string source = rulePdf();
    const std::string photo = dir.file("photo.jpg");
    writeJpeg(photo, JpegFixture{});
    std::vector<SheetLayout> imageLayouts = crowdedLayouts();
    imageLayouts[1].alone = true;
    SheetLayout fourWithPhoto = imageLayouts[2];
    fourWithPhoto.name = "alone on a sheet of four, a photo after it";
    fourWithPhoto.alone = fourWithPhoto.photo = true;
    imageLayouts.push_back(fourWithPhoto);
    const std::vector<RulePage>& fixtures = rulePages();
    const int admitted = static_cast<int>(fixtures.size()) + 1;
    // Every fixture in turn, and every fixture after the admitted page.
    std::vector<std::pair<int, int>> inTurn, afterAdmitted;
    for (int p = 1; p <= static_cast<int>(fixtures.size()); ++p) {
        inTurn.emplace_back(0, p);
        afterAdmitted.emplace_back(0, admitted);
        afterAdmitted.emplace_back(0, p);
    }
    const auto check = [&](const std::vector<SheetLayout>& sheetLayouts, const std::vector<Reader>& readers) {
        for (const SheetLayout& layout : sheetLayouts) {
            for (const auto* pages : {&inTurn, &afterAdmitted}) {
                SCOPED_TRACE(std::string(layout.name) + (pages == &inTurn ? "" : ", after a page that goes as stored"));
                const std::string stored = dir.file("stored.pdf"), forms = dir.file("forms.pdf");
                const LaidOut asStored = layOut(stored, {source}, *pages, layout, true, photo);
                const LaidOut asForms = layOut(forms, {source}, *pages, layout, false, photo);
                EXPECT_EQ(asStored.lines, asForms.lines);
                const bool ownPage = std::string(layout.name) == "at its own size, as the tools place it";
                for (std::size_t i = 0; i < pages->size(); ++i) {
                    const int page = (*pages)[i].second;
                    if (page == admitted)
                        continue;
                    const RulePage& fixture = fixtures.at(static_cast<std::size_t>(page - 1));
                    if (fixture.cutFlate) {
                        EXPECT_NE(asStored.lines.at(i).find("cannot be decoded to the end"), std::string::npos)
                            << fixture.name << ": " << asStored.lines.at(i);
                    } else if (!ownPage) {
                        EXPECT_FALSE(asStored.cellsAsStored.at(i)) << fixture.name << " went as stored";
                    }
                }
                for (const std::string& unlike : tamvero::test::pagesDrawnUnlike(stored, forms, 0.001, readers))
                    ADD_FAILURE() << "drawn as stored unlike its form: " << unlike;
            }
        }
    };
    check(imageLayouts, {Reader::Poppler, Reader::MuPdf, Reader::Ghostscript});
    check(layouts(), {Reader::Poppler, Reader::MuPdf});
}

// The seeds to run: the fixed set, or the range "FROM-TO" that
// $TAMVERO_ORACLE_SEEDS names (the benchmark's wider run).
std::vector<std::uint32_t> oracleSeeds()
{
    if (const char* range = std::getenv("TAMVERO_ORACLE_SEEDS")) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(range, "%lu-%lu", &from, &to) == 2 && from <= to) {
            std::vector<std::uint32_t> seeds;
            for (unsigned long seed = from; seed <= to; ++seed)
                seeds.push_back(static_cast<std::uint32_t>(seed));
            return seeds;
        }
    }
    return {1, 2, 3, 5, 8, 13, 21, 34, 55, 89};
}

// One instance a layout of crowdedLayouts(), each over every seed: each
// holds the stored copy to account in its layout on its own.
class StoredCopyOracle : public ::testing::TestWithParam<std::size_t> {};

TEST_P(StoredCopyOracle, GeneratedPagesDrawAsTheirFormsInEveryReader)
{
    const SheetLayout layout = crowdedLayouts().at(GetParam());
    constexpr int PagesPerSeed = 8;
    const std::vector<std::uint32_t> seeds = oracleSeeds();
    TempDir dir;
    const std::string photo = dir.file("photo.jpg");
    writeJpeg(photo, JpegFixture{});
    std::vector<std::pair<int, int>> pages;
    for (int p = 1; p <= PagesPerSeed; ++p)
        pages.emplace_back(0, p);
    int storedCells = 0, formCells = 0;
    for (const std::uint32_t seed : seeds) {
        const tamvero::test::GeneratedPdf generated = tamvero::test::generatedContentPdf(seed, PagesPerSeed);
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + layout.name);
            const std::string stored = dir.file("stored.pdf"), forms = dir.file("forms.pdf");
            const LaidOut asStored = layOut(stored, {generated.pdf}, pages, layout, true, photo);
            const LaidOut asForms = layOut(forms, {generated.pdf}, pages, layout, false, photo);
            EXPECT_EQ(asStored.lines, asForms.lines);
            for (std::size_t i = 0; i < pages.size(); ++i)
                (asStored.cellsAsStored.at(i) ? storedCells : formCells) += 1;
            // $TAMVERO_ORACLE_KEEP names a folder that keeps each seed's
            // source and outputs, for a look at what the oracle found.
            if (const char* keep = std::getenv("TAMVERO_ORACLE_KEEP")) {
                writeFile(std::string(keep) + "/" + std::to_string(seed) + "-source.pdf", generated.pdf);
                const std::string kept = std::string(keep) + "/" + std::to_string(seed) + "-" +
                                         std::string(layout.name).substr(0, std::string(layout.name).find(' '));
                std::filesystem::copy_file(stored, kept + "-stored.pdf", std::filesystem::copy_options::overwrite_existing);
                std::filesystem::copy_file(forms, kept + "-forms.pdf", std::filesystem::copy_options::overwrite_existing);
            }
            for (const std::string& unlike : tamvero::test::pagesDrawnUnlike(
                     stored, forms, 0.002, {Reader::Poppler, Reader::MuPdf, Reader::Ghostscript}))
                ADD_FAILURE() << "drawn as stored unlike its form: " << explained(unlike, layout, generated);
        }
    }
    // The oracle holds the stored copy to account only where pages go so.
    std::printf("generated pages placed: %d as stored, %d as forms\n", storedCells, formCells);
    EXPECT_GT(storedCells, (storedCells + formCells) / 10);
}

INSTANTIATE_TEST_SUITE_P(Layouts, StoredCopyOracle, ::testing::Range(std::size_t{0}, crowdedLayouts().size()),
                         crowdedLayoutName);

}  // namespace
}  // namespace pdfengine::test
