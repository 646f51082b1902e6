#include "pdfengine/pagecopy/optionalcontent.h"

#include <algorithm>
#include <map>

#include "pdfengine/pagecopy/pdisource.h"
#include "pdfengine/output/plainwriter.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

namespace {

constexpr int MaxGroups = 100'000;    // declared by one source; more only in a hostile file

// The page's warning line when a source's declaration cannot be read: its
// groups are declared nowhere, so a reader shows every one of them.
const char* const unreadableLayers = "the layers cannot be read: they all show";

// The entry that tells a group apart from an equal one declared before it
// (see the header); no entry of a group's in the PDF standard.
const char* const copyMarkKey = "/TamveroCopy";

// `group`'s entries as a reader that matches groups by value compares them:
// direct values written out, every object they refer to alike (a reader may
// compare those by what they hold).
QPDFObjectHandle comparedEntries(QPDFObjectHandle group)
{
    SourceWalk anyReference([](QPDFObjectHandle) { return SourceWalk::Answer{QPDFObjectHandle::newName("/R")}; });
    auto entries = QPDFObjectHandle::newDictionary();
    for (auto& [key, value] : group.getDictAsMap())
        if (QPDFObjectHandle compared = anyReference.copy(value); compared.isInitialized())
            entries.replaceKey(key, compared);
    return entries;
}

}  // namespace

int GroupValues::distinctMark(QPDFObjectHandle group)
{
    QPDFObjectHandle entries = comparedEntries(std::move(group));
    const std::string value = entries.unparse();
    if (auto [at, added] = m_seen.insert(value); added) {
        m_inserted.push_back(at);
        return 0;
    }
    // Marks are tried from where the last group of this value stopped, so
    // that many equal groups cost one try each.
    auto [known, first] = m_nextMark.try_emplace(value, 2);
    m_markLog.emplace_back(value, first ? 0 : known->second);
    int& mark = known->second;
    for (;; ++mark) {
        entries.replaceKey(copyMarkKey, QPDFObjectHandle::newInteger(mark));
        if (auto [at, added] = m_seen.insert(entries.unparse()); added) {
            m_inserted.push_back(at);
            return mark++;
        }
    }
}

void GroupValues::rollBack(Checkpoint to)
{
    while (m_inserted.size() > to.seen) {
        m_seen.erase(m_inserted.back());
        m_inserted.pop_back();
    }
    while (m_markLog.size() > to.marks) {
        auto& [value, before] = m_markLog.back();
        if (before == 0)
            m_nextMark.erase(value);
        else
            m_nextMark[value] = before;
        m_markLog.pop_back();
    }
}

namespace {

// One source's declaration in terms of the output: its groups as the
// output's objects that stand for them, its configuration's values copied
// with their groups so named.
class SourceGroups {
public:
    SourceGroups(SourceReferences& refs, GroupValues& values)
        : m_refs(refs), m_values(values), m_walk([this](QPDFObjectHandle indirect) { return carriedObject(indirect); })
    {
    }

    // Declares `group` (an indirect dictionary of the source) unless it is
    // no group or declared already; marked where it equals a group declared
    // before.
    void declare(QPDFObjectHandle group)
    {
        if (!group.isIndirect() || !group.isDictionary() || isPageTreeNode(group) || m_named.count(group.getObjGen()))
            return;
        if (const int mark = m_values.distinctMark(group))
            m_refs.replaceEntry(group, copyMarkKey, QPDFObjectHandle::newInteger(mark));
        m_named.emplace(group.getObjGen(), m_refs.source(group, m_refs.document()));
        m_order.push_back(group.getObjGen());
    }
    bool empty() const { return m_order.empty(); }

    // How many distinct groups items [from, to) of `list` name that are not
    // declared: those listed beyond the bound.
    int notDeclared(QPDFObjectHandle list, int from, int to) const
    {
        std::set<QPDFObjGen> rest;
        for (int i = from; i < to; ++i) {
            QPDFObjectHandle group = list.getArrayItem(i);
            if (group.isIndirect() && !m_named.count(group.getObjGen()) && group.isDictionary() &&
                !isPageTreeNode(group))
                rest.insert(group.getObjGen());
        }
        return static_cast<int>(rest.size());
    }

