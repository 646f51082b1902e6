// Pages alone on their output page go out with their content streams as
// stored, each stream once per output, whatever state a part leaves; pages
// that share a sheet draw part by part where the parts before the last draw
// alone. The size is held against libqpdf's own copy of the same pages, the
// drawing against the source (poppler and MuPDF) or against the same layout
// drawn from forms.
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdfengine/context.h"
#include "pdfengine/contextimpl.h"
#include "pdfengine/pagecontent.h"
#include "pdfengine/partstate.h"
#include "pdffixtures.h"
#include "placedpages.h"
#include "support/annotatedpdf.h"
#include "support/damagedcontentpdf.h"
#include "support/sharedpartspdf.h"

namespace pdfengine::test {
namespace {

using tamvero::test::ContentVariant;
using tamvero::test::ownPartVariants;
using tamvero::test::qpdfCopySize;
using tamvero::test::sharedPartVariants;
using tamvero::test::sharedPartsPdf;
using tamvero::test::writtenPdfAsStored;

constexpr int Pages = 6;

enum class Layout { OnePerPage, OnePerPageThenDrawing, TwoUp };

const char* layoutName(Layout layout)
{
    switch (layout) {
    case Layout::OnePerPage: return "one page a sheet";
    case Layout::OnePerPageThenDrawing: return "one page a sheet, drawn over";
    case Layout::TwoUp: return "two pages a sheet";
    }
    return "";
}

// The output pages of `layout`: source 0's pages, and for a drawing over
// them page 1 of source 1 (a black bar) placed after each.
std::vector<OutputPage> layoutPages(Layout layout)
{
    std::vector<OutputPage> pages;
    for (int p = 1; p <= Pages; ++p) {
        if (layout == Layout::TwoUp) {
            if (p % 2 == 1)
                pages.push_back({400, 200, {{0, p, 0, 0, ""}, {0, p + 1, 200, 0, ""}}});
        } else {
            pages.push_back({200, 200, {{0, p, 0, 0, ""}}});
            if (layout == Layout::OnePerPageThenDrawing)
                pages.back().placements.push_back({1, 1, 0, 0, ""});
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
// half of a sheet of two) or as the same layout drawn from forms, warns of
// nothing, and where the pages stand alone or their parts before the last
// draw alone or leave state that is set again after them, costs at most 1.5
// times libqpdf's copy of the pages.
TEST(StoredContent, PagesOfASharedAndAnOwnPart)
{
    for (const ContentVariant& shared : sharedPartVariants()) {
        for (const ContentVariant& own : ownPartVariants()) {
            TempDir dir;
            const std::string source = sharedPartsPdf(Pages, shared.content, own.content);
            const std::string sourcePath = dir.file("source.pdf");
            writeFile(sourcePath, source);
            const std::size_t oracle = qpdfCopySize(source);
            for (const Layout layout : {Layout::OnePerPage, Layout::OnePerPageThenDrawing, Layout::TwoUp}) {
                for (const Writing writing : {Writing::PageByPage, Writing::AtClose}) {
                    SCOPED_TRACE(std::string("shared part ") + shared.name + ", own part " + own.name + ", " + layoutName(layout) + ", " + writingName(writing));
                    const std::string out = dir.file("out.pdf");
                    std::vector<std::string> warnings;
                    // Pages that share a sheet are drawn as forms (as the
                    // jobs lay them out).
                    writePlacedPages(out, {source, bar}, layoutPages(layout), writing, &warnings,
                                     layout == Layout::TwoUp ? std::function<void(Context&)>() : storedContent);
                    for (const std::string& warning : warnings) {
                        EXPECT_EQ(warning, "");
                    }
                    const std::string plain = plainCopy(out, writing);
                    const std::size_t size = std::filesystem::file_size(plain);
                    EXPECT_LE(size, oracle * 3 / 2 + 4096) << "libqpdf's copy: " << oracle;
                    EXPECT_EQ(tamvero::test::qpdfCheckProblems(plain), "");
                    if (writing == Writing::AtClose)
                        continue;
                    if (layout == Layout::OnePerPage) {
                        for (int page : {1, Pages}) {
                            EXPECT_LT(tamvero::test::renderDifference(sourcePath, page, plain, page), 0.002)
                                << "page " << page;
                        }
                    } else if (layout != Layout::TwoUp) {
                        const std::string forms = dir.file("forms.pdf");
                        writePlacedPages(forms, {source, bar}, layoutPages(layout), writing);
                        EXPECT_LT(tamvero::test::renderDifference(forms, 1, plain, 1), 0.002);
                    } else {
                        // Each half of the sheet draws as its source page.
                        const std::string halves = dir.file("halves.pdf");
                        writePlacedPages(halves, {tamvero::test::readFile(plain)}, {{200, 200, {{0, 1, 0, 0, ""}}}, {200, 200, {{0, 1, -200, 0, ""}}}},
                                         Writing::PageByPage);
                        EXPECT_LT(tamvero::test::renderDifference(sourcePath, 1, halves, 1), 0.002);
                        EXPECT_LT(tamvero::test::renderDifference(sourcePath, 2, halves, 2), 0.002);
                    }
                }
            }
        }
    }
}

// A page whose parts name one stream 1 500 times goes out whole: as its
// stored streams, the stream once, without a line; drawn over, what closes
// it is read within the source's budget, each stream once, and once that is
// spent the page is its form, drawn whole.
TEST(StoredContent, NothingIsLeftOutForSize)
{
    TempDir dir;
    QPDF q;
    q.emptyPDF();
    std::string repeated;
    while (repeated.size() < (8u << 10))
        repeated += "q 0 0 1 rg 10 10 20 20 re f Q\n";
    QPDFObjectHandle part = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
    part.replaceStreamData(deflated(repeated), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle last = q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "0 1 0 rg 100 100 50 50 re f"));
    auto parts = QPDFObjectHandle::newArray();
    for (int i = 0; i < 1500; ++i)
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
                pages.back().placements.push_back({1, 1, 0, 0, ""});
            writePlacedPages(out, {source, bar}, pages, Writing::PageByPage, &warnings, [&](Context& c) {
                storedContent(c);
                c.impl().sourceContentBudget = budget;
            });
            EXPECT_EQ(warnings.front(), "");
            QPDF output;
            output.processFile(out.c_str());
            QPDFObjectHandle first = output.getAllPages().at(0);
            QPDFObjectHandle contents = first.getKey("/Contents");
            const bool asStored = budget == 0 || layout == Layout::OnePerPage;
            EXPECT_EQ(contents.isArray(), asStored);
            if (asStored) {
                EXPECT_LE(std::filesystem::file_size(out), oracle * 3 / 2 + 4096);
            }
            if (layout == Layout::OnePerPage) {
                EXPECT_LT(tamvero::test::renderDifference(sourcePath, 1, out, 1), 0.002);
            } else {
                EXPECT_GT(tamvero::test::renderDifference(sourcePath, 1, out, 1), 0.01);  // the bar is drawn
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

// A content stream whose data is damaged is not copied byte for byte: it
// goes out as it decodes, whatever the layout and however the document is
// written, and the output passes qpdf's check without a warning. The page's
// line names libqpdf's reason, once: drawn over, the page is its form (its
// damaged part cannot be closed), and the form's line is the line already
// given. Once the source's budget is spent, the streams go as stored.
TEST(StoredContent, DamagedStreamsGoOutAsTheyDecode)
{
    TempDir dir;
    const std::string source = tamvero::test::damagedContentPdf();
    const std::string sourcePath = dir.file("source.pdf");
    writeFile(sourcePath, source);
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
                        pages.back().placements.push_back({1, 1, 0, 0, ""});
                }
            }
            const std::string out = dir.file("out.pdf");
            std::vector<std::string> warnings;
            writePlacedPages(out, {source, bar}, pages, writing, &warnings, storedContent);
            std::vector<std::string> expected;
            for (const std::string& line : lines) {
                expected.push_back(line);
                if (layout == Layout::OnePerPageThenDrawing)
                    expected.push_back("");  // the bar
            }
            EXPECT_EQ(warnings, expected);
            const std::string plain = plainCopy(out, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(plain), "");
            if (layout == Layout::OnePerPage && writing == Writing::PageByPage) {
                for (int page : {1, 2}) {
                    EXPECT_LT(tamvero::test::renderDifference(sourcePath, page, plain, page), 0.002) << "page " << page;
                }
            }
        }
    }
    // The budget spent: as stored, unchecked, without a line.
    const std::string out = dir.file("unchecked.pdf");
    std::vector<std::string> warnings;
    writePlacedPages(out, {source}, {{200, 200, {{0, 2, 0, 0, ""}}}}, Writing::PageByPage, &warnings, [](Context& c) {
        storedContent(c);
        c.impl().sourceContentBudget = 1;
    });
    EXPECT_EQ(warnings, std::vector<std::string>{""});
    EXPECT_NE(tamvero::test::qpdfCheckProblems(out), "");
    // Drawn over then, the page is its form, whose parts are joined: the
    // damage is found, and said once the page ends.
    const std::string over = dir.file("over.pdf");
    warnings.clear();
    writePlacedPages(over, {source, bar}, {{200, 200, {{0, 2, 0, 0, ""}, {1, 1, 0, 0, ""}}}}, Writing::PageByPage,
                     &warnings, [](Context& c) {
                         storedContent(c);
                         c.impl().sourceContentBudget = 1;
                     });
    EXPECT_EQ(warnings, (std::vector<std::string>{"", "", "at the page's end, page 2: " + lines[1]}));
    EXPECT_EQ(tamvero::test::qpdfCheckProblems(over), "");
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
        {{"EMC"}, std::nullopt},
        {{"q BI /W 1 /H 1 /CS /G /BPC 8 ID \x01 EI"}, "Q\n"},
        {{"q 0 0 1", "rg"}, std::nullopt},
        {{"q (open"}, std::nullopt},
        {{"q unknownop"}, "Q\n"},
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
        const std::optional<std::string> closing = told ? closingOf(effects) : std::nullopt;
        EXPECT_EQ(closing, c.closing) << trace;
    }
    QPDF q;
    q.emptyPDF();
    ContentReadBudget small(10);
    EXPECT_FALSE(contentEffect(q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "q 1 0 0 rg 0 0 5 5 re f")), small));
    EXPECT_EQ(small.left(), 0u);
    EXPECT_FALSE(contentEffect(q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "q")), small));
}

}  // namespace
}  // namespace pdfengine::test
