// Pages alone on their output page go out with their content streams as
// stored, each stream once per output, whatever state a part leaves; pages
// that share a sheet draw part by part where the parts before the last draw
// alone. The size is held against libqpdf's own copy of the same pages, the
// drawing against the source (poppler and MuPDF) or against the same layout
// drawn from forms.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdfengine/context.h"
#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/contentclosing.h"
#include "pdfengine/pagecopy/content/joinedcontent.h"
#include "pdfengine/pagecopy/content/lackingnames.h"
#include "pdfengine/pagecopy/content/partcheck.h"
#include "pdffixtures.h"
#include "placedpages.h"
#include "support/annotatedpdf.h"
#include "support/damagedcontentpdf.h"
#include "support/groupedpdf.h"
#include "support/sanitized.h"
#include "support/sharedpartspdf.h"

namespace pdfengine::test {
namespace {

using tamvero::test::ContentVariant;
using tamvero::test::ownPartVariants;
using tamvero::test::qpdfCopySize;
using tamvero::test::sharedPartVariants;
using tamvero::test::sharedPartsPdf;
using tamvero::test::streamsStoredAs;
using tamvero::test::writtenPdfAsStored;

constexpr int Pages = 6;

enum class Layout { OnePerPage, OnePerPageThenDrawing, TwoUp };

const std::string Footer = "A footer drawn over the page, line after line";

const char* layoutName(Layout layout)
{
    switch (layout) {
    case Layout::OnePerPage: return "one page a sheet";
    case Layout::OnePerPageThenDrawing: return "one page a sheet, drawn over";
    case Layout::TwoUp: return "two pages a sheet";
    }
    return "";
}

// The output pages of `layout`: source 0's `count` pages (an even number),
// and for a drawing over them a footer drawn after each.
std::vector<OutputPage> layoutPages(Layout layout, int count = Pages)
{
    std::vector<OutputPage> pages;
    for (int p = 1; p <= count; ++p) {
        if (layout == Layout::TwoUp) {
            if (p % 2 == 1)
                pages.push_back({400, 200, {{0, p, 0, 0, ""}, {0, p + 1, 200, 0, ""}}});
            if (p == count)  // as a document's odd last page: alone on its sheet
                pages.push_back({400, 200, {{0, 1, 0, 0, ""}}});
        } else {
            pages.push_back({200, 200, {{0, p, 0, 0, ""}}});
            if (layout == Layout::OnePerPageThenDrawing)
                pages.back().footer = Footer;
        }
    }
    return pages;
}

const std::string bar = [] {
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
    QPDFObjectHandle content = q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "0 g 0 90 200 12 re f"));
    page.replaceKey("/Contents", content);
    QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
    return writtenPdfAsStored(q);
}();

void storedContent(Context& c) { c.setParameter("storedpagecontent", "true"); }

