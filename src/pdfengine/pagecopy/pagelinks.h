#pragma once
// Links from imported pages to other pages of their source. Private to the
// engine.
//
// A link goes to the output page where its target page was placed (the
// first placement in the output document), with the view moved as that
// placement moved the page. A link whose target page is placed later waits
// for it; one whose target never comes is dropped when its source is closed
// or the document ends, so the output never names a page it does not hold.
// Another annotation's GoTo action waits the same way; the annotation itself
// stays, without the action when its page never comes. A link to a named
// destination keeps the name, which the output document gives the
// destination (destinationnames.h); it waits and goes the same way. Every
// other named destination of a placed page comes too, whether or not a
// link names it: an address such as "file.pdf#name" finds it.
// Where the caller tells beforehand which pages of a source the document will
// hold (announce), a link to any other page never waits: the import leaves
// it out at once and counts it in its page's line.
// A page written page by page (plainwriter.h) while links of it still wait
// keeps its /Annots array and those links back: the page names the array by
// a reserved number, and array and links are written once the last of them
// is settled.
// What a page gives beyond itself can go with it when a stop leaves it out
// (PageState::undoOnDrop): the links of earlier pages that waited for it
// are settled only once it is written, and then written at once, so that
// the next page begins with nothing of them queued; until then, and when
// the page is left out, they wait. The names it resolved, and those its
// placement gave out, are taken back; its own links and actions that wait
// go with it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/destinationnames.h"
#include "pdfengine/pagecopy/destinations.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

class PageLinks {
public:
    PageLinks();
    ~PageLinks();
    PageLinks(const PageLinks&) = delete;
    PageLinks& operator=(const PageLinks&) = delete;

    // Page `index` of source `serial` was placed on the open page, its space
    // mapped by `toPage`: later links to it go there, the links waiting for
    // it are completed, and its named destinations `names` (those of the
    // source that go to it) go there; at its first placement.
    void pagePlaced(ContextImpl& ctx, unsigned serial, int index, const Matrix& toPage,
                    std::pair<const PageDestination*, const PageDestination*> names = {});
    // The destination, for objects of `into`, of a link of source `serial`:
    // a named destination's name (destinationnames.h), whose destination
    // the output gives once its page is placed; else the destination array
    // where the target page was placed, uninitialized when it was not.
    QPDFObjectHandle destination(ContextImpl& ctx, unsigned serial, const PageDestination& destination, QPDF& into);
    // Whether page `index` of source `serial` was placed.
    bool isPlaced(unsigned serial, int index) const { return placed(serial, index).has_value(); }
    // `link`, a copy on the open page that `annots` (the page's /Annots)
    // lists, waits for the page of `destination`, which goes into its
    // /Dest, or into /D of its action when `key` is "/A".
    void wait(unsigned serial, const PageDestination& destination, QPDFObjectHandle link, const std::string& key,
              QPDFObjectHandle annots);
    // `annotation`, a copy on the open page that is no link, has a GoTo
    // action (its /A, without /D) that waits for the page of `destination`;
    // the annotation stays whatever becomes of its action.
    void waitAction(ContextImpl& ctx, unsigned serial, const PageDestination& destination,
                    QPDFObjectHandle annotation);

    // The pages of source `serial` (indexes, in any order) the document will
    // hold; holds until the source is closed or the document ends.
    void announce(unsigned serial, std::vector<int> pages);
    // Page `index` of source `serial` is announced as not coming: a link to
    // it has nowhere to go.
    bool neverPlaced(unsigned serial, int index) const;

    // The open page is about to be written (see above).
    void pageEnding(ContextImpl& ctx);
    // The open page ends without being written (the document failed to
    // write an earlier page and fails at close, or a stop left the page
    // out): its links that wait end with it and never reach into a later
    // page's /Annots.
    void pageDropped();
    // The open page was written: what was written with it goes.
    void pageWritten(ContextImpl& ctx);
    // A source was closed: its pages can no longer be placed.
    void sourceClosed(ContextImpl& ctx, unsigned serial);
    // The document is about to be written: the links still waiting go.
    void finish(ContextImpl& ctx);

private:
    // Where a page went.
    struct Placed {
        QPDFObjectHandle page;  // the output page, in a document written at close
        int number = 0;         // its number, in a document written page by page
        Matrix toPage;
    };
    // Where the pages of one source went, by page index, in a few bytes a
    // page: a source with links keeps this while it is open.
    struct SourcePlacements {
        std::vector<std::uint32_t> matrix;        // 1 + index into `matrices`; 0: not placed
        std::vector<std::uint32_t> number;        // page by page: the output page's number
        std::vector<QPDFObjectHandle> page;       // at close: the output page
        std::vector<Matrix> matrices;             // the placements met (most pages share a few)
        std::map<Matrix, std::uint32_t> matrixIndex;
    };
    struct Holder;
    struct Waiting;
    std::optional<Placed> placed(unsigned serial, int index) const;
    QPDFObjectHandle pageReference(ContextImpl& ctx, const Placed& placed, QPDF& into);
    void settle(ContextImpl& ctx, Waiting& link, const Placed* placed);
    // Settles the links of earlier pages that waited for the page written
    // (see above) and writes what they complete.
    void settleDeferred(ContextImpl& ctx);
    void settleAction(ContextImpl& ctx, Waiting& link, const Placed* placed);
    // The name of `destination` (of source `serial`) goes to where its page
    // was placed.
    // Answers whether the name took that destination now.
    bool resolveName(ContextImpl& ctx, unsigned serial, const PageDestination& destination, const Placed& placed);
    // The open page gave the name `name` of source `serial` out (`given`)
    // or a destination: taken back when the page is left out.
    void takeBackOnDrop(ContextImpl& ctx, unsigned serial, QPDFObjectHandle name, bool given);

    std::map<unsigned, SourcePlacements> m_placed;  // by source serial
    // By source serial: the indexes of the pages that come, sorted (a part
    // of a split costs its own pages, not the source's).
    std::map<unsigned, std::vector<int>> m_announced;
    std::map<std::pair<unsigned, int>, std::vector<std::shared_ptr<Waiting>>> m_waiting;
    // The names links keep, and those whose page was not placed yet, by
    // source serial and page index.
    DestinationNames m_names;
    std::map<std::pair<unsigned, int>, std::vector<PageDestination>> m_unresolvedNames;
    std::shared_ptr<Holder> m_openPage;  // the open page's links that wait
    // The open page's own actions that wait: they go with it when it is
    // left out.
    std::vector<std::weak_ptr<Waiting>> m_openActions;
    // Links and actions of earlier pages that waited for a page of the open
    // page, with where it was placed: settled once the page is written.
    struct Deferred {
        std::shared_ptr<Waiting> link;
        std::pair<unsigned, int> target;  // the source serial and page index waited for
        Placed placed;
    };
    std::vector<Deferred> m_settleOnWrite;
    // Those of the page being written (pageEnding until pageWritten).
    std::shared_ptr<Holder> m_endingPage;
    QueuedObjects m_written;  // written with the next page
    // Page by page: placeholders naming output pages, by the QPDF (its
    // unique id) that holds them and the page's number; until the next page
    // is written.
    std::map<std::pair<unsigned long long, int>, QPDFObjectHandle> m_pageReferences;
};

}  // namespace pdfengine
