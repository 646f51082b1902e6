#include "pdfengine/pagecopy/pagetree.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <qpdf/QPDFExc.hh>

#include "pdfengine/error.h"
#include "pdfengine/output/plainwriter.h"
#include "pdfengine/stop.h"

namespace pdfengine {

namespace {

// Limits against hostile files.
constexpr size_t MaxPages = 4'000'000;
// Names of leaves of other types kept for the warning line, and their length.
constexpr size_t MaxOtherTypeNames = 3;
constexpr size_t MaxTypeNameLength = 40;
// The kids a walk reads between two polls of the stop check.
constexpr size_t KidsPerPoll = 256;
// The kids a walk reads before every node listed again is read from its
// first walk (see PageTreeWalk).
constexpr size_t MaxKidsRead = 16'000'000;

const char* const InheritedKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

// Tells `beforeRead` of `object` where it is an object of its own.
void ready(const QPDFObjectHandle& object, const BeforeRead& beforeRead)
{
    if (beforeRead && object.isIndirect())
        beforeRead(object.getObjGen());
}

// The value of `key` in `dict`, readied (null where there is none).
QPDFObjectHandle valueOf(QPDFObjectHandle dict, const char* key, const BeforeRead& beforeRead)
{
    QPDFObjectHandle value = dict.getKey(key);
    ready(value, beforeRead);
    return value;
}

// A node's /Resources. A damaged tree may list among its kids, as a page,
// the dictionary a page's /Resources names, which libqpdf marked as a page
// (/Type /Page) when it walked such a tree. As resources it stays what it
// was: its entries are copied, not left out as a page of the source.
QPDFObjectHandle resourcesOf(QPDFObjectHandle resources)
{
    if (!isPageTreeNode(resources))
        return resources;
    QPDFObjectHandle entries = resources.shallowCopy();
    for (const char* pageKey : {"/Type", "/Parent"})
        entries.removeKey(pageKey);
    return entries;
}

// Takes the inheritable attributes that `node` sets itself; answers
// whether it sets any.
bool inheritFrom(QPDFObjectHandle node, SourcePageInfo& inherited, const BeforeRead& beforeRead = {})
{
    QPDFObjectHandle* const slots[] = {&inherited.resources, &inherited.mediaBox, &inherited.cropBox,
                                       &inherited.rotate};
    bool sets = false;
    for (size_t i = 0; i < std::size(InheritedKeys); ++i) {
        QPDFObjectHandle value = valueOf(node, InheritedKeys[i], beforeRead);
        if (value.isNull())
            continue;
        sets = true;
        *slots[i] = i == 0 ? resourcesOf(value) : value;
    }
    return sets;
}

PageTreeNotes notesSince(const PageTreeNotes& now, const PageTreeNotes& before)
{
    return {now.unreadable - before.unreadable, now.otherTypes - before.otherTypes, now.loops - before.loops};
}

Error tooManyPages()
{
    return Error(errc::SourceUnreadable, "The source PDF has more than " + std::to_string(MaxPages) + " pages");
}

struct ObjGenHash {
    size_t operator()(const QPDFObjGen& object) const noexcept
    {
        return std::hash<long long>{}(static_cast<long long>(object.getObj()) * 65599 + object.getGen());
    }
};

// One walk of a page tree into a page list, as readers (poppler) walk it,
// on a stack of its own.
//
// A node listed again gives its pages again. Its pages are those of its
// first walk where they cannot differ: below the same inherited attributes,
// and where no kid below it was left out for naming a node above it (which
// is a loop on one path and not on another, as readers see it). Such a
// node's pages are copied from the list, in one step, so that a page listed
// a hundred thousand times costs its entries and nothing more, and a node
// listed at every level of a tree costs the nodes once. Others are walked
// again, until the walk has read MaxKidsRead kids (a tree made to be read
// along a number of paths that doubles with each level); from then on
// every node listed again gives the pages of its first walk.
class PageTreeWalk {
public:
    PageTreeWalk(SourcePageList& pages, const BeforeRead& beforeRead) : m_pages(pages), m_beforeRead(beforeRead)
    {
    }