// Every own part x every shared part (leaving the state as it found it, or
// leaving state of each kind) x layouts: the output draws as the source (one page a sheet, each
// half of a sheet of two, a page alone on a sheet of two) or as the same layout drawn from forms, warns of
// nothing, and where the pages stand alone or their parts before the last
// draw alone or leave state that is set again after them, costs at most 1.5
// times libqpdf's copy of the pages; the shared part goes out once, as
// stored, whatever it leaves open or ends. One instance a shared part, so
// that the cases run side by side.
class PagesOfASharedAndAnOwnPart : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PagesOfASharedAndAnOwnPart, DrawAsTheirSourceAndCostItsBytes)
{
    // Under the sanitizers the memory checks are what this run is for: a
    // smaller instance of the same shape (two pages that share the part, a
    // sheet of both and the first again alone; every second own part, the
    // other half in the next shared part's instance); the release run keeps
    // the full one.
    const int pages = tamvero::test::instanceSize(Pages, 2);
    // What the footers add on their own (their font, their text): the size
    // is held against libqpdf's copy beside them.
    const std::size_t footerBytes = [pages] {
        TempDir dir;
        std::vector<OutputPage> bare(static_cast<std::size_t>(pages), OutputPage{200, 200, {}}), footed = bare;
        for (OutputPage& page : footed)
            page.footer = Footer;
        const std::string without = dir.file("without.pdf"), with = dir.file("with.pdf");
        writePlacedPages(without, {}, bare, Writing::PageByPage);
        writePlacedPages(with, {}, footed, Writing::PageByPage);
        return std::filesystem::file_size(with) - std::filesystem::file_size(without);
    }();
    const ContentVariant& shared = sharedPartVariants().at(GetParam());
    for (std::size_t o = 0; o < ownPartVariants().size(); ++o) {
        if (!tamvero::test::caseRunsHere(o, 2, GetParam()))
            continue;
        const ContentVariant& own = ownPartVariants()[o];
        TempDir dir;
        const std::string source = sharedPartsPdf(pages, shared.content, own.content);
        const std::string sourcePath = dir.file("source.pdf");
        writeFile(sourcePath, source);
        const std::size_t oracle = qpdfCopySize(source);
        for (const Layout layout : {Layout::OnePerPage, Layout::OnePerPageThenDrawing, Layout::TwoUp}) {
            for (const Writing writing : {Writing::PageByPage, Writing::AtClose}) {
                SCOPED_TRACE(std::string("shared part ") + shared.name + ", own part " + own.name + ", " + layoutName(layout) + ", " + writingName(writing));
                const std::string out = dir.file("out.pdf");
                std::vector<std::string> warnings;
                writePlacedPages(out, {source, bar}, layoutPages(layout, pages), writing, &warnings, storedContent);
                for (const std::string& warning : warnings) {
                    EXPECT_EQ(warning, "");
                }
                const std::string plain = plainCopy(out, writing);
                const std::size_t size = std::filesystem::file_size(plain);
                const std::size_t footers = layout == Layout::OnePerPageThenDrawing ? footerBytes : 0;
                EXPECT_LE(size, oracle * 3 / 2 + 4096 + footers)
                    << "libqpdf's copy: " << oracle << ", the footers: " << footers;
                // The shared part goes out once, as stored.
                EXPECT_EQ(streamsStoredAs(plain, tamvero::test::deflated(shared.content)), 1);
                EXPECT_EQ(tamvero::test::qpdfCheckProblems(plain), "");
                if (writing == Writing::AtClose)
                    continue;
                if (layout == Layout::OnePerPage) {
                    for (int page : {1, pages}) {
                        EXPECT_LT(tamvero::test::renderDifference(sourcePath, page, plain, page), 0.002)
                            << "page " << page;
                    }
                } else if (layout != Layout::TwoUp) {
                    const std::string forms = dir.file("forms.pdf");
                    writePlacedPages(forms, {source, bar}, layoutPages(layout, pages), writing);
                    EXPECT_LT(tamvero::test::renderDifference(forms, 1, plain, 1), 0.002);
                } else {
                    // Pages that share a sheet go as stored, and so
                    // does a page alone on its sheet, but where the
                    // shared part restores what came before it: they
                    // are forms then, and the lone page is its form too
                    // (its shared part went out in forms already).
                    // Each half of a sheet draws as its source page.
                    const bool asStored = std::string_view(shared.name) != "restores 5 000 q's it did not save";
                    QPDF output;
                    output.processFile(plain.c_str());
                    std::vector<QPDFObjectHandle> sheets = output.getAllPages();
                    EXPECT_EQ(sheets.front().getKey("/Contents").isArray(), asStored);
                    EXPECT_EQ(sheets.back().getKey("/Contents").isArray(), asStored);
                    const std::string halves = dir.file("halves.pdf");
                    writePlacedPages(halves, {tamvero::test::readFile(plain)},
                                     {{200, 200, {{0, 1, 0, 0, ""}}},
                                      {200, 200, {{0, 1, -200, 0, ""}}},
                                      {200, 200, {{0, static_cast<int>(sheets.size()), 0, 0, ""}}}},
                                     Writing::PageByPage);
                    EXPECT_LT(tamvero::test::renderDifference(sourcePath, 1, halves, 1), 0.002);
                    EXPECT_LT(tamvero::test::renderDifference(sourcePath, 2, halves, 2), 0.002);
                    EXPECT_LT(tamvero::test::renderDifference(sourcePath, 1, halves, 3), 0.002);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StoredContent, PagesOfASharedAndAnOwnPart,
                         ::testing::Range<std::size_t>(0, sharedPartVariants().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             return "SharedPart" + std::to_string(param.param);
                         });

// A shared part that the source's budget does not cover is read once past
// it, for what it leaves, rather than joined with each page's own part
// (which would decode it whole for every page): the part goes out once, as
// stored, and the pages draw as they do within the budget.
TEST(StoredContent, PartsPastTheBudgetAreReadOnceNotJoined)
{
    const std::string shared = tamvero::test::sharedPartContent(true);
    const std::string source = sharedPartsPdf(Pages, shared, ownPartVariants().front().content);
    TempDir dir;
    for (const Layout layout : {Layout::OnePerPageThenDrawing, Layout::TwoUp}) {
        SCOPED_TRACE(layoutName(layout));
        const std::string spent = dir.file("spent.pdf"), within = dir.file("within.pdf");
        writePlacedPages(spent, {source, bar}, layoutPages(layout), Writing::PageByPage, nullptr, [](Context& c) {
            storedContent(c);
            c.impl().sourceContentBudget = 1;
        });
        writePlacedPages(within, {source, bar}, layoutPages(layout), Writing::PageByPage);
        EXPECT_EQ(streamsStoredAs(spent, tamvero::test::deflated(shared)), 1);
        EXPECT_LT(std::filesystem::file_size(spent), qpdfCopySize(source) * 3 / 2 + 16384);
        for (const std::string& unlike : tamvero::test::pagesDrawnUnlike(spent, within))
            ADD_FAILURE() << "past the budget unlike within it: " << unlike;
    }
}

// Pages that name one indirect /Contents array of many streams, drawn over
// by a footer: each would list the array's streams again in a /Contents of
// its own, so they go as their form, one form for all of them, drawn as the
// all-forms path draws them.
TEST(StoredContent, PagesSharingALongContentsArrayShareOneForm)
{
    constexpr int Streams = 200;
    const std::string source = [] {
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle parts = q.makeIndirectObject(QPDFObjectHandle::newArray());
        for (int i = 0; i < Streams; ++i)
            parts.appendItem(q.makeIndirectObject(QPDFObjectHandle::newStream(
                &q, "0 0 " + std::to_string(0.9 + 0.0005 * i) + " rg " + std::to_string(i % 20 * 10) + " " +
                        std::to_string(i / 20 * 20) + " 8 16 re f\n")));
        for (int p = 0; p < Pages; ++p) {
            QPDFObjectHandle page = q.makeIndirectObject(
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
            page.replaceKey("/Contents", parts);
            QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
        }
        return writtenPdfAsStored(q);
    }();
    TempDir dir;
    const std::string stored = dir.file("stored.pdf"), forms = dir.file("forms.pdf");
    std::vector<std::string> warnings;
    writePlacedPages(stored, {source, bar}, layoutPages(Layout::OnePerPageThenDrawing), Writing::PageByPage,
                     &warnings, storedContent);
    for (const std::string& warning : warnings) {
        EXPECT_EQ(warning, "");
    }
    writePlacedPages(forms, {source, bar}, layoutPages(Layout::OnePerPageThenDrawing), Writing::PageByPage);
    for (const std::string& unlike : tamvero::test::pagesDrawnUnlike(stored, forms))
        ADD_FAILURE() << "stored unlike forms: " << unlike;
    QPDF output;
    output.processFile(stored.c_str());
    int listed = 0;
    std::set<QPDFObjGen> xobjects;
    for (QPDFObjectHandle sheet : output.getAllPages()) {
        if (QPDFObjectHandle contents = sheet.getKey("/Contents"); contents.isArray())
            listed += contents.getArrayNItems();
        for (auto& [name, xobject] : sheet.getKey("/Resources").getKey("/XObject").getDictAsMap())
            xobjects.insert(xobject.getObjGen());
    }
    EXPECT_LT(listed, Streams) << "the pages list the shared array's streams again";
    EXPECT_EQ(xobjects.size(), 1u) << "one form for the pages that show the same content";
}

// The value of `object` with its streams given by their stored data: the
// same for a source's transparency group and its copy in another document.
std::string valueText(QPDFObjectHandle object)
{
    if (object.isStream()) {
        auto raw = object.getRawStreamData();
        return "stream(" + std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()) + ")";
    }
    if (object.isArray()) {
        std::string text = "[";
        for (QPDFObjectHandle item : object.aitems())
            text += valueText(item) + " ";
        return text + "]";
    }
    if (object.isDictionary()) {
        std::string text = "<<";
        for (auto& [key, value] : object.getDictAsMap())  // sorted by key
            text += key + " " + valueText(value) + " ";
        return text + ">>";
    }
    return object.unparse();
}

// The data of `stream` as it decodes.
std::string decodedText(QPDFObjectHandle stream)
{
    auto data = stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// Gives each page of the PDF at `path` the transparency group of the same
// page of `source`.
void giveSourceGroups(const std::string& path, const std::string& source)
{
    QPDF from;
    from.processMemoryFile("source", source.data(), source.size());
    QPDF to;
    to.processFile(path.c_str());
    std::vector<QPDFObjectHandle> fromPages = from.getAllPages(), toPages = to.getAllPages();
    for (std::size_t p = 0; p < toPages.size(); ++p)
        toPages[p].replaceKey("/Group", to.copyForeignObject(from.makeIndirectObject(fromPages.at(p).getKey("/Group"))));
    const std::string grouped = path + ".grouped";  // QPDFWriter keeps the name's pointer until it writes
    QPDFWriter writer(to, grouped.c_str());
    writer.write();
    std::filesystem::rename(grouped, path);
}

// Pages with a transparency group alone on their sheet, as a tool job puts
// them and as a build fits them (scaled and turned on a larger sheet), go
// out as stored with their group on the output page, as libqpdf's copy
// keeps it, and draw as their source. Drawn over (a footer after the page),
// the group stays on the sheet, where the same layout drawn from forms puts
// it too, but for a knockout group, which would knock out the footer as
// well: that page is its form, with its group. Beside another page, the
// sheet is the same layout drawn from forms, its group where the forms leave
// it (on the sheet where the pages agree, else on each form).
TEST(StoredContent, PagesWithATransparencyGroup)
{
    using tamvero::test::groupedFormPdf;
    const std::pair<const char*, std::string> groups[] = {
        {"RGB, not marked isolated", tamvero::test::kUnmarkedRgbPageGroup},
        {"RGB, isolated", tamvero::test::kRgbPageGroup},
        {"CMYK", tamvero::test::kCmykPageGroup},
        {"ICCBased", tamvero::test::kIccPageGroup},
        {"knockout", tamvero::test::kKnockoutPageGroup},
    };
    enum class Sheet { ToolJob, Build, ToolJobDrawnOver, BesideAnother };
    struct Case {
        const char* name;
        Sheet sheet;
    };
    const Case cases[] = {
        {"a tool job's page", Sheet::ToolJob},
        {"a build's sheet, scaled and turned", Sheet::Build},
        {"a tool job's page, drawn over", Sheet::ToolJobDrawnOver},
        {"beside another page", Sheet::BesideAnother},
    };
    const auto sheetsOf = [](Sheet sheet) {
        std::vector<OutputPage> pages;
        for (int p = 1; p <= 2; ++p) {
            switch (sheet) {
            case Sheet::ToolJob: pages.push_back({0, 0, {{0, p, 0, 0, "adjustpage"}}}); break;
            case Sheet::Build:
                pages.push_back({595, 842, {{0, p, 0, 0, "boxsize {595 842} fitmethod meet orientate west"}}});
                break;
            case Sheet::ToolJobDrawnOver: pages.push_back({0, 0, {{0, p, 0, 0, "adjustpage"}}, "Page footer"}); break;
            case Sheet::BesideAnother:
                if (p == 1)
                    pages.push_back({400, 200, {{0, 1, 0, 0, ""}, {0, 2, 200, 0, ""}}});
                break;
            }
        }
        return pages;
    };
    for (const auto& [groupName, group] : groups) {
        const bool knockout = group == tamvero::test::kKnockoutPageGroup;
        TempDir dir;
        const std::string source = groupedFormPdf(group);
        const std::string sourcePath = dir.file("source.pdf");
        writeFile(sourcePath, source);
        QPDF input;
        input.processMemoryFile("source", source.data(), source.size());
        std::vector<QPDFObjectHandle> sourcePages = input.getAllPages();
        const std::size_t oracle = qpdfCopySize(source);
        for (const Case& c : cases) {
            const std::vector<OutputPage> sheets = sheetsOf(c.sheet);
            const bool asStored = c.sheet != Sheet::BesideAnother && !(knockout && c.sheet == Sheet::ToolJobDrawnOver);
            for (const Writing writing : {Writing::PageByPage, Writing::AtClose}) {
                SCOPED_TRACE(std::string(groupName) + ", " + c.name + ", " + writingName(writing));
                const std::string out = dir.file("out.pdf");
                std::vector<std::string> warnings;
                writePlacedPages(out, {source, bar}, sheets, writing, &warnings, storedContent);
                for (const std::string& warning : warnings) {
                    EXPECT_EQ(warning, "");
                }
                const std::string plain = plainCopy(out, writing);
                EXPECT_EQ(tamvero::test::qpdfCheckProblems(plain), "");
                QPDF output;
                output.processFile(plain.c_str());
                std::vector<QPDFObjectHandle> pages = output.getAllPages();
                for (std::size_t p = 0; p < sheets.size(); ++p) {
                    SCOPED_TRACE("page " + std::to_string(p + 1));
                    QPDFObjectHandle contents = pages.at(p).getKey("/Contents");
                    ASSERT_EQ(tamvero::test::contentHeldAsStored(pages.at(p), sourcePages.at(p)), asStored);
                    if (!asStored) {
                        if (c.sheet != Sheet::BesideAnother) {
                            EXPECT_FALSE(pages.at(p).hasKey("/Group"));
                        }
                        continue;
                    }
                    // The source's stream as stored, alone on the tool's
                    // page; else [our placement, the source's stream as
                    // stored, what closes it and the bar].
                    const QPDFObjectHandle sourceContent = sourcePages.at(p).getKey("/Contents");
                    if (c.sheet == Sheet::ToolJob) {
                        EXPECT_EQ(valueText(contents), valueText(sourceContent));
                    } else {
                        ASSERT_GE(contents.getArrayNItems(), 2);
                        EXPECT_EQ(valueText(contents.getArrayItem(1)), valueText(sourceContent));
                        EXPECT_EQ(contents.getArrayNItems(), c.sheet == Sheet::ToolJobDrawnOver ? 3 : 2);
                    }
                    EXPECT_EQ(valueText(pages.at(p).getKey("/Group")), valueText(sourcePages.at(p).getKey("/Group")));
                }
                if (c.sheet == Sheet::ToolJob || c.sheet == Sheet::Build) {
                    EXPECT_LE(std::filesystem::file_size(plain), oracle * 3 / 2 + 4096) << "libqpdf's copy: " << oracle;
                }
                if (writing == Writing::AtClose)
                    continue;  // drawn the same whichever way the document is written
                // What the page must draw like: its source, alone on a page
                // of its own; fitted on a sheet, the groupless page so fitted
                // on a sheet with the source's group; drawn over, the same
                // layout drawn from forms (the group on the sheet where pages
                // leave it there); beside another, that layout too, with
                // the group where the forms leave it.
                std::string reference = sourcePath;
                if (c.sheet != Sheet::ToolJob) {
                    reference = dir.file("reference.pdf");
                    const std::string drawn = c.sheet == Sheet::Build ? groupedFormPdf("") : source;
                    writePlacedPages(reference, {drawn, bar}, sheets, Writing::PageByPage);
                    if (c.sheet == Sheet::Build)
                        giveSourceGroups(reference, source);
                }
                if (c.sheet == Sheet::BesideAnother) {
                    QPDF forms;
                    forms.processFile(reference.c_str());
                    QPDFObjectHandle formsSheet = forms.getAllPages().at(0);
                    EXPECT_EQ(pages.at(0).hasKey("/Group"), formsSheet.hasKey("/Group"));
                    EXPECT_EQ(pages.at(0).hasKey("/Group"), !knockout);
                }
                for (int p = 1; p <= static_cast<int>(sheets.size()); ++p) {
                    for (auto [reader, name] : {std::pair{tamvero::test::Reader::Poppler, "poppler"},
                                                std::pair{tamvero::test::Reader::MuPdf, "MuPDF"}}) {
                        EXPECT_LT(tamvero::test::renderDifference(reader, reference, p, plain, p), 0.002)
                            << "page " << p << " drawn by " << name;
                    }
                }
            }
        }
    }
}

// A page whose parts name one stream 400 times goes out whole: as its
// stored streams, the stream once, without a line: alone at its own size as
// it stands, drawn over followed by what closes it, each stream read once,
// past the source's budget where that is spent (its form would read or
// decode every part whole anyway). The part takes 8 KB decoded, past the
// small budget, and some 700 bytes as stored (its lines after the square
// differ): copied for each name, the page would cost some 30 times what the
// size bound allows. Comments rather than more squares keep the drawing
// cheap for the readers; the same square drawn over and over shows no more.
TEST(StoredContent, NothingIsLeftOutForSize)
{
    TempDir dir;
    QPDF q;
    q.emptyPDF();
    std::string repeated = "q 0 0 1 rg 10 10 20 20 re f Q\n";
    for (int line = 0; repeated.size() < (8u << 10); ++line)
        repeated += "% line " + std::to_string(line) + " of a part named over and over\n";
    QPDFObjectHandle part = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
    part.replaceStreamData(deflated(repeated), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle last = q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "0 1 0 rg 100 100 50 50 re f"));
    auto parts = QPDFObjectHandle::newArray();
    for (int i = 0; i < 400; ++i)
        parts.appendItem(part);
    parts.appendItem(last);
    QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
    page.replaceKey("/Contents", parts);
    QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
    const std::string source = writtenPdfAsStored(q);
    const std::string sourcePath = dir.file("source.pdf");
    writeFile(sourcePath, source);
    const std::size_t oracle = qpdfCopySize(source);
    for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{4} << 10}) {
        for (const Layout layout : {Layout::OnePerPage, Layout::OnePerPageThenDrawing}) {
            SCOPED_TRACE(std::string(layoutName(layout)) + (budget ? ", small budget" : ""));
            const std::string out = dir.file("out.pdf");
            std::vector<std::string> warnings;
            std::vector<OutputPage> pages{{200, 200, {{0, 1, 0, 0, ""}}}};
            if (layout == Layout::OnePerPageThenDrawing)
                pages.back().footer = Footer;
            writePlacedPages(out, {source, bar}, pages, Writing::PageByPage, &warnings, [&](Context& c) {
                storedContent(c);
                c.impl().sourceContentBudget = budget;
            });
            EXPECT_EQ(warnings.front(), "");
            QPDF output;
            output.processFile(out.c_str());
            QPDFObjectHandle first = output.getAllPages().at(0);
            QPDFObjectHandle contents = first.getKey("/Contents");
            EXPECT_TRUE(contents.isArray());
            EXPECT_LE(std::filesystem::file_size(out), oracle * 3 / 2 + 4096);
            if (layout == Layout::OnePerPage) {
                EXPECT_LT(tamvero::test::renderDifference(sourcePath, 1, out, 1), 0.002);
            } else {
                EXPECT_GT(tamvero::test::renderDifference(sourcePath, 1, out, 1), 0.01);  // the footer is drawn
            }
        }
    }
}

// Pages whose one content stream leaves open far more q's than it takes
// bytes as stored would each need a closing larger than the stream before a
// footer: the closing goes out once, deflated, named by every such page
// after its content, costing no more than the content as stored; the pages
// draw as the same layout drawn from forms. Where even deflated it would
// cost more (the content deflated twice), each page goes as its form, which
// its q's cannot leave. Alone on its sheet, nothing closes a page: it goes
// as stored.
TEST(StoredContent, NoClosingCostsMoreThanTheContentItCloses)
{
    for (const bool twice : {false, true}) {
        // Deflated twice, 200 000 q's take a few dozen bytes, their
        // closing deflated some 400.
        std::string opened;
        for (int i = 0; i < (twice ? 200000 : 20000); ++i)
            opened += "q ";
        opened += "0 0 1 rg 10 10 80 80 re f";
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle content = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
        content.replaceStreamData(twice ? deflated(deflated(opened)) : deflated(opened),
                                  QPDFObjectHandle::parse(twice ? "[/FlateDecode /FlateDecode]" : "/FlateDecode"),
                                  QPDFObjectHandle::newNull());
        std::vector<QPDFObjectHandle> pages;
        for (int p = 0; p < 3; ++p) {
            pages.push_back(q.makeIndirectObject(
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>")));
            pages.back().replaceKey("/Contents", content);
            QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(pages.back()), false);
        }
        const std::string source = writtenPdfAsStored(q);
        ASSERT_LT(source.size(), opened.size() / 20);
        TempDir dir;
        for (const bool footer : {false, true}) {
            SCOPED_TRACE(std::string(twice ? "deflated twice, " : "") + (footer ? "a footer after it" : "alone"));
            std::vector<OutputPage> sheets;
            for (int p = 1; p <= 3; ++p) {
                sheets.push_back({200, 200, {{0, p, 0, 0, ""}}});
                if (footer)
                    sheets.back().footer = Footer;
            }
            const std::string out = dir.file("out.pdf"), forms = dir.file("forms.pdf");
            writePlacedPages(out, {source}, sheets, Writing::PageByPage, nullptr, storedContent);
            QPDF output;
            output.processFile(out.c_str());
            std::set<QPDFObjGen> closings;
            for (QPDFObjectHandle sheet : output.getAllPages()) {
                const bool stored = !footer || !twice;
                EXPECT_EQ(tamvero::test::contentHeldAsStored(sheet, pages.front()), stored);
                QPDFObjectHandle contents = sheet.getKey("/Contents");
                if (stored && footer) {
                    // The page's opening, its content, the closing, what follows.
                    ASSERT_TRUE(contents.isArray());
                    ASSERT_EQ(contents.getArrayNItems(), 4);
                    closings.insert(contents.getArrayItem(2).getObjGen());
                }
            }
            EXPECT_EQ(closings.size(), footer && !twice ? 1u : 0u);
            EXPECT_LT(std::filesystem::file_size(out), source.size() + 8192);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out), "");
            if (twice)
                continue;  // its forms (poppler takes seconds a page of such q's)
            writePlacedPages(forms, {source}, sheets, Writing::PageByPage);
            for (const std::string& unlike : tamvero::test::pagesDrawnUnlike(out, forms))
                ADD_FAILURE() << "drawn as stored unlike its form: " << unlike;
        }
    }
}

// Pages of their own content laid two a sheet, the last alone, drawn as
// the layout draws them from forms alone, whether or not the sheet draws
// something between them. Pages of two streams go as stored on the sheet
// they share, naming one font by one name; a page of one stream is its
// form there (the first, drawn as stored until the second came, gives back
// the names it took on the sheet). The page alone on its sheet goes out as
// its stored streams.
TEST(StoredContent, APageAloneOnASheetOfSeveralGoesAsStored)
{
    for (const int parts : {1, 2}) {
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle font = q.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
        for (int p = 1; p <= 3; ++p) {
            QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse(
                "<< /Type /Page /MediaBox [0 0 200 200] /Resources << /Font << >> >> >>"));
            page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
            const std::string square = "0 0 0." + std::to_string(3 * p) + " rg 20 20 " + std::to_string(40 * p) + " 60 re f";
            const std::string text = "BT /F1 30 Tf 20 120 Td (Page " + std::to_string(p) + ") Tj ET";
            auto streams = QPDFObjectHandle::newArray();
            for (const std::string& part : parts == 2 ? std::vector<std::string>{square, text}
                                                      : std::vector<std::string>{square + "\n" + text})
                streams.appendItem(q.makeIndirectObject(QPDFObjectHandle::newStream(&q, part)));
            page.replaceKey("/Contents", streams);
            QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
        }
        const std::string source = writtenPdfAsStored(q);
        QPDF input;
        input.processMemoryFile("source", source.data(), source.size());
        std::vector<QPDFObjectHandle> sourcePages = input.getAllPages();
        // The streams of `page` of the source, in order, as `contents` of an
        // output page holds them from `at` on.
        const auto holdsStreams = [&](QPDFObjectHandle contents, int at, int page) {
            for (int i = 0; i < parts; ++i) {
                EXPECT_EQ(decodedText(contents.getArrayItem(at + i)),
                          decodedText(sourcePages.at(static_cast<std::size_t>(page - 1)).getKey("/Contents").getArrayItem(i)))
                    << "stream " << i << " of page " << page;
            }
        };
        TempDir dir;
        for (const int footerAfter : {-1, 1}) {
            std::vector<OutputPage> sheets{{400, 200, {{0, 1, 0, 0, ""}, {0, 2, 200, 0, ""}}},
                                           {400, 200, {{0, 3, 0, 0, ""}}}};
            if (footerAfter > 0) {
                sheets.front().footer = Footer;
                sheets.front().footerAfter = footerAfter;
            }
            const std::string reference = dir.file("forms.pdf");
            writePlacedPages(reference, {source}, sheets, Writing::PageByPage);
            for (const Writing writing : {Writing::PageByPage, Writing::AtClose}) {
                SCOPED_TRACE(std::to_string(parts) + " streams a page, " +
                             (footerAfter > 0 ? "a footer between them, " : "one after another, ") +
                             writingName(writing));
                const std::string out = dir.file("out.pdf");
                std::vector<std::string> warnings;
                writePlacedPages(out, {source}, sheets, writing, &warnings, storedContent);
                EXPECT_EQ(warnings, std::vector<std::string>(3, ""));
                const std::string plain = plainCopy(out, writing);
                EXPECT_EQ(tamvero::test::qpdfCheckProblems(plain), "");
                QPDF output;
                output.processFile(plain.c_str());
                std::vector<QPDFObjectHandle> pages = output.getAllPages();
                ASSERT_EQ(pages.size(), 2u);
                QPDFObjectHandle sheetFonts = pages[0].getKey("/Resources").getKey("/Font");
                const bool namesF1 = sheetFonts.isDictionary() && sheetFonts.hasKey("/F1");
                if (parts == 2) {
                    // [our placement, page 1's streams, its closing, what
                    // the sheet draws between and the next placement, page
                    // 2's streams]: nothing is drawn after them.
                    QPDFObjectHandle contents = pages[0].getKey("/Contents");
                    ASSERT_TRUE(contents.isArray());
                    ASSERT_EQ(contents.getArrayNItems(), 2 * parts + 2);
                    holdsStreams(contents, 1, 1);
                    holdsStreams(contents, parts + 2, 2);
                    EXPECT_TRUE(namesF1);
                } else {
                    EXPECT_FALSE(pages[0].getKey("/Contents").isArray());
                    EXPECT_FALSE(namesF1) << "a name the first page took";
                }
                QPDFObjectHandle contents = pages[1].getKey("/Contents");
                ASSERT_TRUE(contents.isArray());
                ASSERT_EQ(contents.getArrayNItems(), parts + 1);  // [our placement, the page's streams]
                holdsStreams(contents, 1, 3);
                if (writing == Writing::AtClose)
                    continue;
                for (int sheet : {1, 2}) {
                    EXPECT_LT(tamvero::test::renderDifference(reference, sheet, plain, sheet), 0.002) << "sheet " << sheet;
                }
            }
        }
    }
}

