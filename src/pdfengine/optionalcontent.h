#pragma once
// Optional content (layers) of imported pages. Private to the engine.
//
// A source page names optional content groups from its content's marked
// sections (/OC with a group of its /Properties), from forms and images
// (/OC), from annotations (/OC) and from the actions that switch groups
// (SetOCGState). Which groups exist and which a reader starts hidden is said
// once for the document, in the catalog's /OCProperties: a reader that finds
// no declaration there shows every group, hidden ones too, and a switch
// names nothing it can list. So the output declares the groups of every
// source that gave it a page, as the very objects its pages name (written
// from the source, see SourceReferences::source), with a default
// configuration that keeps each source's:
//   - /OCGs: every group each source declares, the sources one after the
//     other; the groups of two sources stay apart, also when one file is
//     imported twice;
//   - /OFF: the groups each source starts hidden (its /OFF, or every group
//     not in its /ON where its /BaseState is /OFF);
//   - /Order: the source's own; with several sources a list of their orders,
//     each a nested array (a source without one lists its groups);
//   - /RBGroups, /Locked and /AS: each source's, one after the other.
// A source's alternative configurations (/Configs) and the entries of its
// configuration that name no group it declares are left out: a reader
// ignores them in the source too.

#include <memory>
#include <set>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/contextimpl.h"

namespace pdfengine {

struct SourceDocument;

// The optional content of one output document, gathered from the sources
// whose pages it holds.
class OutputLayers {
public:
    // A page of `source` was placed on the open page. The first page of each
    // source takes the source's declaration while the source is open, so
    // that the groups are named as its pages name them.
    void pagePlaced(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source);
    // Sets the catalog's /OCProperties when any source declared a group.
    void finish(ContextImpl& ctx);

private:
    // What one source declared, as direct arrays of the output document.
    struct SourceLayers {
        QPDFObjectHandle groups;
        QPDFObjectHandle hidden;
        QPDFObjectHandle order;  // null without one
        QPDFObjectHandle radioButtons;
        QPDFObjectHandle locked;
        QPDFObjectHandle usage;
    };

    std::set<unsigned> m_sourcesSeen;  // by source serial
    std::vector<SourceLayers> m_sources;
};

// The Context's side of OutputLayers: a page of `source` was placed; the
// document is about to be written.
void importOptionalContent(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source);
void finishOptionalContent(ContextImpl& ctx);

}  // namespace pdfengine
