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
//     imported twice (see below);
//   - /OFF: the groups each source starts hidden (its /OFF, or every group
//     not in its /ON where its /BaseState is /OFF);
//   - /Order: the source's own; with several sources a list of their orders,
//     each a nested array (a source without one lists its groups);
//   - /RBGroups, /Locked and /AS: each source's, one after the other.
// The output's groups also differ by value, not only as objects: MuPDF
// (1.21) sets a configuration's states by value, giving each entry of /ON
// and /OFF to the first group of /OCGs equal to it, so of two equal groups
// (the copies of one file imported twice, into two SourceDocuments; files
// of one maker; a source's own) only the first would start hidden and the
// other's hidden parts would show. A group whose entries equal those of a
// group declared before it in the output, whatever objects they refer to
// (a reader may compare those by what they hold too), is written with one
// more entry, /TamveroCopy n: the least n >= 2 that makes it differ. No
// reader gives that key a meaning, so the group means what the source's
// does (its /Name, /Intent and /Usage unchanged); a reader that matches
// groups as objects, as poppler does, is not affected. The first copy keeps
// the source's entries as they are. One source placed several times within
// one SourceDocument is declared once and its groups are one set of objects.
// What the output cannot keep is said in the page's warning line
// (ctx.lastPageWarning) of the page whose import met it:
//   - a declaration that cannot be read (no dictionary, /OCGs no array, or
//     reading it fails): the source's groups are declared nowhere, so a
//     reader shows them all;
//   - groups beyond the bound one source may declare: they show.
// Left out without a line, as the output loses nothing a reader offers:
//   - the entries of a configuration that name no group the source declares:
//     a reader ignores them in the source too;
//   - an entry by which a list of the configuration names itself (an /Order
//     inside itself, directly or through other lists): readers drop such a
//     loop of the source too (MuPDF leaves the entry out, poppler stops at
//     a depth), and what the list holds besides stays;
//   - a source's alternative configurations (/Configs): readers open a file
//     with its default configuration, the one the output keeps, and offer
//     no choice of the others to the user.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"

namespace pdfengine {

struct SourceDocument;

// The values of the groups one output declares, as a reader that matches
// groups by value compares them (see above).
class GroupValues {
public:
    // 0 when `group` (a dictionary) differs from every group met before;
    // else the mark, n >= 2, with which as its /TamveroCopy it differs from
    // them. Remembers the group as it is written.
    int distinctMark(QPDFObjectHandle group);

    // What was remembered up to a point; rollBack forgets what came after.
    struct Checkpoint {
        std::size_t seen = 0;
        std::size_t marks = 0;
    };
    Checkpoint checkpoint() const { return {m_inserted.size(), m_markLog.size()}; }
    void rollBack(Checkpoint to);

private:
    std::set<std::string> m_seen;
    std::map<std::string, int> m_nextMark;  // by a value met before: the next mark to try
    // In the order remembered: the values added to m_seen, and each value's
    // entry of m_nextMark before it changed (0: none).
    std::vector<std::set<std::string>::iterator> m_inserted;
    std::vector<std::pair<std::string, int>> m_markLog;
};

// The optional content of one output document, gathered from the sources
// whose pages it holds.
class OutputLayers {
public:
    // A page of `source` was placed on the open page. The first page of each
    // source takes the source's declaration while the source is open, so
    // that the groups are named as its pages name them; left out after a
    // stop, that page gives the declaration back (PageState::undoOnDrop). Answers what of
    // the declaration the output loses, as a warning line ("" for nothing).
    // Throws what reading the source throws.
    std::string pagePlaced(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source);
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
    GroupValues m_groupValues;
    std::vector<SourceLayers> m_sources;
};

// The Context's side of OutputLayers: a page of `source` was placed (what
// its declaration loses appended to ctx.lastPageWarning); the document is
// about to be written.
void importOptionalContent(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source);
void finishOptionalContent(ContextImpl& ctx);

}  // namespace pdfengine