// A document written at close keeps a source's streams as stored: content
// compressed twice is not inflated to be compressed again.
TEST(StoredContent, WrittenAtCloseStreamsKeepTheirFilters)
{
    TempDir dir;
    QPDF q;
    q.emptyPDF();
    const std::string twice = deflated(deflated("q 0 0 1 rg 10 10 80 80 re f Q\n"));
    QPDFObjectHandle content = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
    content.replaceStreamData(twice, QPDFObjectHandle::parse("[/FlateDecode /FlateDecode]"), QPDFObjectHandle::newNull());
    QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 100 100] /Resources << >> >>"));
    page.replaceKey("/Contents", content);
    QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
    const std::string source = writtenPdfAsStored(q);
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "as stored" : "as a form");
        const std::string out = dir.file(stored ? "stored.pdf" : "form.pdf");
        writePlacedPages(out, {source}, {{100, 100, {{0, 1, 0, 0, ""}}}}, Writing::AtClose, nullptr,
                         stored ? std::function<void(Context&)>(storedContent) : std::function<void(Context&)>());
        QPDF output;
        output.processFile(out.c_str(), passwordOf(Writing::AtClose).c_str());
        int kept = 0;
        for (QPDFObjectHandle object : output.getAllObjects()) {
            if (object.isStream() && object.getDict().getKey("/Filter").isArray()) {
                auto raw = object.getRawStreamData();
                kept += std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()) == twice;
            }
        }
        EXPECT_EQ(kept, 1);
        const std::string sourcePath = dir.file("source.pdf");
        writeFile(sourcePath, source);
        EXPECT_LT(tamvero::test::renderDifference(sourcePath, 1, plainCopy(out, Writing::AtClose), 1), 0.002);
    }
}

