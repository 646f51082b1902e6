/*
 * Builds the sheet layouts that the stored-copy tests iterate over, and lays source pages onto
 * sheets through Context. It then reads the written file back with libqpdf to report, per sheet
 * and per placed page, whether source content streams reached the output byte for byte. layOut
 * opens every source once and fills each sheet's cells in turn. It draws a header in each cell
 * right after that cell's page, then the footer, watermark and photo after all of the sheet's
 * pages, and only then ends the sheet. Placement messages are collected one per page in order, and
 * a placement that throws records a "failed:" line instead of stopping the layout.
 */
#include "sheetlayouts.h"

#include <array>
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "pdfengine/context.h"
#include "support/annotatedpdf.h"

namespace pdfengine::test {

const std::string Letter = "boxsize {612 792} fitmethod meet position {50 50}";

std::vector<SheetLayout> layouts()
{
    const std::string half = "boxsize {421 595} fitmethod meet position {50 50}";
    const std::string quarter = "boxsize {297.5 421} fitmethod meet position {50 50}";
    // Halves sit side by side on an 842-wide landscape sheet. Quarters list the top row (y 421)
    // left to right, then the bottom row, so pages fill the cells in reading order.
    const std::vector<Cell> halves = {{0, 0, half}, {421, 0, half}};
    const std::vector<Cell> quarters = {{0, 421, quarter}, {297.5, 421, quarter}, {0, 0, quarter}, {297.5, 0, quarter}};
    // The fields after cells are set by position as alone, footer, photo, headers. For example,
    // "two a sheet, a header in each cell, a footer" sets footer and headers and leaves photo
    // false.
    return {
        {"at its own size, as the tools place it", 0, 0, {{0, 0, "adjustpage"}}},
        {"fitted on Letter", 612, 792, {{0, 0, Letter}}},
        {"turned on A4", 595, 842, {{0, 0, "boxsize {595 842} fitmethod meet orientate west"}}},
        {"two a sheet", 842, 595, halves},
        {"alone on a sheet of two", 842, 595, halves, true},
        {"four a sheet", 595, 842, quarters},
        {"alone on a sheet of four", 595, 842, quarters, true},
        {"fitted on Letter, a footer after it", 612, 792, {{0, 0, Letter}}, false, true},
        {"fitted on Letter, a photo after it", 612, 792, {{0, 0, Letter}}, false, false, true},
        {"at its own size, a footer after it", 0, 0, {{0, 0, "adjustpage"}}, false, true},
        {"two a sheet, a header in each cell, a footer", 842, 595, halves, false, true, false, true},
        {"four a sheet, a header in each cell, a footer", 595, 842, quarters, false, true, false, true},
    };
}

namespace {

// Whether a content stream of `sheet` holds the data of `stream` as stored.
bool streamHeldAsStored(QPDFObjectHandle sheet, QPDFObjectHandle stream)
{
    // Compares the stream bytes still encoded, so a match means the stream was copied as stored
    // rather than decoded and written again.
    const auto raw = [](QPDFObjectHandle s) {
        auto bytes = s.getRawStreamData();
        return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
    };
    const std::string data = raw(stream);
    // A match with any one of the sheet's content streams is enough.
    for (QPDFObjectHandle part : QPDFPageObjectHelper(sheet).getPageContents())
        if (raw(part) == data)
            return true;
    return false;
}

}  // namespace

std::vector<SheetLayout> crowdedLayouts()
{
    const std::string whole = "boxsize {595 842} fitmethod meet position {50 50}";
    const std::string half = "boxsize {421 595} fitmethod meet position {50 50}";
    const std::string quarter = "boxsize {297.5 421} fitmethod meet position {50 50}";
    SheetLayout one{"one a sheet, a header, a footer and a watermark", 595, 842, {{0, 0, whole}}};
    // Chained assignment turns all three on.
    one.headers = one.footer = one.watermark = true;
    SheetLayout two{"two a sheet, a photo after them", 842, 595, {{0, 0, half}, {421, 0, half}}};
    two.photo = true;
    SheetLayout four{"four a sheet, a header in each cell and a watermark", 595, 842,
                     {{0, 421, quarter}, {297.5, 421, quarter}, {0, 0, quarter}, {297.5, 0, quarter}}};
    four.headers = four.watermark = true;
    return {one, two, four};
}

std::string crowdedLayoutName(const ::testing::TestParamInfo<std::size_t>& info)
{
    // Names follow the order crowdedLayouts returns; .at throws for any index past 2.
    return std::array{"OneASheet", "TwoASheet", "FourASheet"}.at(info.param);
}

LaidOut layOut(const std::string& path, const std::vector<std::string>& sources,
               const std::vector<std::pair<int, int>>& pages, const SheetLayout& layout, bool stored,
               const std::string& photo)
{
    LaidOut laid;
    Context c;
    // This parameter chooses between the two paths the tests compare: pages drawn as stored where
    // allowed, or as forms only.
    c.setParameter("storedpagecontent", stored ? "true" : "false");
    EXPECT_EQ(c.beginDocument(path, ""), 1) << c.errmsg();
    std::vector<int> documents;
    for (const std::string& bytes : sources)
        documents.push_back(c.openPdiData(bytes, "source", ""));
    // With an alone layout every sheet takes one page in its first cell. Otherwise a sheet takes
    // as many pages as it has cells, so 3 pages on halves give two sheets, the second holding one
    // page.
    const std::size_t perSheet = layout.alone ? 1 : layout.cells.size();
    for (std::size_t first = 0; first < pages.size(); first += perSheet) {
        // The 100 by 100 size is used only when the layout gives no size; the header describes
        // such a sheet as taking its size from the page (adjustpage).
        c.beginPage(layout.width > 0 ? layout.width : 100, layout.height > 0 ? layout.height : 100);
        for (std::size_t i = first; i < pages.size() && i < first + perSheet; ++i) {
            const Cell& cell = layout.cells[i - first];
            const int document = documents.at(static_cast<std::size_t>(pages[i].first));
            const int handle = c.openPdiPage(document, pages[i].second, "");
            // A throwing fit is caught so the remaining pages are still placed, and the page is
            // still closed after it.
            try {
                c.fitPdiPage(handle, cell.x, cell.y, cell.options);
                laid.lines.push_back(c.pageImportWarning());
            } catch (const std::exception& e) {
                laid.lines.push_back(std::string("failed: ") + e.what());
            }
            c.closePdiPage(handle);
            if (layout.headers) {
                const int font = c.loadFont("DejaVu Sans", "host", "embedding true");
                EXPECT_GE(font, 0) << c.errmsg();
                c.setFont(font, 10);
                // The header sits 10 right and 5 up from the cell's origin, numbered from 1 within
                // its sheet.
                c.fitTextline("Header of cell " + std::to_string(i - first + 1), cell.x + 10, cell.y + 5, "");
            }
        }
        if (layout.footer) {
            const int font = c.loadFont("DejaVu Sans", "host", "embedding true");
            EXPECT_GE(font, 0) << c.errmsg();
            c.setFont(font, 12);
            c.fitTextline("A footer drawn after the page", 10, 10, "");
        }
        if (layout.watermark) {
            const int font = c.loadFont("DejaVu Sans", "host", "embedding true");
            EXPECT_GE(font, 0) << c.errmsg();
            c.setParameter("usercoordinates", "true");
            c.save();
            // The watermark is anchored at a quarter of the sheet before turning. On a 595 by 842
            // sheet that is (148.75, 210.5), with the text turned 45 degrees.
            c.translate(layout.width / 4, layout.height / 4);
            c.rotate(45);
            c.setFont(font, 48);
            c.setColor("fill", "rgb", 0.3, 0.3, 0.3);
            c.fitTextline("WATERMARK", 0, 0, "");
            c.restore();
            c.setParameter("usercoordinates", "false");
        }
        if (layout.photo) {
            const int image = c.loadImage("auto", photo, "");
            EXPECT_GE(image, 0) << c.errmsg();
            c.fitImage(image, 20, 20, "boxsize {200 150} fitmethod meet");
        }
        c.endPage();
    }
    c.close();
    QPDF output;
    output.processFile(path.c_str());
    const std::vector<QPDFObjectHandle> sheets = output.getAllPages();
    // Each source's pages, read once; none where libqpdf cannot walk it
    // (its pages are not told).
    std::vector<std::unique_ptr<QPDF>> inputs;
    std::vector<std::vector<QPDFObjectHandle>> sourcePages;
    for (const std::string& bytes : sources) {
        inputs.push_back(std::make_unique<QPDF>());
        inputs.back()->setSuppressWarnings(true);
        try {
            inputs.back()->processMemoryFile("source", bytes.data(), bytes.size());
            sourcePages.push_back(inputs.back()->getAllPages());
        } catch (const std::exception&) {
            sourcePages.emplace_back();
        }
    }
    const auto sourcePage = [&](std::size_t i) -> std::optional<QPDFObjectHandle> {
        const auto& [source, number] = pages.at(i);
        const std::vector<QPDFObjectHandle>& of = sourcePages.at(static_cast<std::size_t>(source));
        // A page number past the source's page list, including every page of a source libqpdf
        // could not read (its list is empty), gives no page.
        if (static_cast<std::size_t>(number) > of.size())
            return std::nullopt;
        return of[static_cast<std::size_t>(number - 1)];
    };
    // Only pages whose sheet was written are checked. For example, with 4 a sheet, page index 5
    // maps to sheet 1.
    for (std::size_t i = 0; i < pages.size() && i / perSheet < sheets.size(); ++i) {
        bool held = false;
        if (std::optional<QPDFObjectHandle> page = sourcePage(i)) {
            try {
                std::vector<QPDFObjectHandle> parts = QPDFPageObjectHelper(*page).getPageContents();
                // A page with no content streams counts as not held.
                held = !parts.empty() && streamHeldAsStored(sheets[i / perSheet], parts.back());
            } catch (const std::exception&) {
                // not told
            }
        }
        laid.cellsAsStored.push_back(held);
    }
    for (std::size_t sheet = 0; sheet < sheets.size(); ++sheet) {
        bool held = false;
        // A sheet's first page is at index sheet * perSheet.
        if (std::optional<QPDFObjectHandle> page = sourcePage(sheet * perSheet)) {
            try {
                // Any libqpdf failure here leaves the sheet recorded as not stored.
                held = tamvero::test::contentHeldAsStored(sheets[sheet], *page);
            } catch (const std::exception&) {
                // a source libqpdf cannot walk: not told
            }
        }
        laid.asStored.push_back(held);
    }
    return laid;
}


}  // namespace pdfengine::test
