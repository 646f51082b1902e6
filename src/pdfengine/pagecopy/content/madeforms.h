#pragma once
// The forms a source made for the output document (ContentSource::Form),
// found again and named on the open page, and kept by their output number
// once their page is written. Private to the page copy.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/contentsource.h"

namespace pdfengine {

// Forms looked at for a page that draws what other pages draw, with
// resources or groups of their own.
inline constexpr std::size_t MaxSharedFormCandidates = 8;

// `made`, a form made for the output document, as the open page names it;
// null when its page was never written (it is to be made again).
const Placeable* namedOnOpenPage(ContextImpl& ctx, ContentSource::Form& made);
// Once the open page is written (page by page), the form that `find` finds
// again keeps only its output number, if it is still the one made among
// that page's objects: the page's objects go.
void keepOnlyNumberOnceWritten(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source,
                               std::function<ContentSource::Form*(ContentSource&)> find);
// Drops what `source` made for an earlier output document.
void formsForDocument(ContextImpl& ctx, ContentSource& source);

// The object that `make` makes among the open page's objects for the
// output document, found again under `key` in the source's `made` (as the
// open page names it) once it was made; uninitialized where `make` gives
// nothing.
template <typename Key>
QPDFObjectHandle madeOnce(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source,
                          std::map<Key, ContentSource::Form> ContentSource::*made, const Key& key,
                          const std::function<QPDFObjectHandle()>& make)
{
    std::map<Key, ContentSource::Form>& forms = (*source).*made;
    if (auto found = forms.find(key); found != forms.end()) {
        if (const Placeable* named = namedOnOpenPage(ctx, found->second))
            return named->xobject;
        forms.erase(found);
    }
    QPDFObjectHandle copy = make();
    if (!copy.isInitialized())
        return copy;
    Placeable placeable;
    placeable.xobject = copy;
    forms[key] = ContentSource::Form{std::move(placeable), ctx.pageObjectsSerial, 0, {}};
    keepOnlyNumberOnceWritten(ctx, source, [made, key](ContentSource& open) -> ContentSource::Form* {
        std::map<Key, ContentSource::Form>& kept = open.*made;
        auto found = kept.find(key);
        return found != kept.end() ? &found->second : nullptr;
    });
    return copy;
}

}  // namespace pdfengine