    // The groups declared, in the source's order.
    QPDFObjectHandle groups() const
    {
        auto list = QPDFObjectHandle::newArray();
        for (const QPDFObjGen& og : m_order)
            list.appendItem(m_named.at(og));
        return list;
    }
    // The declared groups that `list` (an array of the source) does not name.
    QPDFObjectHandle groupsNotIn(QPDFObjectHandle list) const
    {
        std::set<QPDFObjGen> named;
        if (list.isArray())
            for (QPDFObjectHandle& item : list.getArrayAsVector())
                if (item.isIndirect())
                    named.insert(item.getObjGen());
        auto rest = QPDFObjectHandle::newArray();
        for (const QPDFObjGen& og : m_order)
            if (!named.count(og))
                rest.appendItem(m_named.at(og));
        return rest;
    }

    // `value` of the source's configuration for the output: arrays copied
    // item by item, dictionaries key by key, other direct values as they
    // are, a declared group as the output names it. Whatever names anything
    // else (a group the source does not declare) is left out:
    // uninitialized. An array of its own is copied once into an array of
    // the output's own, however often the configuration names it (an
    // /Order that names a list twice, through any chain of such lists, is
    // written as small as it is read). A list that names itself, directly
    // or through others, is written without that item: the order stays the
    // tree a reader expects and never loops (see the header).
    QPDFObjectHandle carried(QPDFObjectHandle value) { return m_walk.copy(std::move(value)); }

private:
    // What the configuration's copy holds for an object of the source.
    SourceWalk::Answer carriedObject(QPDFObjectHandle object)
    {
        if (auto found = m_named.find(object.getObjGen()); found != m_named.end())
            return {found->second};
        if (object.isArray())
            return {m_refs.document().makeIndirectObject(QPDFObjectHandle::newArray()), true};
        if (object.isDictionary() || object.isStream() || object.isNull())
            return {};
        // A number or a name held in an object of its own stays there, as
        // libqpdf's copy keeps it: written inline, a value a reader cannot
        // read (a number of a hundred thousand digits) would cost it the
        // whole catalog.
        return {m_refs.source(object, m_refs.document())};
    }

    SourceReferences& m_refs;
    GroupValues& m_values;
    SourceWalk m_walk;
    std::map<QPDFObjGen, QPDFObjectHandle> m_named;  // source group -> the output's object for it
    std::vector<QPDFObjGen> m_order;                 // in the order the source declares them
};

// The items of `from` (an array, or uninitialized) appended to `to`.
void appendItems(QPDFObjectHandle to, QPDFObjectHandle from)
{
    if (from.isArray())
        for (QPDFObjectHandle& item : from.getArrayAsVector())
            to.appendItem(item);
}

}  // namespace