// A content stream whose data is damaged goes out as stored, where the page
// goes as stored or as its one stream's form: every reader then draws it as
// far as it draws the source's, and qpdf's check of the output finds the
// source's damage again, nothing else. A page of several parts drawn as
// its form joins them, as far as each decodes, and the output passes
// qpdf's check. The page's line names libqpdf's reason, once, whatever the
// layout and however the document is written. Once the source's budget is
// spent, the page is its form: its parts joined find the damage and say it.
TEST(StoredContent, DamagedStreamsGoOutAsStoredWithALine)
{
    TempDir dir;
    const std::string source = tamvero::test::damagedContentPdf();
    const std::string sourcePath = dir.file("source.pdf");
    writeFile(sourcePath, source);
    const std::set<std::string> sourceWarnings = tamvero::test::qpdfCheckWarnings(sourcePath);
    ASSERT_FALSE(sourceWarnings.empty());
    const std::string reason = std::string("(libqpdf: ") + tamvero::test::DamagedContentReason + ")";
    const std::vector<std::string> lines = {
        "the page's content cannot be decoded to the end " + reason + ": drawn as far as it decodes",
        "part 2 of the page's content cannot be decoded to the end " + reason + ": drawn as far as it decodes"};
    for (const Layout layout : {Layout::OnePerPage, Layout::OnePerPageThenDrawing, Layout::TwoUp}) {
        for (const Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(layoutName(layout)) + ", " + writingName(writing));
            std::vector<OutputPage> pages;
            if (layout == Layout::TwoUp) {
                pages.push_back({400, 200, {{0, 1, 0, 0, ""}, {0, 2, 200, 0, ""}}});
            } else {
                for (int p = 1; p <= 2; ++p) {
                    pages.push_back({200, 200, {{0, p, 0, 0, ""}}});
                    if (layout == Layout::OnePerPageThenDrawing)
                        pages.back().footer = Footer;
                }
            }
            const std::string out = dir.file("out.pdf");
            std::vector<std::string> warnings;
            writePlacedPages(out, {source, bar}, pages, writing, &warnings, storedContent);
            EXPECT_EQ(warnings, lines);
            const std::string plain = plainCopy(out, writing);
            const std::set<std::string> outputWarnings = tamvero::test::qpdfCheckWarnings(plain);
            if (layout == Layout::OnePerPage) {
                EXPECT_EQ(outputWarnings, sourceWarnings);
            } else {
                // Page 1's one stream as stored in its form (which qpdf's
                // check does not decode); page 2's parts joined.
                EXPECT_TRUE(std::includes(sourceWarnings.begin(), sourceWarnings.end(), outputWarnings.begin(),
                                          outputWarnings.end()));
            }
            if (layout == Layout::OnePerPage && writing == Writing::PageByPage) {
                for (int page : {1, 2}) {
                    EXPECT_LT(tamvero::test::renderDifference(sourcePath, page, plain, page), 0.002) << "page " << page;
                }
            }
        }
    }
    // The budget spent: alone on its page at its own size, it goes as it
    // stands, unchecked, without a line; beside another page, it is its
    // form, whose parts are joined: the damage is found, and said once the
    // page ends. The page beside it, of one part, cannot be read for its
    // names past the budget, and says so.
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "the budget spent, beside another page" : "the budget spent");
        const std::string out = dir.file("unread.pdf");
        std::vector<std::string> warnings;
        OutputPage page{200, 200, {{0, 2, 0, 0, ""}}};
        if (beside)
            page.placements.push_back({1, 1, 0, 0, ""});
        writePlacedPages(out, {source, bar}, {page}, Writing::PageByPage, &warnings, [](Context& c) {
            storedContent(c);
            c.impl().sourceContentBudget = 1;
        });
        if (beside) {
            EXPECT_EQ(warnings, (std::vector<std::string>{"", lackingNamesLine(std::nullopt),
                                                          "at the page's end, page 2: " + lines[1]}));
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out), "");
        } else {
            EXPECT_EQ(warnings, std::vector<std::string>{""});
            EXPECT_EQ(tamvero::test::qpdfCheckWarnings(out), sourceWarnings);
        }
    }
}

