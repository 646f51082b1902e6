#include "pdfengine/pagecopy/content/placedgroups.h"

#include <algorithm>

#include "pdfengine/pagecopy/content/contentsource.h"
#include "pdfengine/pagecopy/content/pageform.h"
#include "pdfengine/pagecopy/content/formentries.h"

namespace pdfengine {

namespace {

// Placed pages closer than this (in points) count as side by side: their
// positions come from cell sizes and may be off by rounding.
constexpr double OverlapTolerance = 0.001;

QPDFObjectHandle pageGroupOf(ContentSource& source, int index)
{
    return sourcePages(source).pageObject(static_cast<std::size_t>(index)).getKey("/Group");
}

// Whether a page with `group` may leave it to the output page: a group, and
// no knockout group.
bool groupMayMove(QPDFObjectHandle group)
{
    if (!group.isDictionary())
        return false;
    QPDFObjectHandle knockout = group.getKey("/K");
    return !(knockout.isBool() && knockout.getBoolValue());
}

// Whether the groups `a` of `sourceA` and `b` of `sourceB` blend in the same
// colour space: both without one, the same name, or the same object of one
// source.
bool sameColourSpace(QPDFObjectHandle a, const ContentSource& sourceA, QPDFObjectHandle b,
                     const ContentSource& sourceB)
{
    QPDFObjectHandle spaceA = a.getKey("/CS"), spaceB = b.getKey("/CS");
    if (spaceA.isNull() || spaceB.isNull())
        return spaceA.isNull() && spaceB.isNull();
    if (spaceA.isName() && spaceB.isName())
        return spaceA.getName() == spaceB.getName();
    return &sourceA == &sourceB && spaceA.unparse() == spaceB.unparse();
}

bool overlap(const Rect& a, const Rect& b)
{
    const Rect both = intersection(a, b);
    return both.width() > OverlapTolerance && both.height() > OverlapTolerance;
}

// The image `xobject` draws: itself, or the one image of a form without a
// group that has nothing else among its resources (the form an image is
// turned upright with); null for anything else.
QPDFObjectHandle imageDrawnBy(QPDFObjectHandle xobject)
{
    if (!xobject.isStream())
        return QPDFObjectHandle::newNull();
    QPDFObjectHandle dict = xobject.getDict();
    if (dict.getKey("/Subtype").isNameAndEquals("/Image"))
        return xobject;
    if (!dict.getKey("/Subtype").isNameAndEquals("/Form") || dict.hasKey("/Group"))
        return QPDFObjectHandle::newNull();
    QPDFObjectHandle resources = dict.getKey("/Resources");
    if (!resources.isDictionary() || resources.getKeys().size() != 1)
        return QPDFObjectHandle::newNull();
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary() || xobjects.getKeys().size() != 1)
        return QPDFObjectHandle::newNull();
    QPDFObjectHandle image = xobjects.getKey(*xobjects.getKeys().begin());
    if (!image.isStream() || !image.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
        return QPDFObjectHandle::newNull();
    return image;
}

// The name of the device colour space in which `xobject` paints an opaque
// image of its own colours; "" when it paints otherwise: through a soft
// mask, a colour key or a stencil mask, with the opacity its JPEG 2000 data
// carries, as a stencil itself, or in any other colour space (ICCBased,
// Indexed, or the one its JPEG 2000 data names).
std::string opaqueImageSpace(QPDFObjectHandle xobject)
{
    QPDFObjectHandle image = imageDrawnBy(xobject);
    if (image.isNull())
        return {};
    QPDFObjectHandle dict = image.getDict();
    for (const char* translucent : {"/SMask", "/Mask", "/SMaskInData", "/ImageMask"})
        if (dict.hasKey(translucent))
            return {};
    QPDFObjectHandle space = dict.getKey("/ColorSpace");
    if (!space.isName())
        return {};
    std::string name = space.getName();
    return name == "/DeviceGray" || name == "/DeviceRGB" || name == "/DeviceCMYK" ? name : std::string();
}

// Whether an opaque image painting in the device space `colourSpace` draws
// the same inside `group` as without it: where the group blends in that very
// space, and only there. Painted into a group of another space, the image's
// colours are converted into it on their way, which changes them on print
// (a Gray black, or a CMYK black of the K ink alone, blended in RGB comes
// out a black of all the inks); a group's ICCBased or other space is such a
// conversion too, however alike it looks, and a group without a space blends
// in whatever the viewer chooses.
bool drawsAlikeInGroup(const std::string& colourSpace, QPDFObjectHandle group)
{
    QPDFObjectHandle blending = group.getKey("/CS");
    return blending.isName() && blending.getName() == colourSpace;
}

}  // namespace

const Placeable& PlacedPageGroups::formFor(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, int index)
{
    if (!m_onForms && !mayJoin(ctx.currentPage("fitPdiPage"), *source, index))
        keepGroupsOnForms(ctx, nullptr);
    return formForPage(ctx, source, index, m_onForms);
}

void PlacedPageGroups::placed(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, int index,
                              const Rect& area)
{
    if (m_onForms)
        return;
    const Cell cell{source, index, area};
    const auto overlapsCell = [&cell](const Cell& earlier) { return overlap(earlier.area, cell.area); };
    const auto liesBeneath = [&cell](const OpaqueImage& image) { return overlap(image.area, cell.area); };
    if (std::any_of(m_cells.begin(), m_cells.end(), overlapsCell) ||
        std::any_of(m_images.begin(), m_images.end(), liesBeneath)) {
        keepGroupsOnForms(ctx, &cell);
        return;
    }
    PageState& page = ctx.currentPage("fitPdiPage");
    if (m_cells.empty())
        importEntry(ctx, source, page.dict, "/Group", pageGroupOf(*source, index));
    m_cells.push_back(cell);
    m_contentEnd = page.content.size();
}

void PlacedPageGroups::imageDrawn(ContextImpl& ctx, QPDFObjectHandle image, std::size_t drawingStart,
                                  const Rect& area)
{
    if (m_onForms || drawingStart != m_contentEnd)
        return;  // after other drawing, perhaps in a state it set: as that drawing
    std::string colourSpace = opaqueImageSpace(image);
    if (colourSpace.empty())
        return;  // the page's content grew: as any other drawing
    // Its colour space is judged by the next page placed (mayJoin): before
    // the first, the page's group is not known yet; after pages that left
    // their group to the output page, an image that does not suit it is
    // drawn after them as any other drawing after them is, and rules the
    // group out only when another page follows.
    m_images.push_back({std::move(colourSpace), area});
    m_contentEnd = ctx.currentPage("fitImage").content.size();
}

bool PlacedPageGroups::mayJoin(PageState& page, ContentSource& source, int index) const
{
    QPDFObjectHandle group = pageGroupOf(source, index);
    if (!groupMayMove(group) || page.content.size() != m_contentEnd)
        return false;
    const auto drawsAlike = [&group](const OpaqueImage& image) { return drawsAlikeInGroup(image.colourSpace, group); };
    if (!std::all_of(m_images.begin(), m_images.end(), drawsAlike))
        return false;
    if (m_cells.empty())
        return !page.dict.hasKey("/Group");
    const Cell& first = m_cells.front();
    return sameColourSpace(pageGroupOf(*first.source, first.index), *first.source, group, source);
}

void PlacedPageGroups::keepGroupsOnForms(ContextImpl& ctx, const Cell* drawnToo)
{
    const auto giveGroup = [&ctx](const Cell& cell) {
        // The form drawn was made (or named) for this page: asking for it
        // again only looks it up.
        const QPDFObjectHandle drawn = formForPage(ctx, cell.source, cell.index, false).xobject;
        const QPDFObjectHandle withGroup = formForPage(ctx, cell.source, cell.index, true).xobject;
        ctx.replaceResource("/XObject", drawn, withGroup);
    };
    for (const Cell& cell : m_cells)
        giveGroup(cell);
    if (drawnToo)
        giveGroup(*drawnToo);
    if (!m_cells.empty())
        ctx.currentPage("fitPdiPage").dict.removeKey("/Group");
    m_cells.clear();
    m_images.clear();
    m_onForms = true;
}


PlacedPageGroups& placedPageGroups(PageState& page)
{
    if (!page.placedGroups)
        page.placedGroups = std::make_shared<PlacedPageGroups>();
    return *page.placedGroups;
}

}  // namespace pdfengine
