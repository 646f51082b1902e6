/*
 * Records, for each content stream that several pages name as their only content but show
 * differently, the union of those pages' crop boxes. A first pass collects the objects named more
 * than once; a second reads geometry only for the pages naming them; box() answers from the
 * result.
 */
#include "pdfengine/sharedcontent.h"

#include "pdfengine/pdisource.h"

namespace pdfengine {

namespace {

// The object `page` names as its one content, left unread: its /Contents
// when that is a reference, or the one item of a direct array.
std::optional<QPDFObjGen> soleContent(QPDFObjectHandle page)
{
    QPDFObjectHandle contents = page.getKey("/Contents");
    // Only a direct one-item array is unwrapped; a reference to an array stays that object.
    if (!contents.isIndirect() && contents.isArray() && contents.getArrayNItems() == 1)
        contents = contents.getArrayItem(0);
    if (!contents.isIndirect())
        return std::nullopt;
    return contents.getObjGen();
}

bool sameRect(const Rect& a, const Rect& b)
{
    return a.llx == b.llx && a.lly == b.lly && a.urx == b.urx && a.ury == b.ury;
}

}  // namespace

SharedContentStreams::SharedContentStreams(const SourcePageList& pages)
{
    // How the pages that name one object show it.
    struct Shown {
        bool read = false;
        bool alike = true;
        Rect box;
        PageGeometry first;
    };
    std::map<QPDFObjGen, Shown> repeated;
    SourceObjectSet named;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (std::optional<QPDFObjGen> content = soleContent(pages.pageObject(i)); content && !named.insert(*content))
            repeated.try_emplace(*content);
    if (repeated.empty())
        return;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::optional<QPDFObjGen> content = soleContent(pages.pageObject(i));
        auto found = content ? repeated.find(*content) : repeated.end();
        if (found == repeated.end())
            continue;
        SourcePageInfo info = pages.at(i);
        const PageGeometry geometry = pageGeometry(info);
        Shown& shown = found->second;
        // The first page sets the reference geometry; later pages widen the box and stay alike
        // only with the first's crop box and toBox.
        if (!shown.read) {
            shown = {true, true, geometry.crop, geometry};
        } else {
            shown.box = bounding(shown.box, geometry.crop);
            shown.alike = shown.alike && sameRect(geometry.crop, shown.first.crop) &&
                          geometry.toBox == shown.first.toBox;
        }
        // A /Group dictionary on any page, the first included, counts as drawn differently.
        if (info.page.getKey("/Group").isDictionary())
            shown.alike = false;
    }
    for (const auto& [content, shown] : repeated)
        if (!shown.alike)
            m_boxes.emplace_hint(m_boxes.end(), content, shown.box);
}

std::optional<Rect> SharedContentStreams::box(QPDFObjGen stream) const
{
    auto found = m_boxes.find(stream);
    if (found == m_boxes.end())
        return std::nullopt;
    return found->second;
}

}  // namespace pdfengine