// Pages that share one /Contents array listing a damaged stream twice: each
// page's line names both places of the damage, alone on its page (the array
// as it stands) and with a footer drawn after it (its streams listed in the
// page's own /Contents), however the document is written.
TEST(StoredContent, SharedArrayNamesEveryPlaceOfItsDamage)
{
    TempDir dir;
    const std::string source = tamvero::test::damagedSharedArrayPdf();
    const std::string reason = std::string("(libqpdf: ") + tamvero::test::DamagedContentReason + ")";
    const std::string line =
        "parts 2, 4 of the page's content cannot be decoded to the end " + reason + ": drawn as far as it decodes";
    for (const bool footer : {false, true}) {
        for (const Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(footer ? "a footer after it, " : "alone, ") + writingName(writing));
            std::vector<OutputPage> pages;
            for (int p = 1; p <= 2; ++p) {
                pages.push_back({200, 200, {{0, p, 0, 0, ""}}});
                if (footer)
                    pages.back().footer = Footer;
            }
            const std::string out = dir.file("out.pdf");
            std::vector<std::string> warnings;
            writePlacedPages(out, {source}, pages, writing, &warnings, storedContent);
            EXPECT_EQ(warnings, (std::vector<std::string>{line, line}));
        }
    }
}

// What closes a page's content drawn among other drawing adds up stream by
// stream, each stream read once on its own: a stream that ends with
// operands or a token left open, or that restores more than the streams
// before it saved, cannot be closed; nor can one read beyond the budget.
TEST(StoredContent, ClosingsAddUpStreamByStream)
{
    struct Case {
        std::vector<std::string> streams;
        std::optional<std::string> closing;
    };
    const std::vector<Case> cases = {
        {{"q 1 0 0 rg", "0 0 m 1 1 l S"}, "Q\n"},
        {{"q Q", "BT ET"}, ""},
        {{"BT /F1 1 Tf", "(x) Tj"}, "ET\n"},
        {{"BT", "ET q"}, "Q\n"},
        {{"q", "Q Q"}, std::nullopt},
        {{"q q", "Q", "Q"}, ""},
        {{"/P BMC 0 0 m 5 5 l"}, "n\nEMC\n"},
        // Readers pass over an EMC that ends no sequence.
        {{"EMC"}, ""},
        {{"/P BMC", "EMC EMC /Q BMC"}, "EMC\n"},
        {{"EMC /P BMC /Q BMC", "EMC"}, "EMC\n"},
        {{"q BI /W 1 /H 1 /CS /G /BPC 8 ID \x01 EI"}, "Q\n"},
        {{"q 0 0 1", "rg"}, std::nullopt},
        {{"q (open"}, std::nullopt},
        {{"q unknownop"}, "Q\n"},
        // Short of operands, poppler stops drawing there: nothing after it
        // would be drawn.
        {{"q /GS1 gs", "gs Q"}, std::nullopt},
        {{"q", "/GS1 gs Q"}, ""},
    };
    for (const Case& c : cases) {
        QPDF q;
        q.emptyPDF();
        ContentReadBudget budget(1 << 20);
        std::vector<ContentEffect> effects;
        bool told = true;
        std::string trace;
        for (const std::string& text : c.streams) {
            trace += "[" + text + "] ";
            std::optional<ContentEffect> effect =
                contentEffect(q.makeIndirectObject(QPDFObjectHandle::newStream(&q, text)), budget);
            told = told && effect.has_value();
            if (effect)
                effects.push_back(*effect);
        }
        const std::optional<std::string> closing = told ? closingOf(effects, 1 << 20) : std::nullopt;
        EXPECT_EQ(closing, c.closing) << trace;
    }
    // A closing costs no more than it is given: 100 q's take 200 bytes.
    {
        QPDF q;
        q.emptyPDF();
        ContentReadBudget budget(1 << 20);
        std::string hundred;
        for (int i = 0; i < 100; ++i)
            hundred += "q ";
        const std::optional<ContentEffect> effect =
            contentEffect(q.makeIndirectObject(QPDFObjectHandle::newStream(&q, hundred)), budget);
        ASSERT_TRUE(effect);
        EXPECT_EQ(closingOf({*effect}, 199), std::nullopt);
        EXPECT_EQ(closingOf({*effect}, 200).value_or("").size(), 200u);
    }
    QPDF q;
    q.emptyPDF();
    ContentReadBudget small(10);
    EXPECT_FALSE(contentEffect(q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "q 1 0 0 rg 0 0 5 5 re f")), small));
    EXPECT_EQ(small.left(), 0u);
    EXPECT_FALSE(contentEffect(q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "q")), small));
}


