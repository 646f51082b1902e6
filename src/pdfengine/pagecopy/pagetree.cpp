#include "pdfengine/pagecopy/pagetree.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include <qpdf/QPDFExc.hh>

#include "pdfengine/error.h"
#include "pdfengine/output/plainwriter.h"

namespace pdfengine {

namespace {

// Limits against hostile files.
// libqpdf walks the page tree by recursion without a bound: deeper than this
// is refused before it runs (its own tool overflows its stack near 50 000
// levels; real trees are far shallower).
constexpr int MaxPageTreeDepth = 1000;
constexpr size_t MaxPages = 4'000'000;
// Names of leaves of other types kept for the warning line, and their length.
constexpr size_t MaxOtherTypeNames = 3;
constexpr size_t MaxTypeNameLength = 40;

// A node's /Resources. libqpdf's page walk takes a dictionary that a damaged
// tree lists among its kids for a page and marks it so (/Type /Page), even
// when a page's /Resources names it too. As resources it stays what it was:
// its entries are copied, not left out as a page of the source.
QPDFObjectHandle resourcesOf(QPDFObjectHandle node)
{
    QPDFObjectHandle resources = node.getKey("/Resources");
    if (!isPageTreeNode(resources))
        return resources;
    QPDFObjectHandle entries = resources.shallowCopy();
    for (const char* pageKey : {"/Type", "/Parent"})
        entries.removeKey(pageKey);
    return entries;
}

// Takes the inheritable attributes that `node` sets itself.
void inheritFrom(QPDFObjectHandle node, SourcePageInfo& inherited)
{
    if (node.hasKey("/Resources"))
        inherited.resources = resourcesOf(node);
    if (node.hasKey("/MediaBox"))
        inherited.mediaBox = node.getKey("/MediaBox");
    if (node.hasKey("/CropBox"))
        inherited.cropBox = node.getKey("/CropBox");
    if (node.hasKey("/Rotate"))
        inherited.rotate = node.getKey("/Rotate");
}

// What libqpdf's walk is given to read, found by a walk of our own before
// it runs (nodes and leaves told apart as it tells them: a node has /Kids).
struct TreeSurvey {
    bool tooDeep = false;  // nested more than MaxPageTreeDepth levels
    SourcePageList& pages;  // told of the leaves of other types than a page, and of loops
    std::set<QPDFObjGen> path;  // the nodes above the one being walked, and itself
};

// Walks the nodes below `node`, which is at `depth`, and answers whether
// anything below it is listed as a page (a leaf, or an entry that is no
// node). libqpdf's walk has no bound, and it cannot read a null written in
// place (it has no object to name in its warning and throws): a null /Kids
// is taken out (it is the same as none), a null kid becomes the missing
// object it stands for, which libqpdf lists as it lists any other. A kid
// that is a node above it (or the node itself) makes a loop, which libqpdf
// refuses; readers (poppler, MuPDF) skip such a kid and show the rest: it
// is taken out of the /Kids of the source as read, and noted. libqpdf also
// refuses a node listed twice; where that node lists no page (an empty
// node a writer repeated), the repeat shows nothing and is taken out the
// same way, without a word. libqpdf overwrites the /Type of the leaves it
// lists; the types they had are noted before. Each indirect node is
// entered once.
bool surveyTree(QPDF& q, QPDFObjectHandle node, int depth, std::map<QPDFObjGen, bool>& seen, TreeSurvey& survey)
{
    if (depth > MaxPageTreeDepth) {
        survey.tooDeep = true;
        return true;
    }
    if (node.isIndirect()) {
        auto [entered, first] = seen.try_emplace(node.getObjGen(), true);
        if (!first)
            return entered->second;
    }
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) {
        if (kids.isNull() && !kids.isIndirect())
            node.removeKey("/Kids");
        return false;
    }
    if (node.isIndirect())
        survey.path.insert(node.getObjGen());
    bool listsPages = false;
    std::vector<int> loops;    // kids that name a node on the path, in order
    std::vector<int> repeats;  // kids that name again a node that lists no page
    for (int i = 0, n = kids.getArrayNItems(); i < n && !survey.tooDeep; ++i) {
        QPDFObjectHandle kid = kids.getArrayItem(i);
        if (kid.isNull() && !kid.isIndirect()) {
            kids.setArrayItem(i, q.makeIndirectObject(QPDFObjectHandle::newNull()));
            listsPages = true;
            continue;
        }
        if (kid.isDictionary() && kid.hasKey("/Kids")) {
            if (kid.isIndirect() && survey.path.count(kid.getObjGen())) {
                loops.push_back(i);
                continue;
            }
            const bool enteredBefore = kid.isIndirect() && seen.count(kid.getObjGen());
            const bool kidListsPages = surveyTree(q, kid, depth + 1, seen, survey);
            if (enteredBefore && !kidListsPages)
                repeats.push_back(i);
            listsPages = listsPages || kidListsPages;
            continue;
        }
        listsPages = true;
        if (!kid.isDictionary())
            continue;
        QPDFObjectHandle type = kid.getKey("/Type");
        if (type.isName() && type.getName() != "/Page" && type.getName() != "/Pages")
            survey.pages.noteOtherType(type.unparse());  // as written: "#0A" for a line break
    }
    std::vector<int> leftOut = repeats;
    leftOut.insert(leftOut.end(), loops.begin(), loops.end());
    std::sort(leftOut.begin(), leftOut.end());
    for (auto item = leftOut.rbegin(); item != leftOut.rend(); ++item)
        kids.eraseItem(*item);
    for (std::size_t i = 0; i < loops.size(); ++i)
        survey.pages.noteLoop();
    if (node.isIndirect()) {
        survey.path.erase(node.getObjGen());
        seen[node.getObjGen()] = listsPages;
    }
    return listsPages;
}

// What the nodes above each leaf of the page tree pass down to it, by the
// leaf's object: the index of a set in `list`, one set per node. Nodes and
// leaves are told apart as libqpdf's enumeration does (a node has /Kids).
// The leaves that are no dictionary get their sets in `blankLeaves`, in the
// order of the walk, which is libqpdf's. Each indirect node is entered once.
void collectInherited(QPDFObjectHandle node, SourcePageInfo inherited, std::uint32_t parentSet, int depth,
                      std::set<QPDFObjGen>& seen, SourcePageList& list, std::map<QPDFObjGen, std::uint32_t>& leaves,
                      std::vector<std::uint32_t>& blankLeaves)
{
    if (depth > MaxPageTreeDepth)
        return;
    if (!node.isDictionary()) {
        if (depth > 0)
            blankLeaves.push_back(parentSet);
        return;
    }
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
        return;
    if (depth == 0 || node.hasKey("/Kids")) {
        inheritFrom(node, inherited);
        QPDFObjectHandle kids = node.getKey("/Kids");
        const int n = kids.isArray() ? kids.getArrayNItems() : 0;
        if (n == 0)
            return;
        const std::uint32_t set = list.addInheritedSet(inherited);
        for (int i = 0; i < n; ++i)
            collectInherited(kids.getArrayItem(i), inherited, set, depth + 1, seen, list, leaves, blankLeaves);
        return;
    }
    if (node.isIndirect())
        leaves.emplace(node.getObjGen(), parentSet);
}

// What a page inherits through its /Parent chain (a page the walk above did
// not reach), without what the page sets itself.
SourcePageInfo inheritedThroughParents(QPDFObjectHandle page)
{
    std::vector<QPDFObjectHandle> chain;
    std::set<QPDFObjGen> seen;
    if (page.isIndirect())
        seen.insert(page.getObjGen());
    for (QPDFObjectHandle node = page.getKey("/Parent");
         node.isDictionary() && static_cast<int>(chain.size()) < MaxPageTreeDepth; node = node.getKey("/Parent")) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
            break;
        chain.push_back(node);
    }
    SourcePageInfo info;
    for (auto node = chain.rbegin(); node != chain.rend(); ++node)
        inheritFrom(*node, info);
    return info;
}

