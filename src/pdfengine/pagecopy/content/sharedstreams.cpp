#include "pdfengine/pagecopy/content/sharedstreams.h"

#include "pdfengine/pagecopy/sourcepdf.h"

#include <algorithm>
#include <set>
#include <vector>

namespace pdfengine {

namespace {

// The objects that the items of the /Contents array `array` name, each once.
void arrayItems(QPDFObjectHandle array, std::vector<QPDFObjGen>& items)
{
    items.clear();
    for (int i = 0, n = array.getArrayNItems(); i < n; ++i)
        if (QPDFObjectHandle part = array.getArrayItem(i); part.isIndirect())
            items.push_back(part.getObjGen());
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

// The objects `page` names in its /Contents, left unread and each once: its
// /Contents when that is a reference, or the items of a direct array that
// are references. Answers whether the page names one object as its only
// content.
bool namedContents(QPDFObjectHandle page, std::vector<QPDFObjGen>& named)
{
    named.clear();
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isIndirect()) {
        named.push_back(contents.getObjGen());
        return true;
    }
    if (!contents.isArray())
        return false;
    arrayItems(contents, named);
    return contents.getArrayNItems() == 1 && named.size() == 1;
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
    // A page object listed again in the tree is read once: it names what it
    // named already, within the same box.
    SourceObjectSet pageObjects, named, namedOnce;
    std::vector<QPDFObjGen> contents, items;
    std::set<QPDFObjGen> sharedArrays;  // /Contents array objects named again
    for (std::size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle page = pages.pageObject(i);
        if (page.isIndirect() && !pageObjects.insert(page.getObjGen()))
            continue;
        namedContents(page, contents);
        for (const QPDFObjGen& content : contents)
            if (!named.insert(content))
                repeated.try_emplace(content);
        // What the page names, the items of its /Contents array object too
        // (read with the first page that names it).
        QPDFObjectHandle array = page.getKey("/Contents");
        if (array.isIndirect() && array.isArray()) {
            if (repeated.count(array.getObjGen()) > 0) {
                // Named again: each of its items by more pages than one.
                if (sharedArrays.insert(array.getObjGen()).second) {
                    arrayItems(array, items);
                    m_namedByPages.insert(items.begin(), items.end());
                }
                continue;
            }
            arrayItems(array, items);
        } else {
            items = contents;
        }
        for (const QPDFObjGen& item : items)
            if (!namedOnce.insert(item))
                m_namedByPages.insert(item);
    }
    if (repeated.empty())
        return;
    pageObjects = SourceObjectSet();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle page = pages.pageObject(i);
        if (page.isIndirect() && !pageObjects.insert(page.getObjGen()))
            continue;
        const bool sole = namedContents(page, contents);
        std::vector<Shown*> shownHere;
        for (const QPDFObjGen& content : contents)
            if (auto found = repeated.find(content); found != repeated.end())
                shownHere.push_back(&found->second);
        if (shownHere.empty())
            continue;
        SourcePageInfo info = pages.at(i);
        const PageGeometry geometry = pageGeometry(info);
        const bool grouped = info.page.getKey("/Group").isDictionary();
        for (Shown* shown : shownHere) {
            if (!shown->read) {
                *shown = {true, true, geometry.crop, geometry};
            } else {
                shown->box = bounding(shown->box, geometry.crop);
                shown->alike = shown->alike && sameRect(geometry.crop, shown->first.crop) &&
                               geometry.toBox == shown->first.toBox;
            }
            // A part of several is drawn by forms that differ from page to
            // page: it is shared only as an inner form.
            if (grouped || !sole)
                shown->alike = false;
        }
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
