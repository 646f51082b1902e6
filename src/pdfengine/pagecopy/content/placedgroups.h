#pragma once
// Where the transparency groups of the source pages placed on one output
// page go. Private to the engine.
//
// A page's transparency group (/Group) makes its content one isolated group,
// composited onto the page's opaque backdrop. Kept on the form that draws
// the placed page, the group is rendered apart from the output page: poppler
// draws such a group into a bitmap of its own, where strokes thinner than a
// pixel (hairlines, the frames office suites draw around form fields) come
// out faint grey instead of black. One group on the output page draws the
// same as the forms' own groups when the placed pages agree on it: each of
// them then lies on nothing else of the page, so its objects meet the empty
// backdrop of an isolated group as in their source, and what is drawn after
// them (headers, footers, watermarks) lies on top of them either way,
// blended in the group's colour space as on a page of its own with that
// group. Their forms then go without the group.
//
// Every placed page keeps its group on its form where one group of the page
// could draw otherwise:
//  - a placed page without a group (its objects would be blended in the
//    page group's colour space, which their source never asked for);
//  - groups whose colour spaces (/CS) differ: a page blends in one space;
//  - a knockout group (/K true): on the page it would also knock out what
//    is drawn above the placed pages;
//  - anything drawn on the page before a placed page (but the images said
//    below), or placed pages that overlap: blend modes and soft masks of
//    the later page would then meet what lies beneath it instead of its
//    group's empty backdrop;
//  - a group the output page has already.
// Of what else a page draws, only images may come before or between the
// placed pages: an image that paints its own colours opaquely in the very
// colour space the page's group blends in draws the same inside that group
// as without it, so it rules the group out only where it lies beneath a
// page placed after it (a sheet of PDF pages and photos keeps its hairlines
// black). Drawn over a page placed before it, it is on top of that page
// either way.
// The choice is revised with each placement: the forms drawn without their
// groups are replaced by forms with them once a later placement rules the
// page's group out.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/pagegeometry.h"

namespace pdfengine {

struct ContentSource;

class PlacedPageGroups {
public:
    // The form to draw page `index` of `source` with on the open page:
    // without the page's group while the output page may carry it instead.
    // Call placed() once the form is drawn.
    const Placeable& formFor(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, int index);
    // Notes that the form formFor() answered was drawn over `area` of the
    // open page, and settles where the groups go.
    void placed(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, int index, const Rect& area);
    // Notes that `image` was drawn over `area` of the open page by the
    // operators from `drawingStart` to the end of the page's content, which
    // change nothing of the graphics state but the clip and the matrix, and
    // restore them. `image` is an image XObject, or a form without a group
    // that only draws one (the form an image is turned upright with).
    // Unless it is an opaque image drawn right after the pages and images
    // this class knows of (so in the page's initial graphics state: alpha
    // 1, Normal blend, no soft mask), it counts as any other drawing.
    void imageDrawn(ContextImpl& ctx, QPDFObjectHandle image, std::size_t drawingStart, const Rect& area);

private:
    struct Cell {
        std::shared_ptr<ContentSource> source;
        int index = 0;
        Rect area;
    };
    // An opaque image drawn on the page while its group may be left to it.
    struct OpaqueImage {
        std::string colourSpace;  // the name of the device space it paints in
        Rect area;
    };
    // Whether page `index` of `source`, drawn next on `page`, may leave its
    // group to the output page (where it lands is judged once it is placed).
    bool mayJoin(PageState& page, ContentSource& source, int index) const;
    // Puts the groups back on the forms: the pages placed without theirs
    // (and `drawnToo`, drawn without its own) are drawn with the forms that
    // carry them, the output page loses its group, and every page placed
    // later keeps its own.
    void keepGroupsOnForms(ContextImpl& ctx, const Cell* drawnToo);

    std::vector<Cell> m_cells;          // the placed pages whose group the output page carries
    std::vector<OpaqueImage> m_images;  // the opaque images drawn before, between or after them
    std::size_t m_contentEnd = 0;       // the page's content length after the last of either
    bool m_onForms = false;             // every later placed page keeps its group on its form
};

// The groups of the pages placed on `page`, made on first use.
PlacedPageGroups& placedPageGroups(PageState& page);


}  // namespace pdfengine