// Pages of 200 x 200 pt, `perSheet` of them side by side on each sheet (of
// `pages` in all), a footer on each sheet when `footer` is given.
std::vector<OutputPage> sheetsOf(int pages, int perSheet, const std::string& footer = {})
{
    std::vector<OutputPage> sheets;
    for (int p = 1; p <= pages; ++p) {
        if ((p - 1) % perSheet == 0)
            sheets.push_back({200.0 * perSheet, 200, {}, footer});
        sheets.back().placements.push_back({0, p, 200.0 * ((p - 1) % perSheet), 0, ""});
    }
    return sheets;
}

// The forms that the form of the first page on the first sheet of `path`
// draws (the names its /Resources /XObject lists), and its decoded content.
std::pair<std::size_t, std::string> firstPageForm(const std::string& path)
{
    QPDF output;
    output.processFile(path.c_str());
    QPDFObjectHandle first = output.getAllPages().front();
    QPDFObjectHandle xobjects = first.getKey("/Resources").getKey("/XObject");
    for (auto& [name, form] : xobjects.getDictAsMap()) {
        QPDFObjectHandle drawn = form.getDict().getKey("/Resources").getKey("/XObject");
        if (!drawn.isDictionary())
            continue;
        auto data = form.getStreamData(qpdf_dl_all);
        return {drawn.getKeys().size(), std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize())};
    }
    return {0, ""};
}