std::string OutputLayers::pagePlaced(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source)
{
    if (!m_sourcesSeen.insert(source->serial).second)
        return {};
    QPDFObjectHandle properties = source->qpdf->getRoot().getKey("/OCProperties");
    if (properties.isNull())
        return {};  // no declaration: a reader shows every group, so does the output
    // The document's layers take the source's, until the page is left out.
    ctx.currentPage("fitPdiPage").undoOnDrop.push_back(
        [this, serial = source->serial, sources = m_sources.size(), values = m_groupValues.checkpoint()] {
            m_sourcesSeen.erase(serial);
            m_sources.resize(sources);
            m_groupValues.rollBack(values);
        });
    QPDFObjectHandle declared = properties.isDictionary() ? properties.getKey("/OCGs") : QPDFObjectHandle();
    if (!declared.isArray())
        return unreadableLayers;
    SourceReferences refs(ctx, source);
    SourceGroups groups(refs, m_groupValues);
    const int listed = declared.getArrayNItems();
    for (int i = 0, n = std::min(listed, MaxGroups); i < n; ++i)
        groups.declare(declared.getArrayItem(i));
    // The groups listed beyond the bound stay undeclared: their parts show.
    const int beyond = groups.notDeclared(declared, MaxGroups, listed);
    const std::string lost = beyond == 0 ? std::string()
                                         : std::to_string(beyond) + (beyond == 1 ? " layer" : " layers") +
                                               " beyond the " + std::to_string(MaxGroups) +
                                               " one file may declare: they show";
    if (groups.empty())
        return lost;

    QPDFObjectHandle config = properties.getKey("/D");
    if (!config.isDictionary())
        config = QPDFObjectHandle::newDictionary();
    SourceLayers layers;
    layers.groups = groups.groups();
    // The output starts every group shown but those its sources hide.
    layers.hidden = config.getKey("/BaseState").isNameAndEquals("/OFF") ? groups.groupsNotIn(config.getKey("/ON"))
                                                                        : groups.carried(config.getKey("/OFF"));
    QPDFObjectHandle order = config.getKey("/Order");
    layers.order = order.isArray() ? groups.carried(order) : QPDFObjectHandle::newNull();
    layers.radioButtons = groups.carried(config.getKey("/RBGroups"));
    layers.locked = groups.carried(config.getKey("/Locked"));
    layers.usage = groups.carried(config.getKey("/AS"));
    m_sources.push_back(std::move(layers));
    // Optional content came with PDF 1.5.
    ctx.highestSourceMinor = std::max(ctx.highestSourceMinor, 5);
    return lost;
}

void OutputLayers::finish(ContextImpl& ctx)
{
    if (m_sources.empty())
        return;
    auto groups = QPDFObjectHandle::newArray();
    auto hidden = QPDFObjectHandle::newArray();
    auto radioButtons = QPDFObjectHandle::newArray();
    auto locked = QPDFObjectHandle::newArray();
    auto usage = QPDFObjectHandle::newArray();
    auto orders = QPDFObjectHandle::newArray();
    bool anyOrder = false;
    for (SourceLayers& s : m_sources) {
        appendItems(groups, s.groups);
        appendItems(hidden, s.hidden);
        appendItems(radioButtons, s.radioButtons);
        appendItems(locked, s.locked);
        appendItems(usage, s.usage);
        anyOrder = anyOrder || s.order.isArray();
        // A source without an order lists its groups, so that they show
        // beside the other sources' in a reader's list of layers.
        orders.appendItem(s.order.isArray() ? s.order : s.groups.shallowCopy());
    }
    auto config = QPDFObjectHandle::newDictionary();
    if (anyOrder)
        config.replaceKey("/Order", m_sources.size() == 1 ? m_sources.front().order : orders);
    for (auto [key, list] : {std::pair{"/OFF", hidden}, std::pair{"/RBGroups", radioButtons},
                             std::pair{"/Locked", locked}, std::pair{"/AS", usage}})
        if (list.getArrayNItems() > 0)
            config.replaceKey(key, list);
    auto properties = QPDFObjectHandle::newDictionary();
    properties.replaceKey("/OCGs", groups);
    properties.replaceKey("/D", config);
    ctx.output().getRoot().replaceKey("/OCProperties", properties);
}

void importOptionalContent(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source)
{
    if (!ctx.layers)
        ctx.layers = std::make_unique<OutputLayers>();
    std::string lost;
    try {
        lost = ctx.layers->pagePlaced(ctx, source);
    } catch (const std::exception&) {
        // A declaration that cannot be read is left out and the line says
        // so; the page still comes.
        lost = unreadableLayers;
    }
    dropSourceWarnings(*source);
    if (!lost.empty())
        ctx.lastPageWarning += (ctx.lastPageWarning.empty() ? "" : "; ") + lost;
}

void finishOptionalContent(ContextImpl& ctx)
{
    if (ctx.layers)
        ctx.layers->finish(ctx);
}

}  // namespace pdfengine
