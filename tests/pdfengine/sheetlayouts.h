#pragma once
// Source pages laid out on sheets as the build job and the tools lay them
// (at their own size, fitted, turned, several a sheet), with what a job
// draws after them (a header in each cell, a footer, a watermark, a photo),
// pages drawn as stored where the page copy may or as their forms only: the
// two paths that the tests of the stored copy hold against each other.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace pdfengine::test {

// Where a sheet's pages go: its cells, filled in turn.
struct Cell {
    double x = 0, y = 0;
    std::string options;
};

struct SheetLayout {
    const char* name;
    double width = 0, height = 0;  // 0: the page gives the sheet its size ("adjustpage")
    std::vector<Cell> cells;
    bool alone = false;      // one page a sheet, in its first cell
    bool footer = false;     // a line of text drawn after the sheet's pages
    bool photo = false;      // a photo drawn after the sheet's pages
    bool headers = false;    // a line of text drawn in each cell after its page, as the build job's page header
    bool watermark = false;  // a large turned text drawn over the sheet, as the build job's watermark
};

// Fitted on Letter, as a build job fits a page.
extern const std::string Letter;

// The layouts the stored copy meets: its own size, fitted on Letter, turned
// on A4, two and four a sheet (shared and alone), a footer, a photo or
// headers after the pages.
std::vector<SheetLayout> layouts();

// Sheets crowded with what a job draws beside a page: one a sheet with a
// header, a footer and a watermark; two a sheet with a photo after them;
// four a sheet with a header in each cell and a watermark.
std::vector<SheetLayout> crowdedLayouts();
// A test instance's name for the layout crowdedLayouts() holds at `info.param`.
std::string crowdedLayoutName(const ::testing::TestParamInfo<std::size_t>& info);

struct LaidOut {
    std::vector<std::string> lines;  // what each placement said, in order
    // For each sheet: whether its first page went as stored (its /Contents
    // holds the page's first content stream as stored, not a form of it).
    std::vector<bool> asStored;
    // For each page placed: whether its sheet's /Contents holds its last
    // content stream as stored (pages whose last stream is their own).
    std::vector<bool> cellsAsStored;
};

// Lays `pages` (source index, 1-based page) out into `path` as `layout`
// does, pages drawn as stored where the page copy may (`stored`) or as their
// forms only; `photo` is the JPEG file a layout with a photo draws. A page
// whose placement fails says so in its line.
LaidOut layOut(const std::string& path, const std::vector<std::string>& sources,
               const std::vector<std::pair<int, int>>& pages, const SheetLayout& layout, bool stored,
               const std::string& photo);

}  // namespace pdfengine::test