// A page's own part at the end of its /Contents, which a page form would
// otherwise draw as a form of its own, goes into the page form's content
// where it decodes to no more than it takes as stored (and a bit): the page
// draws as its source page, the shared part stays one object. An own part
// that decodes to more stays a form of its own.
TEST(StoredContent, OwnPartsAtAPageEndGoIntoItsForm)
{
    const std::string shared = "20 20 100 60 re f\n" + [] {
        std::string q;
        for (int i = 0; i < 10'000; ++i)
            q += "Q\n";
        return q;
    }();
    std::string longOwn;
    for (int i = 0; i < 400; ++i)
        longOwn += "0 0.6 0 rg 10 10 5 5 re f\n";
    struct Row {
        const char* name;
        std::string own;
        bool joined;
    };
    for (const Row& row : {Row{"a small own part", "BT /F1 10 Tf 30 120 Td (Own) Tj ET", true},
                           Row{"an own part leaving a q open", "q 1 0 0 1 10 10 cm 0 0.6 0 rg 40 40 60 30 re f", true},
                           Row{"an own part of 10 KB decoded", longOwn, false}}) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string source = sharedPartsPdf(4, shared, row.own);
        const std::string sourcePath = dir.file("source.pdf");
        writeFile(sourcePath, source);
        const std::string out = dir.file("out.pdf");
        std::vector<std::string> warnings;
        writePlacedPages(out, {source}, sheetsOf(4, 2), Writing::PageByPage, &warnings);
        for (const std::string& warning : warnings) {
            EXPECT_EQ(warning, "");
        }
        const auto [forms, content] = firstPageForm(out);
        EXPECT_EQ(forms, row.joined ? 1u : 2u) << content;
        EXPECT_EQ(content.find(row.own.substr(0, 20)) != std::string::npos, row.joined) << content;
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out), "");
        EXPECT_EQ(streamsStoredAs(out, tamvero::test::deflated(shared)), 1);
        // Each half of a sheet draws as its source page.
        const std::string halves = dir.file("halves.pdf");
        writePlacedPages(halves, {tamvero::test::readFile(out)},
                         {{200, 200, {{0, 1, 0, 0, ""}}}, {200, 200, {{0, 2, -200, 0, ""}}}}, Writing::PageByPage);
        EXPECT_LT(tamvero::test::renderDifference(sourcePath, 1, halves, 1), 0.002);
        EXPECT_LT(tamvero::test::renderDifference(sourcePath, 4, halves, 2), 0.002);
    }
}