    void walk(QPDFObjectHandle root)
    {
        SourcePageInfo inherited;
        inheritFrom(root, inherited, m_beforeRead);
        enter(root, m_pages.addInheritedSet(inherited), true);
        while (!m_stack.empty()) {
            Frame& top = m_stack.back();
            if (top.next == top.count) {
                leave();
                continue;
            }
            const int index = top.next++;
            if (++m_kidsRead % KidsPerPoll == 0)
                pollStop();
            readKid(top, index);
        }
    }

private:
    struct Frame {
        QPDFObjectHandle node;
        QPDFObjectHandle kids;  // an array of `count` items
        int next;
        int count;
        std::uint32_t set;        // what it passes down
        std::uint32_t parentSet;  // what it was given
        size_t firstPage;
        PageTreeNotes notesBefore;
        // The depth of the highest node a kid below it named in a loop;
        // its own depth or deeper: its pages are its own wherever it is.
        size_t loopsTo;
    };
    // What the walk of a node gave: entries first to last of the list.
    struct Walked {
        size_t first;
        size_t last;
        PageTreeNotes notes;
    };
    struct WalkedBelow {
        QPDFObjGen node;
        std::uint32_t set;
        bool operator==(const WalkedBelow& other) const { return node == other.node && set == other.set; }
    };
    struct WalkedBelowHash {
        size_t operator()(const WalkedBelow& key) const noexcept { return ObjGenHash{}(key.node) * 31 + key.set; }
    };

    void readKid(Frame& parent, int index)
    {
        QPDFObjectHandle kid = parent.kids.getArrayItem(index);
        if (kid.isIndirect()) {
            if (const auto above = m_path.find(kid.getObjGen()); above != m_path.end()) {
                parent.loopsTo = std::min(parent.loopsTo, above->second);
                m_pages.noteLoop();
                return;
            }
            ready(kid, m_beforeRead);
        }
        if (!kid.isDictionary()) {
            m_pages.addUnreadable(parent.set);
            checkPageCount();
            return;
        }
        QPDFObjectHandle type = valueOf(kid, "/Type", m_beforeRead);
        const bool page = type.isNameAndEquals("/Page");
        if (!page && !valueOf(kid, "/Kids", m_beforeRead).isNull()) {
            const std::uint32_t set = parent.set;
            if (!kid.isIndirect() || !walkedBefore(kid.getObjGen(), set))
                enter(kid, set, false);
            return;
        }
        if (type.isName() && !page && type.getName() != "/Pages")
            m_pages.noteOtherType(type.unparse());  // as written: "#0A" for a line break
        m_pages.add(kid, parent.set);
        checkPageCount();
    }

    // Gives again the pages a node gave below `set`, where they are its
    // pages there (see the class); answers whether it did.
    bool walkedBefore(QPDFObjGen node, std::uint32_t set)
    {
        std::optional<Walked> walked;
        if (const auto found = m_walkedBelow.find({node, set}); found != m_walkedBelow.end())
            walked = found->second;
        else if (const auto first = m_walkedFirst.find(node); first != m_walkedFirst.end() && m_kidsRead > MaxKidsRead)
            walked = first->second;
        if (!walked)
            return false;
        if (m_pages.size() + (walked->last - walked->first) > MaxPages)
            throw tooManyPages();
        m_pages.addAgain(walked->first, walked->last);
        m_pages.addNotes(walked->notes);
        return true;
    }

    void enter(QPDFObjectHandle node, std::uint32_t parentSet, bool root)
    {
        std::uint32_t set = parentSet;
        if (!root) {
            SourcePageInfo inherited = m_pages.inheritedSet(parentSet);
            if (inheritFrom(node, inherited, m_beforeRead))
                set = m_pages.addInheritedSet(inherited);
        }
        // A node is marked as one, as libqpdf marked the nodes it walked:
        // libqpdf's copy leaves a /Pages dictionary out wherever an object
        // copied names one (its /Parent, say).
        if (!valueOf(node, "/Type", m_beforeRead).isNameAndEquals("/Pages"))
            node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
        QPDFObjectHandle kids = valueOf(node, "/Kids", m_beforeRead);
        const int count = kids.isArray() ? kids.getArrayNItems() : 0;
        const size_t depth = m_stack.size();
        if (node.isIndirect())
            m_path.emplace(node.getObjGen(), depth);
        m_stack.push_back({node, kids, 0, count, set, parentSet, m_pages.size(), m_pages.notes(), depth});
    }

    void leave()
    {
        const Frame done = std::move(m_stack.back());
        m_stack.pop_back();
        const size_t depth = m_stack.size();
        if (!m_stack.empty())
            m_stack.back().loopsTo = std::min(m_stack.back().loopsTo, done.loopsTo);
        if (!done.node.isIndirect())
            return;
        m_path.erase(done.node.getObjGen());
        const Walked walked{done.firstPage, m_pages.size(), notesSince(m_pages.notes(), done.notesBefore)};
        m_walkedFirst.try_emplace(done.node.getObjGen(), walked);
        if (done.loopsTo >= depth)
            m_walkedBelow.insert_or_assign({done.node.getObjGen(), done.parentSet}, walked);
    }

    void checkPageCount() const
    {
        if (m_pages.size() > MaxPages)
            throw tooManyPages();
    }