std::string pagesText(long long n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); }

}  // namespace

Error unreadableSource()
{
    return Error(errc::SourceUnreadable, "The source PDF is damaged beyond repair or is no PDF");
}

std::uint32_t SourcePageList::addInheritedSet(const SourcePageInfo& inherited)
{
    m_inheritedSets.push_back(inherited);
    return static_cast<std::uint32_t>(m_inheritedSets.size() - 1);
}

SourcePageInfo SourcePageList::at(size_t index) const
{
    const Entry& entry = m_pages.at(index);
    SourcePageInfo info = m_inheritedSets.at(entry.inheritedSet);
    inheritFrom(entry.page, info);
    info.page = entry.page;
    return info;
}

void SourcePageList::noteOtherType(const std::string& type)
{
    ++m_otherTypes;
    const std::string name = type.substr(0, MaxTypeNameLength);
    if (std::find(m_otherTypeNames.begin(), m_otherTypeNames.end(), name) != m_otherTypeNames.end())
        return;
    if (m_otherTypeNames.size() < MaxOtherTypeNames)
        m_otherTypeNames.push_back(name);
    else
        m_moreOtherTypes = true;
}

void SourcePageList::setAnnounced(Announced kind, long long count)
{
    m_announcedKind = kind;
    m_announced = kind == Announced::Number ? count : 0;
}

