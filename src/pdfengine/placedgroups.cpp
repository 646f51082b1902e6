#include "pdfengine/placedgroups.h"

#include <algorithm>

#include "pdfengine/pdisource.h"

namespace pdfengine {

namespace {

// Placed pages closer than this (in points) count as side by side: their
// positions come from cell sizes and may be off by rounding.
constexpr double OverlapTolerance = 0.001;

QPDFObjectHandle pageGroupOf(SourceDocument& source, int index)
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
bool sameColourSpace(QPDFObjectHandle a, const SourceDocument& sourceA, QPDFObjectHandle b,
                     const SourceDocument& sourceB)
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

}  // namespace

const Placeable& PlacedPageGroups::formFor(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, int index)
{
    if (!m_onForms && !mayJoin(ctx.currentPage("fitPdiPage"), *source, index))
        keepGroupsOnForms(ctx, nullptr);
    return formForPage(ctx, source, index, m_onForms);
}

void PlacedPageGroups::placed(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, int index,
                              const Rect& area)
{
    if (m_onForms)
        return;
    const Cell cell{source, index, area};
    const auto overlapsCell = [&cell](const Cell& earlier) { return overlap(earlier.area, cell.area); };
    if (std::any_of(m_cells.begin(), m_cells.end(), overlapsCell)) {
        keepGroupsOnForms(ctx, &cell);
        return;
    }
    PageState& page = ctx.currentPage("fitPdiPage");
    if (m_cells.empty())
        importEntry(ctx, source, page.dict, "/Group", pageGroupOf(*source, index));
    m_cells.push_back(cell);
    m_contentEnd = page.content.size();
}

bool PlacedPageGroups::mayJoin(PageState& page, SourceDocument& source, int index) const
{
    QPDFObjectHandle group = pageGroupOf(source, index);
    if (!groupMayMove(group) || page.content.size() != m_contentEnd)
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
    m_onForms = true;
}

PlacedPageGroups& placedPageGroups(PageState& page)
{
    if (!page.placedGroups)
        page.placedGroups = std::make_shared<PlacedPageGroups>();
    return *page.placedGroups;
}

}  // namespace pdfengine