// Pages of a shared part of thousands of Q's that restore nothing (each
// page then goes as its form) and a small part of their own, 1, 2 and 4 a
// sheet with a footer on each sheet, cost at most 1.5 times libqpdf's copy
// of the pages, and what the footers add (enough pages that what each page
// costs outweighs the footers' font).
TEST(StoredContent, PagesOfASharedPartThatRestoresCostTheirStoredBytes)
{
    constexpr int Count = 60;
    std::string shared = "72 72 100 50 re f\n";
    for (int i = 0; i < 10'000; ++i)
        shared += "Q\n";
    const std::string source = sharedPartsPdf(Count, shared, "20 150 40 20 re f BT /F1 10 Tf 30 20 Td (Page) Tj ET");
    const std::size_t oracle = qpdfCopySize(source);
    for (const int perSheet : {1, 2, 4}) {
        SCOPED_TRACE(std::to_string(perSheet) + " a sheet");
        TempDir dir;
        const std::string bare = dir.file("bare.pdf"), footed = dir.file("footed.pdf"), out = dir.file("out.pdf");
        std::vector<OutputPage> empty = sheetsOf(Count, perSheet), withFooters = sheetsOf(Count, perSheet, Footer);
        for (OutputPage& sheet : empty)
            sheet.placements.clear();
        writePlacedPages(bare, {}, empty, Writing::PageByPage);
        for (OutputPage& sheet : empty)
            sheet.footer = Footer;
        writePlacedPages(footed, {}, empty, Writing::PageByPage);
        const std::size_t footers = std::filesystem::file_size(footed) - std::filesystem::file_size(bare);
        writePlacedPages(out, {source}, withFooters, Writing::PageByPage);
        EXPECT_LE(std::filesystem::file_size(out), oracle * 3 / 2 + footers)
            << "libqpdf's copy: " << oracle << ", the footers: " << footers;
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out), "");
    }
}

}  // namespace
}  // namespace pdfengine::test