std::string SourcePageList::warning() const
{
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    const size_t held = size() - m_announcedBlanks;
    const std::string taken = held == 1 ? "the one it holds is taken"
                                        : "the " + std::to_string(held) + " it holds are taken";
    if (m_announcedKind == Announced::Number && m_announced != static_cast<long long>(held)) {
        std::string part = "its page tree announces " + pagesText(m_announced) + " but holds " +
                           (held == 0 ? std::string("none") : pagesText(static_cast<long long>(held))) + ": ";
        if (m_announcedBlanks > 0)
            part += m_announcedBlanks == 1 ? "a blank page stands for the one it lacks"
                                           : "blank pages stand for the " + std::to_string(m_announcedBlanks) +
                                                 " it lacks";
        else
            part += taken;
        if (m_announcedBlanks == 0 && m_announced > static_cast<long long>(held) && held > 0)
            part += " (blank pages stand for at most " + std::to_string(MaxAnnouncedBlanks) + " it lacks)";
        add(part);
    } else if (m_announcedKind == Announced::Missing && !empty()) {
        add("its page tree announces no page count: " + taken);
    } else if (m_announcedKind == Announced::NotANumber && !empty()) {
        add("its page tree announces its page count as no number: " + taken);
    }
    if (m_unreadable > 0 && !empty()) {
        const bool one = m_unreadable == 1;
        add("its page tree lists " + std::to_string(m_unreadable) + (one ? " entry that is" : " entries that are") +
            " no page (damaged or missing): " +
            (one ? "a blank page stands in its place" : "blank pages stand in their place"));
    }
    if (m_otherTypes > 0) {
        const bool one = m_otherTypes == 1;
        std::string names;
        for (size_t i = 0; i < m_otherTypeNames.size(); ++i)
            names += (i == 0 ? "" : i + 1 == m_otherTypeNames.size() ? " and " : ", ") + m_otherTypeNames[i];
        if (m_moreOtherTypes)
            names += " among others";
        const bool oneType = m_otherTypeNames.size() == 1 && !m_moreOtherTypes;
        add("its page tree lists " + std::to_string(m_otherTypes) + (one ? " entry" : " entries") +
            (oneType ? " of type " : " of types ") + names + (one ? " that is no page: it is taken as one, as readers show it"
                         : " that are no pages: they are taken as pages, as readers show them"));
    }
    if (m_loops > 0)
        add("its page tree loops back on itself: " +
            (m_loops == 1 ? std::string("1 entry of /Kids that names a node above it is left out, as readers leave it out")
                          : std::to_string(m_loops) +
                                " entries of /Kids that name a node above them are left out, as readers leave them out"));
    return text;
}

std::string SourcePageList::noPageReason() const
{
    if (m_unreadable > 0)
        return "The source PDF has no page that can be read: the " + std::to_string(m_unreadable) +
               (m_unreadable == 1 ? " object its page tree lists is" : " objects its page tree lists are") +
               " damaged or missing";
    if (announcesPages())
        return "The source PDF has no pages: its page tree announces " + pagesText(m_announced) +
               " but holds none (blank pages stand for at most " + std::to_string(MaxAnnouncedBlanks) + " it lacks)";
    return "The source PDF has no pages";
}

void SourcePageList::addBlank(std::uint32_t inheritedSet)
{
    // Its own empty resources: it draws nothing, so it takes none of the
    // tree's. Its boxes and rotation are the tree's, as a page without
    // them of its own gets them; with none there, our geometry's default
    // page (US Letter, 612 x 792), which MuPDF and poppler give a page
    // without a /MediaBox too.
    QPDFObjectHandle blank = QPDFObjectHandle::newDictionary();
    blank.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    blank.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    add(std::move(blank), inheritedSet);
}

void SourcePageList::addAnnouncedBlanks(std::uint32_t inheritedSet)
{
    if (!announcesPages() || m_announced <= static_cast<long long>(size()) ||
        m_announced - static_cast<long long>(size()) > static_cast<long long>(MaxAnnouncedBlanks))
        return;
    m_announcedBlanks = static_cast<size_t>(m_announced) - size();
    for (size_t i = 0; i < m_announcedBlanks; ++i)
        addBlank(inheritedSet);
}

