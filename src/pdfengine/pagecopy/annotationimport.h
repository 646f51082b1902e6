#pragma once
// Annotations of imported pages: links, form fields, stamps, comments and
// the rest come out with the page that shows them. Private to the engine.
//
// Each annotation of a placed source page is copied onto the output page
// with its appearance streams, transformed with the page's placement: its
// /Rect (the bounding box of the placed rectangle), its point lists
// (/QuadPoints, /InkList, /Vertices, /L, /CL) and /RD, and, where the
// placement turns or mirrors the page, the /Matrix of its appearance
// streams (the pattern of libqpdf's
// QPDFAcroFormDocumentHelper::transformAnnotations). Where it lands:
//   - a page that fills the output page alone (the tool jobs' placement, a
//     build's page of its own size) keeps every annotation, as its source
//     page has it; otherwise:
//   - one without /Subtype is left out: what becomes of it depends on its
//     kind;
//   - hidden and no-view annotations and zero-size ones are kept: nothing of
//     them shows, and they may carry data (a hidden field's value);
//   - popups follow the annotation their /Parent chain ends at; one whose
//     chain ends at no annotation of the page goes;
//   - an annotation outside the part of the output page where the placed page
//     shows is left out;
//   - one that reaches beyond that part onto the rest of the output page (a
//     page in a cell, clipped or with a crop box smaller than its media box)
//     cannot stay as it is: a link keeps the part that shows, one with an
//     appearance has it drawn into the page, clipped (flattened, with
//     libqpdf's QPDFAnnotationObjectHelper::getPageContentForAppearance),
//     any other stays whole;
//   - a link to another page of its source goes where that page was placed
//     (pagelinks.h), by the name it names that place by where it names one
//     (destinationnames.h); a link to a page the output does not hold is
//     left out;
//     another annotation (a button) keeps its jump the same way, or stays
//     without it;
//   - widgets join the output's form (formfields.h).
// An annotation that cannot be read or copied is left out, and so is a link
// whose destination is no page of its source and what a page lists beyond a
// bound far above real files. The page still comes, and the context's
// pageImportWarning() counts every annotation left out or drawn into the
// page, each by its reason (as does a failure of the whole copy, after which
// the page keeps its content). Links to pages the output does not hold are
// counted so where the caller announced the pages that come
// (announceSourcePages); otherwise they go unnamed when their source closes.

#include <memory>
#include <string>
#include <vector>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/formfields.h"
#include "pdfengine/pagecopy/pagegeometry.h"
#include "pdfengine/pagecopy/pagelinks.h"

namespace pdfengine {

struct SourceDocument;

// Where a placed source page landed on the open page.
struct AnnotationPlacement {
    Matrix toPage{1, 0, 0, 1, 0, 0};  // the source page's default space onto the output page
    Rect visible;                      // the part of the output page where the placed page shows
    Rect page;                         // the output page's own visible box
    int sourceRotate = 0;              // the source page's /Rotate
};

// The interactive parts of the output document that imported pages brought.
struct InteractiveDocument {
    OutputForm form;
    PageLinks links;
};

// Copies the annotations of page `index` of `source`, which was just placed
// on the open page as `placement` says; sets ctx.lastPageWarning. Throws
// nothing: what fails is left out and named there.
void importAnnotations(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, int index,
                       const AnnotationPlacement& placement);

// The pages of `source` (1-based numbers) that the output document will
// hold, said before they are placed: a link of a placed page to any other
// page of the source is left out at once and counted in the page's line ("a
// link to a page not in this file"); another annotation loses such a jump
// and is counted so too. Holds until the source is closed or the document
// ends. Without it such links wait and go, uncounted, when their source is
// closed or the document ends (the caller did not say which pages come).
void announceSourcePages(ContextImpl& ctx, const SourceDocument& source, const std::vector<int>& pageNumbers);

// What no output document of the context holds of `source` as a whole, said
// once, as its pages have gone (before it is closed): its named destinations
// whose pages none of them placed, its outlines (never carried). Empty while
// none of its pages was placed: the source gave nothing.
std::string sourceLeftOutLine(SourceDocument& source);

// The document's life: the open page is about to be written, was written; a
// source was closed; the document is about to be written (links that still
// wait go, the /AcroForm is made).
void annotationsPageEnding(ContextImpl& ctx);
// The open page ends unwritten (the document's writing failed before it).
void annotationsPageDropped(ContextImpl& ctx);
void annotationsPageWritten(ContextImpl& ctx);
void annotationsSourceClosed(ContextImpl& ctx, const SourceDocument& source);
void finishAnnotations(ContextImpl& ctx);

}  // namespace pdfengine