    SourcePageList& m_pages;
    const BeforeRead& m_beforeRead;
    std::vector<Frame> m_stack;
    std::unordered_map<QPDFObjGen, size_t, ObjGenHash> m_path;  // the nodes on the stack, by depth
    std::unordered_map<WalkedBelow, Walked, WalkedBelowHash> m_walkedBelow;
    std::unordered_map<QPDFObjGen, Walked, ObjGenHash> m_walkedFirst;
    size_t m_kidsRead = 0;
};

// The root of the page tree the catalog names: libqpdf's mend of a catalog
// that names a node below it (or a page) is kept, the root found up its
// /Parent chain.
QPDFObjectHandle pageTreeRoot(QPDF& q, const BeforeRead& beforeRead)
{
    QPDFObjectHandle root = valueOf(q.getRoot(), "/Pages", beforeRead);
    std::unordered_set<QPDFObjGen, ObjGenHash> seen;
    while (root.isDictionary() && (!root.isIndirect() || seen.insert(root.getObjGen()).second)) {
        QPDFObjectHandle parent = valueOf(root, "/Parent", beforeRead);
        if (!parent.isDictionary())
            break;
        root = parent;
    }
    return root;
}

std::string pagesText(long long n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); }

// The one blank page of a list, shared by all its entries that are blank:
// its own empty resources, for it draws nothing, so it takes none of the
// tree's. Its boxes and rotation are the tree's, as a page without them of
// its own gets them; with none there, our geometry's default page (US
// Letter, 612 x 792), which MuPDF and poppler give a page without a
// /MediaBox too.
QPDFObjectHandle blankPage()
{
    QPDFObjectHandle blank = QPDFObjectHandle::newDictionary();
    blank.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    blank.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    return blank;
}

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

void SourcePageList::addAgain(size_t first, size_t last)
{
    m_pages.reserve(m_pages.size() + (last - first));
    for (size_t i = first; i < last; ++i) {
        const Entry entry = m_pages[i];  // a copy: the list may grow into new storage
        m_pages.push_back(entry);
        m_pagesRead += entry.page.isInitialized() ? 1 : 0;
    }
}

void SourcePageList::addUnreadable(std::uint32_t inheritedSet)
{
    m_pages.push_back({QPDFObjectHandle(), inheritedSet});
    ++m_notes.unreadable;
}

void SourcePageList::keepUnreadableEntries(bool readersShowPages)
{
    if (!readersShowPages) {
        m_pages.erase(std::remove_if(m_pages.begin(), m_pages.end(),
                                     [](const Entry& entry) { return !entry.page.isInitialized(); }),
                      m_pages.end());
        return;
    }
    for (Entry& entry : m_pages) {
        if (entry.page.isInitialized())
            continue;
        if (!m_blank.isInitialized())
            m_blank = blankPage();
        entry.page = m_blank;
    }
}

std::optional<size_t> SourcePageList::indexOf(QPDFObjGen page) const
{
    if (m_byObject.empty()) {
        for (size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i].page.isIndirect())
                m_byObject.emplace_back(m_pages[i].page.getObjGen(), i);
        std::stable_sort(m_byObject.begin(), m_byObject.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    const auto found = std::lower_bound(m_byObject.begin(), m_byObject.end(), page,
                                        [](const auto& entry, const QPDFObjGen& object) { return entry.first < object; });
    if (found == m_byObject.end() || found->first != page)
        return std::nullopt;
    return found->second;
}

void SourcePageList::noteOtherType(const std::string& type)
{
    ++m_notes.otherTypes;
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
    if (m_notes.unreadable > 0 && !empty()) {
        const bool one = m_notes.unreadable == 1;
        add("its page tree lists " + std::to_string(m_notes.unreadable) + (one ? " entry that is" : " entries that are") +
            " no page (damaged or missing): " +
            (one ? "a blank page stands in its place" : "blank pages stand in their place"));
    }
    if (m_notes.otherTypes > 0) {
        const bool one = m_notes.otherTypes == 1;
        std::string names;
        for (size_t i = 0; i < m_otherTypeNames.size(); ++i)
            names += (i == 0 ? "" : i + 1 == m_otherTypeNames.size() ? " and " : ", ") + m_otherTypeNames[i];
        if (m_moreOtherTypes)
            names += " among others";
        const bool oneType = m_otherTypeNames.size() == 1 && !m_moreOtherTypes;
        add("its page tree lists " + std::to_string(m_notes.otherTypes) + (one ? " entry" : " entries") +
            (oneType ? " of type " : " of types ") + names + (one ? " that is no page: it is taken as one, as readers show it"
                         : " that are no pages: they are taken as pages, as readers show them"));
    }
    if (m_notes.loops > 0)
        add("its page tree loops back on itself: " +
            (m_notes.loops == 1 ? std::string("1 entry of /Kids that names a node above it is left out, as readers leave it out")
                          : std::to_string(m_notes.loops) +
                                " entries of /Kids that name a node above them are left out, as readers leave them out"));
    return text;
}

std::string SourcePageList::noPageReason() const
{
    if (m_notes.unreadable > 0)
        return "The source PDF has no page that can be read: the " + std::to_string(m_notes.unreadable) +
               (m_notes.unreadable == 1 ? " object its page tree lists is" : " objects its page tree lists are") +
               " damaged or missing";
    if (announcesPages())
        return "The source PDF has no pages: its page tree announces " + pagesText(m_announced) +
               " but holds none (blank pages stand for at most " + std::to_string(MaxAnnouncedBlanks) + " it lacks)";
    return "The source PDF has no pages";
}

void SourcePageList::addBlank(std::uint32_t inheritedSet)
{
    if (!m_blank.isInitialized())
        m_blank = blankPage();
    m_pages.push_back({m_blank, inheritedSet});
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

void keepLibqpdfOffThePageTree(QPDF& q)
{
    // libqpdf's list is taken once and kept: it is made of a stand-in tree
    // of one page, under a stand-in catalog the trailer names for as long,
    // so that neither the catalog nor the tree is read. The stand-in page
    // takes an object number no object has (made with makeIndirectObject,
    // it would have libqpdf read every object of the file first).
    const std::map<QPDFObjGen, QPDFXRefEntry> table = q.getXRefTable();
    const int unused = table.empty() ? 1 : table.rbegin()->first.getObj() + 1;
    QPDFObjectHandle standInPage = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 1 1] >>");
    q.replaceObject(QPDFObjGen(unused, 0), standInPage);
    QPDFObjectHandle trailer = q.getTrailer();
    const QPDFObjectHandle root = trailer.getKey("/Root");
    QPDFObjectHandle standInCatalog = QPDFObjectHandle::parse("<< /Type /Catalog /Pages << /Type /Pages /Count 1 >> >>");
    standInCatalog.getKey("/Pages").replaceKey("/Kids",
                                               QPDFObjectHandle::newArray({q.getObjectByID(unused, 0)}));
    trailer.replaceKey("/Root", standInCatalog);
    try {
        q.getAllPages();
    } catch (...) {
        trailer.replaceKey("/Root", root);
        throw;
    }
    trailer.replaceKey("/Root", root);
}

SourcePageList readPageTree(QPDF& q, const BeforeRead& beforeRead)
{
    SourcePageList pages;
    try {
        QPDFObjectHandle root = pageTreeRoot(q, beforeRead);
        if (root.isDictionary())
            PageTreeWalk(pages, beforeRead).walk(root);
        // The count the root announces, as readers read it: a number cut
        // to an integer.
        QPDFObjectHandle count = root.isDictionary() ? valueOf(root, "/Count", beforeRead) : QPDFObjectHandle::newNull();
        if (count.isNumber()) {
            const double value = std::trunc(count.getNumericValue());
            constexpr double Huge = 1e15;  // far past any count a list takes
            pages.setAnnounced(SourcePageList::Announced::Number,
                               std::isnan(value) ? 0 : static_cast<long long>(std::clamp(value, -Huge, Huge)));
        } else {
            pages.setAnnounced(count.isNull() ? SourcePageList::Announced::Missing
                                              : SourcePageList::Announced::NotANumber);
        }
        // Readers show an entry that is no dictionary (a number, a string,
        // a missing object) as a page, numbered as they number it, where
        // they show any page: a blank page stands in its place. A tree of
        // such entries alone that announces no page has none.
        pages.keepUnreadableEntries(pages.announcesPages() || pages.anyPageRead());
        // The pages it lacks follow the ones it holds, as readers number
        // them, with what the root passes down.
        if (pages.announcesPages() && pages.announcedCount() > static_cast<long long>(pages.size())) {
            SourcePageInfo fromRoot;
            inheritFrom(root, fromRoot);
            pages.addAnnouncedBlanks(pages.addInheritedSet(fromRoot));
        }
    } catch (const Error&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const QPDFExc& e) {
        throw Error(errc::SourceUnreadable,
                    "The source PDF is damaged beyond repair: its page tree cannot be read (" + e.getMessageDetail() + ")");
    } catch (const std::exception& e) {
        throw Error(errc::SourceUnreadable,
                    std::string("The source PDF is damaged beyond repair: its page tree cannot be read (") + e.what() + ")");
    }
    return pages;
}

}  // namespace pdfengine
