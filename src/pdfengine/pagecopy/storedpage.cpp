// A source page drawn with its content streams as stored among the open
// page's own content (drawPageAsStored), and the /Contents of such a page
// when it is written (openPageContents): each stream goes into the output
// once, and what the page draws after them finds the state restored by what
// closes them (partstate.h), or the page falls back to its form.
#include "pdfengine/pagecopy/storedpage.h"

#include "pdfengine/pagecopy/pageforms.h"
#include "pdfengine/pagecopy/pagecontent.h"
#include "pdfengine/pagecopy/partstate.h"
#include "pdfengine/pagecopy/pdisource.h"
#include "pdfengine/pagecopy/sourceforms.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

namespace {

// The output's copy of `stream`, a content stream of a page of `source`
// drawn as stored, as the open page names it: its data as stored, made once
// for the output document. Uninitialized when its filters cannot be copied.
QPDFObjectHandle storedContentStream(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& sourceHandle,
                                     QPDFObjectHandle stream)
{
    SourceDocument& source = *sourceHandle;
    const QPDFObjGen content = stream.getObjGen();
    if (auto found = source.storedContent.find(content); found != source.storedContent.end()) {
        if (const Placeable* named = namedOnOpenPage(ctx, found->second))
            return named->xobject;
        source.storedContent.erase(found);
    }
    QPDFObjectHandle copy = storedForm(ctx, sourceHandle, stream);
    if (!copy.isInitialized())
        return copy;
    Placeable placeable;
    placeable.xobject = copy;
    source.storedContent[content] = SourceDocument::Form{std::move(placeable), ctx.pageObjectsSerial, 0, {}};
    keepOnlyNumberOnceWritten(ctx, sourceHandle, [content](SourceDocument& open) -> SourceDocument::Form* {
        auto found = open.storedContent.find(content);
        return found != open.storedContent.end() ? &found->second : nullptr;
    });
    return copy;
}

// What closes the content of `streams` of `source` (closingOf), each
// stream read once for the source within its budget; nullopt where that
// cannot be told or the content cannot be closed.
std::optional<std::string> contentClosing(ContextImpl& ctx, SourceDocument& source,
                                          const std::vector<QPDFObjectHandle>& streams)
{
    std::vector<ContentEffect> effects;
    effects.reserve(streams.size());
    for (const QPDFObjectHandle& stream : streams) {
        auto [known, first] = source.contentEffects.try_emplace(stream.getObjGen());
        if (first) {
            try {
                known->second = contentEffect(stream, contentBudget(ctx, source));
            } catch (const std::exception&) {
                known->second.reset();
            }
            dropSourceWarnings(source);
        }
        if (!known->second)
            return std::nullopt;
        effects.push_back(*known->second);
    }
    return closingOf(effects);
}

}  // namespace

bool drawPageAsStored(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& sourceHandle, int index,
                      const FitPlacement& placed)
{
    PageState& page = ctx.currentPage("fitPdiPage");
    if (!ctx.storedPageContent || page.storedPage || !page.content.empty())
        return false;
    SourceDocument& source = *sourceHandle;
    formsForDocument(ctx, source);
    SourcePageInfo info = sourcePages(source).at(static_cast<size_t>(index));
    if (info.page.getKey("/Group").isDictionary())
        return false;
    const std::vector<QPDFObjectHandle> streams = contentStreams(info.page);
    if (streams.empty())
        return false;
    QPDFObjectHandle resources =
        info.resources.isDictionary()
            ? source.resourceUse.forPage(ctx.documentSerial, info.page, info.resources, streams,
                                         &namesBudget(ctx, source))
            : QPDFObjectHandle::newDictionary();
    std::map<std::string, QPDFObjectHandle> categories = resources.getDictAsMap();
    for (auto& [category, entries] : categories) {
        QPDFObjectHandle own = page.resources.getKey(category);
        if (own.isDictionary() && entries.isDictionary())
            for (const std::string& name : entries.getKeys())
                if (own.hasKey(name))
                    return false;
    }
    std::vector<QPDFObjectHandle> copies;
    for (const QPDFObjectHandle& stream : streams) {
        copies.push_back(storedContentStream(ctx, sourceHandle, stream));
        if (!copies.back().isInitialized())
            return false;
    }
    SourceReferences refs(ctx, sourceHandle);
    for (auto& [category, entries] : categories) {
        if (entries.isDictionary()) {
            QPDFObjectHandle own = page.resources.getKey(category);
            if (!own.isDictionary()) {
                own = QPDFObjectHandle::newDictionary();
                page.resources.replaceKey(category, own);
            }
            for (auto& [name, entry] : entries.getDictAsMap())
                if (QPDFObjectHandle copy = refs.value(entry, refs.page()); copy.isInitialized())
                    own.replaceKey(name, copy);
        } else if (!page.resources.hasKey(category)) {
            if (QPDFObjectHandle copy = refs.value(entries, refs.page()); copy.isInitialized())
                page.resources.replaceKey(category, copy);
        }
    }
    dropSourceWarnings(source);

    // The placement, then the page's own space and box, as its form's
    // /Matrix and /BBox would give them.
    const PageGeometry geometry = sourcePageGeometry(source, index);
    const Rect& crop = geometry.crop;
    const std::string placement = placed.openingOperators();
    ctx.appendContent(placement + pdfMatrix(geometry.toBox) + "cm\n" + pdfNumber(crop.llx) + " " +
                      pdfNumber(crop.lly) + " " + pdfNumber(crop.urx - crop.llx) + " " +
                      pdfNumber(crop.ury - crop.lly) + " re W n");
    page.storedPage = PageState::StoredPage{sourceHandle, index, placement.size(), page.content.size(),
                                            std::move(copies), streams};
    source.lastFormProblem.clear();
    return true;
}

QPDFObjectHandle openPageContents(ContextImpl& ctx)
{
    PageState& page = ctx.currentPage("endPage");
    QPDF& objects = page.objects ? *page.objects : *ctx.out;
    if (!page.storedPage)
        return QPDFObjectHandle::newStream(&objects, page.content);
    PageState::StoredPage stored = std::move(*page.storedPage);
    page.storedPage.reset();
    const std::string after = page.content.substr(stored.at);
    std::string closing;
    if (after.find_first_not_of(" \t\r\n") != std::string::npos) {
        const std::optional<std::string> closed = contentClosing(ctx, *stored.source, stored.sourceStreams);
        if (!closed) {
            // Drawn as its form: what the page draws after it then finds
            // the state as it was.
            const Placeable& form = formForPage(ctx, stored.source, stored.index, true);
            const std::string name = ctx.resourceName("/XObject", form.xobject, "Fm", form.objects);
            page.content = page.content.substr(0, stored.placementEnd) + name + " Do\nQ\n" + after;
            return QPDFObjectHandle::newStream(&objects, page.content);
        }
        closing = *closed + "Q\n";
    }
    auto contents = QPDFObjectHandle::newArray();
    contents.appendItem(objects.makeIndirectObject(QPDFObjectHandle::newStream(&objects, page.content.substr(0, stored.at))));
    for (QPDFObjectHandle& stream : stored.streams)
        contents.appendItem(stream);
    if (!closing.empty())
        contents.appendItem(objects.makeIndirectObject(QPDFObjectHandle::newStream(&objects, "\n" + closing + after)));
    return contents;
}

}  // namespace pdfengine
