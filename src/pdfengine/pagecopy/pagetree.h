#pragma once
// The page tree of a source PDF: its pages as readers show them, each with
// what it inherits, and what a reader would notice of how they were found.
// Private to the engine.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pdfengine {

class Error;

// The error of a source that cannot be read at all: "The source PDF is
// damaged beyond repair or is no PDF".
Error unreadableSource();

// One page found in a source's page tree, with the attributes it inherits.
struct SourcePageInfo {
    QPDFObjectHandle page;
    QPDFObjectHandle resources;
    QPDFObjectHandle mediaBox;
    QPDFObjectHandle cropBox;
    QPDFObjectHandle rotate;
};

// What a walk of a page tree noticed that a reader would notice too.
struct PageTreeNotes {
    size_t unreadable = 0;  // entries that are no page (see addUnreadable)
    size_t otherTypes = 0;  // leaves of other types taken as pages
    size_t loops = 0;       // entries left out for a loop
    PageTreeNotes& operator+=(const PageTreeNotes& more)
    {
        unreadable += more.unreadable;
        otherTypes += more.otherTypes;
        loops += more.loops;
        return *this;
    }
};

// The page list of a source, kept small: a split or an extraction holds it
// for as long as the source is open, one entry per page. A page keeps its
// own object and the index of what the page-tree nodes above it pass down,
// which all the pages below one node share; its own attributes are read
// from its dictionary when asked for. A page the tree lists many times is
// one object in as many entries.
class SourcePageList {
public:
    // Adds a page below the nodes whose attributes are `inheritedSet`.
    void add(QPDFObjectHandle page, std::uint32_t inheritedSet)
    {
        m_pages.push_back({std::move(page), inheritedSet});
        ++m_pagesRead;
    }
    // Adds entries `first` to `last` (below size()) again, after the last.
    void addAgain(size_t first, size_t last);
    // Adds what a node passes down to its kids; returns its index.
    std::uint32_t addInheritedSet(const SourcePageInfo& inherited);
    // What the nodes of set `index` pass down.
    const SourcePageInfo& inheritedSet(std::uint32_t index) const { return m_inheritedSets.at(index); }
    size_t size() const { return m_pages.size(); }
    bool empty() const { return m_pages.empty(); }
    // Adds a blank page, in the place of an entry of the page tree that is
    // no page, below the nodes whose attributes are `inheritedSet`.
    void addBlank(std::uint32_t inheritedSet);
    // Entries of the page tree that are no page (not a dictionary: damaged
    // or missing objects): each is a blank page of the list where readers
    // show pages (see readPageTree). Holds the entry's place in the list
    // until keepUnreadableEntries tells.
    void addUnreadable(std::uint32_t inheritedSet);
    // Once the tree is read: the entries that are no page become blank
    // pages where `readersShowPages`, and leave the list otherwise.
    void keepUnreadableEntries(bool readersShowPages);
    // Whether the list holds a page that is a dictionary of the source.
    bool anyPageRead() const { return m_pagesRead > 0; }
    // Leaves of the tree whose /Type names something else than a page
    // (`type`, a name as PDF writes it, "/Foo"): readers show them as pages,
    // and so are they taken. The first few names are kept for the line.
    void noteOtherType(const std::string& type);
    // What a walk noticed, counted again for entries listed again (their
    // names noted already).
    void addNotes(const PageTreeNotes& more) { m_notes += more; }
    const PageTreeNotes& notes() const { return m_notes; }
    // An entry of a node's /Kids that names a node above it (or the node
    // itself): a loop, which readers skip, showing the rest of the tree;
    // so is it left out.
    void noteLoop() { ++m_notes.loops; }
    size_t unreadableCount() const { return m_notes.unreadable; }
    // The page count the tree announces (its root's /Count): a number, cut
    // to an integer; `missing` when there is none, `notANumber` when it is
    // something else. Readers count the announced pages.
    enum class Announced { Number, Missing, NotANumber };
    void setAnnounced(Announced kind, long long count = 0);
    // A number announced, and above 0: readers show that many pages.
    bool announcesPages() const { return m_announcedKind == Announced::Number && m_announced > 0; }
    long long announcedCount() const { return m_announced; }
    // Where the tree announces more pages than it holds: readers count the
    // announced pages, and show those past the ones held blank (or cannot
    // show them at all). Appends as many blank pages as it lacks, below the
    // nodes whose attributes are `inheritedSet`, up to MaxAnnouncedBlanks (a
    // hostile count is no reason for millions of pages); a tree that lacks
    // more keeps the pages it holds.
    void addAnnouncedBlanks(std::uint32_t inheritedSet);
    static constexpr size_t MaxAnnouncedBlanks = 10'000;
    // What a reader would notice of how the pages were found: a page count
    // the tree announces unlike the pages it holds (blank pages for those it
    // lacks), or none, entries that are no page and so blank, leaves of
    // other types taken as pages, entries left out for a loop. Empty when
    // there is nothing to say.
    std::string warning() const;
    // Why an empty list has no page: the refusal of its source.
    std::string noPageReason() const;
    // Page `index` (below size()) with everything it sets or inherits.
    SourcePageInfo at(size_t index) const;
    // The dictionary of page `index` alone.
    QPDFObjectHandle pageObject(size_t index) const { return m_pages.at(index).page; }
    // The index of the first page whose dictionary is `page`, if any.
    std::optional<size_t> indexOf(QPDFObjGen page) const;
    // Whether any page's own dictionary has `key`.
    bool anyPageHas(const std::string& key) const;

private:
    struct Entry {
        QPDFObjectHandle page;  // none: an entry that is no page (addUnreadable)
        std::uint32_t inheritedSet;
    };
    std::vector<Entry> m_pages;
    std::vector<SourcePageInfo> m_inheritedSets;  // without a page
    size_t m_pagesRead = 0;                       // entries that are dictionaries of the source
    QPDFObjectHandle m_blank;                     // the page of every blank entry, made on first need
    size_t m_announcedBlanks = 0;                 // appended for an announced count
    Announced m_announcedKind = Announced::Missing;
    long long m_announced = 0;
    PageTreeNotes m_notes;
    std::vector<std::string> m_otherTypeNames;  // the first few names of leaves of other types
    bool m_moreOtherTypes = false;              // and there are more names
    // The pages by object, sorted, with their first index: made on the
    // first indexOf.
    mutable std::vector<std::pair<QPDFObjGen, size_t>> m_byObject;
};