bool SourcePageList::anyPageHas(const std::string& key) const
{
    return std::any_of(m_pages.begin(), m_pages.end(), [&](Entry entry) { return entry.page.hasKey(key); });
}

SourcePageList readPageTree(QPDF& q)
{
    SourcePageList pages;
    try {
        QPDFObjectHandle tree = q.getRoot().getKey("/Pages");
        TreeSurvey survey{false, pages, {}};
        std::map<QPDFObjGen, bool> surveyed;
        if (tree.isDictionary())
            surveyTree(q, tree, 0, surveyed, survey);
        if (survey.tooDeep)
            throw Error(errc::SourceUnreadable, "The source PDF's page tree is nested more than " +
                                                    std::to_string(MaxPageTreeDepth) + " levels deep");
        // The pages are libqpdf's own enumeration, after its repairs: a
        // page object listed twice becomes two pages (a copy is made),
        // a leaf without /Type /Page is still a page, a node with /Kids
        // is never one. A tree it cannot enumerate (a node listed twice)
        // makes the source unreadable.
        const std::vector<QPDFObjectHandle>* listed = nullptr;
        try {
            listed = &q.getAllPages();
        } catch (const QPDFExc& e) {
            throw Error(errc::SourceUnreadable,
                        "The source PDF is damaged beyond repair: its page tree cannot be read (" +
                            e.getMessageDetail() + ")");
        }
        const std::vector<QPDFObjectHandle>& all = *listed;
        if (all.size() > MaxPages)
            throw Error(errc::SourceUnreadable, "The source PDF has more than " + std::to_string(MaxPages) + " pages");
        // The root libqpdf walked (it mends a catalog that names a page),
        // and the count it announces, as readers read it: a number cut to
        // an integer.
        QPDFObjectHandle root = q.getRoot().getKey("/Pages");
        QPDFObjectHandle count = root.isDictionary() ? root.getKey("/Count") : QPDFObjectHandle::newNull();
        if (count.isNumber()) {
            const double value = std::trunc(count.getNumericValue());
            constexpr double Huge = 1e15;  // far past any count a list takes
            pages.setAnnounced(SourcePageList::Announced::Number,
                               std::isnan(value) ? 0 : static_cast<long long>(std::clamp(value, -Huge, Huge)));
        } else {
            pages.setAnnounced(count.isNull() ? SourcePageList::Announced::Missing
                                              : SourcePageList::Announced::NotANumber);
        }
        std::map<QPDFObjGen, std::uint32_t> inherited;
        std::vector<std::uint32_t> blankLeaves;
        std::set<QPDFObjGen> seen;
        collectInherited(tree, {}, 0, 0, seen, pages, inherited, blankLeaves);
        pages.reserve(all.size());
        // Readers show an entry that is no dictionary (a number, a string,
        // a missing object) as a page, numbered as they number it, where
        // they show any page: a blank page stands in its place. A tree of
        // such entries alone that announces no page has none.
        const bool readersShowPages =
            pages.announcesPages() ||
            std::any_of(all.begin(), all.end(), [](QPDFObjectHandle page) { return page.isDictionary(); });
        std::optional<std::uint32_t> nothingInherited;
        for (QPDFObjectHandle page : all) {
            if (!page.isDictionary()) {
                const size_t blank = pages.unreadableCount();
                pages.noteUnreadable();
                if (!readersShowPages)
                    continue;
                if (blank < blankLeaves.size()) {
                    pages.addBlank(blankLeaves[blank]);
                } else {
                    if (!nothingInherited)
                        nothingInherited = pages.addInheritedSet({});
                    pages.addBlank(*nothingInherited);
                }
                continue;
            }
            auto found = page.isIndirect() ? inherited.find(page.getObjGen()) : inherited.end();
            pages.add(page, found != inherited.end() ? found->second
                                                     : pages.addInheritedSet(inheritedThroughParents(page)));
        }
        // The pages it lacks follow the ones it holds, as readers number
        // them, with what the root passes down.
        if (root.isDictionary() && pages.announcesPages() &&
            pages.announcedCount() > static_cast<long long>(pages.size())) {
            SourcePageInfo fromRoot;
            inheritFrom(root, fromRoot);
            pages.addAnnouncedBlanks(pages.addInheritedSet(fromRoot));
        }
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        throw unreadableSource();
    }
    return pages;
}

}  // namespace pdfengine
