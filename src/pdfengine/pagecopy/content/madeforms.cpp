// The forms a source made for the output document: found again and named on
// the open page, kept by their output number once their page is written,
// and dropped with the document they were made for.
#include "pdfengine/pagecopy/content/madeforms.h"

#include "pdfengine/output/document.h"
#include "pdfengine/output/plainwriter.h"

namespace pdfengine {

// `made`, a form made for the output document, as the open page names it;
// null when its page was never written (it is to be made again).
const Placeable* namedOnOpenPage(ContextImpl& ctx, ContentSource::Form& made)
{
    if (made.pageObjects != ctx.pageObjectsSerial) {
        if (!made.number || !ctx.doc->writer)
            return nullptr;
        // Written with an earlier page: this page names it by number.
        made.placeable.xobject = ctx.pageObjects().makeIndirectObject(QPDFObjectHandle::newInteger(0));
        ctx.doc->writer->alias(made.placeable.xobject, made.number);
        made.pageObjects = ctx.pageObjectsSerial;
    }
    return &made.placeable;
}

// Once the open page is written (page by page), the form that `find` finds
// again keeps only its output number, if it is still the one made among
// that page's objects: the page's objects go.
void keepOnlyNumberOnceWritten(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source,
                               std::function<ContentSource::Form*(ContentSource&)> find)
{
    if (!ctx.doc->writer)
        return;
    ctx.currentPage("fitPdiPage")
        .afterWrite.push_back([weak = std::weak_ptr<ContentSource>(source), find = std::move(find),
                               serial = ctx.pageObjectsSerial](PlainDocumentWriter& writer) {
            std::shared_ptr<ContentSource> open = weak.lock();
            if (!open)
                return;
            ContentSource::Form* made = find(*open);
            if (!made || made->pageObjects != serial)
                return;
            made->number = writer.writtenNumber(made->placeable.xobject);
            made->placeable.xobject = QPDFObjectHandle();
        });
}

// Drops what `source` made for an earlier output document.
void formsForDocument(ContextImpl& ctx, ContentSource& source)
{
    if (source.formsForDocument != ctx.documentSerial) {
        source.forms.clear();
        source.contentForms.clear();
        source.formsByContent.clear();
        source.placedPatterns.clear();
        source.placedDirectPatterns.clear();
        source.pageFormResources.clear();
        source.closingStreams.clear();
        source.partsInForms.clear();
        source.formsForDocument = ctx.documentSerial;
    }
}

}  // namespace pdfengine