// libqpdf walks the page tree of a document itself the first time it is
// asked for its pages, which its copy (copyForeignObject) asks of the
// source whatever it copies: by recursion, refusing a tree that loops or
// lists a node twice, copying each page listed again, and changing the
// tree. The pages of a source are ours alone (readPageTree): once it is
// opened, before any object is copied from it, libqpdf is given a list of
// its own to keep that reads nothing of the source. Nothing asks libqpdf
// for a source's pages after (QPDF::getAllPages, findPage).
void keepLibqpdfOffThePageTree(QPDF& q);

// Asked with each object of the page tree before it is first read (an
// object stream holding it may need readying, objectstreams.h).
using BeforeRead = std::function<void(QPDFObjGen)>;

// The pages of the page tree of `q` as readers (poppler) walk it, in one
// walk of our own that changes nothing of the source but for a kid written
// as a direct dictionary, which is made an object of its own: a dictionary
// that is /Type /Page or has no /Kids is a page (a page with /Kids too is
// drawn as a page, its /Kids unread), one with /Kids a node whose kids
// follow in order; a node listed again gives its pages again, as often as
// it is listed; a leaf of another type than a page is a page, as readers
// show it; a kid that names a node above it (or the node itself) is a loop
// and left out, as readers skip it. An entry that is no dictionary (a
// missing or damaged object, a null, a number) is a blank page in its place
// wherever readers show any page: when the tree holds a page, or announces
// a count above 0. Then blank pages up to the count the tree announces.
// A catalog whose /Pages names a node below the root (its /Parent) is
// read from the root, as libqpdf mends it.
// The walk keeps its own stack (a tree 100 000 levels deep is read), and
// reads the pages of a node listed again from what its first walk gave
// (its source objects shared), so that its work and memory follow the
// pages it gives and the objects of the tree; it polls the stop check
// (stop.h). A tree beyond the page-count limit throws
// Error(SourceUnreadable) naming why, as does an object of the tree that
// cannot be read at all; a tree readers show no page of gives an empty
// list (noPageReason()).
SourcePageList readPageTree(QPDF& q, const BeforeRead& beforeRead = {});

}  // namespace pdfengine
