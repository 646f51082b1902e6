#pragma once
// The page tree of a source PDF: its pages as readers show them, each with
// what it inherits, and what a reader would notice of how they were found.
// Private to the engine.

#include <cstdint>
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

// The page list of a source, kept small: a split or an extraction holds it
// for as long as the source is open, one entry per page. A page keeps its
// own object and the index of what the page-tree nodes above it pass down,
// which all the pages below one node share; its own attributes are read
// from its dictionary when asked for.
class SourcePageList {
public:
    // Adds a page below the nodes whose attributes are `inheritedSet`.
    void add(QPDFObjectHandle page, std::uint32_t inheritedSet) { m_pages.push_back({std::move(page), inheritedSet}); }
    // Adds what a node passes down to its kids; returns its index.
    std::uint32_t addInheritedSet(const SourcePageInfo& inherited);
    void reserve(size_t pages) { m_pages.reserve(pages); }
    size_t size() const { return m_pages.size(); }
    bool empty() const { return m_pages.empty(); }
    // Adds a blank page, in the place of an entry of the page tree that is
    // no page, below the nodes whose attributes are `inheritedSet`.
    void addBlank(std::uint32_t inheritedSet);
    // Entries of the page tree that are no page (not a dictionary: damaged
    // or missing objects): each is a blank page of the list where readers
    // show pages (see readPageTree).
    void noteUnreadable() { ++m_unreadable; }
    size_t unreadableCount() const { return m_unreadable; }
    // Leaves of the tree whose /Type names something else than a page
    // (`type`, a name as PDF writes it, "/Foo"): readers show them as pages,
    // and so are they taken. The first few names are kept for the line.
    void noteOtherType(const std::string& type);
    // An entry of a node's /Kids that names a node above it (or the node
    // itself): a loop, which readers skip, showing the rest of the tree;
    // so is it left out.
    void noteLoop() { ++m_loops; }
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
    // Whether any page's own dictionary has `key`.
    bool anyPageHas(const std::string& key) const;

private:
    struct Entry {
        QPDFObjectHandle page;
        std::uint32_t inheritedSet;
    };
    std::vector<Entry> m_pages;
    std::vector<SourcePageInfo> m_inheritedSets;  // without a page
    size_t m_unreadable = 0;
    size_t m_announcedBlanks = 0;  // appended for an announced count
    Announced m_announcedKind = Announced::Missing;
    long long m_announced = 0;
    size_t m_otherTypes = 0;                // leaves of other types taken as pages
    std::vector<std::string> m_otherTypeNames;  // the first few names among them
    bool m_moreOtherTypes = false;              // and there are more names
    size_t m_loops = 0;                         // entries left out for a loop
};

// The pages of the page tree of `q`: libqpdf's own enumeration after its
// repairs (the leaves of the tree as QPDF::getAllPages walks them; a leaf
// listed again is a page again; a leaf of another type than a page is a
// page, as readers show it), then blank pages up to the count the tree
// announces. An entry that is no dictionary (a missing or damaged object,
// a null, a number) is a blank page in its place wherever readers show any
// page: when the tree holds a page, or announces a count above 0. A kid
// that loops back to a node above it is left out, as readers skip it (the
// source as read loses it before libqpdf walks the tree), and so is a node
// listed again that lists no page. A tree that libqpdf cannot enumerate all
// the same (a node of pages listed twice),
// an absurdly deep tree or one beyond the page-count limit throws
// Error(SourceUnreadable) naming which;
// a tree readers show no page of gives an empty list (noPageReason()).
// Every walk over the tree enters each indirect node once.
SourcePageList readPageTree(QPDF& q);

}  // namespace pdfengine
