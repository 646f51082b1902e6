#pragma once
// Output documents made of placed source pages, written page by page or at
// close, for the tests of what imported pages bring along.

#include <functional>
#include <string>
#include <vector>

namespace pdfengine {
class Context;
}

namespace pdfengine::test {

// A document written page by page, or at close (security makes it so).
enum class Writing { PageByPage, AtClose };

const char* writingName(Writing w);
// The user password of a document written so ("" page by page).
std::string passwordOf(Writing w);

// One page of the output: its size (0: 100 x 100) and the pages placed on
// it: (source index, 1-based page, x, y, fit options).
struct Placement {
    int source;
    int page;
    double x, y;
    std::string options;
};
struct OutputPage {
    double width = 0, height = 0;
    std::vector<Placement> placements;
    // A line of text drawn after the placements at (10, 10) in DejaVu Sans,
    // as a job's header or footer is; none if empty.
    std::string footer = {};
    // The footer is drawn after this many placements (after all of them
    // when negative), as a job decorates each cell.
    int footerAfter = -1;
};

// Begins the output document `path`, written as `writing` says.
void beginOutput(Context& c, const std::string& path, Writing writing);

// Writes the pages into `path`, each source opened once for the whole
// document; `warnings`, if given, gets the pageImportWarning() of each
// placement, in order, and after a page's placements its endPageWarning()
// where it has one ("at the page's end, page N: ..."). `prepare`, if given, sets the context up first.
// With `announce`, each source's pages that the document places are
// announced (announcePdiPages) before the first is placed.
void writePlacedPages(const std::string& path, const std::vector<std::string>& sources,
                      const std::vector<OutputPage>& pages, Writing writing,
                      std::vector<std::string>* warnings = nullptr,
                      const std::function<void(Context&)>& prepare = {}, bool announce = false);

// The document at `path` without its encryption: itself when written page
// by page, else a copy beside it.
std::string plainCopy(const std::string& path, Writing writing);

}  // namespace pdfengine::test
