#include "pdfengine/pagecopy/formfields.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include "pdfengine/output/document.h"
#include "pdfengine/output/pdfsyntax.h"
#include "pdfengine/output/plainwriter.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

namespace {

constexpr int MaxTreeDepth = 100;          // levels of /Kids below /Fields, as libqpdf's form helper reads them

std::atomic<std::size_t> formWalks{0};

// The name and number that `name` is made of as "name_n" (n as
// std::to_string writes it, from 1 on), if it reads so.
std::optional<std::pair<std::string, int>> readsNumbered(const std::string& name)
{
    const std::size_t mark = name.rfind('_');
    if (mark == std::string::npos || mark + 1 == name.size() || name.size() - mark - 1 > 9 || name[mark + 1] == '0' ||
        name.find_first_not_of("0123456789", mark + 1) != std::string::npos)
        return std::nullopt;
    return std::pair{name.substr(0, mark), std::stoi(name.substr(mark + 1))};
}

// The widgets of the source's form that no /Parent names, each with the field
// whose /Kids list it: walked as libqpdf's form helper walks /Fields (depth
// first, each object once, /Kids followed to its depth bound), which takes a
// kid without /Kids and without /Parent for a widget of the field above it,
// whatever else it carries (a /T of its own).
std::map<QPDFObjGen, QPDFObjectHandle> adoptedWidgets(QPDFObjectHandle root)
{
    ++formWalks;
    std::map<QPDFObjGen, QPDFObjectHandle> adopted;
    QPDFObjectHandle fields = root.getKey("/AcroForm").getKey("/Fields");
    if (!fields.isArray())
        return adopted;
    struct Visit {
        QPDFObjectHandle node, field;  // `field`: the node whose /Kids list it
        int depth;
    };
    std::vector<Visit> pending;
    const auto push = [&pending](QPDFObjectHandle list, QPDFObjectHandle field, int depth) {
        const std::vector<QPDFObjectHandle> items = list.getArrayAsVector();
        for (auto item = items.rbegin(); item != items.rend(); ++item)
            pending.push_back({*item, field, depth});
    };
    push(fields, QPDFObjectHandle(), 0);
    std::set<QPDFObjGen> seen;
    while (!pending.empty()) {
        const Visit visit = pending.back();
        pending.pop_back();
        QPDFObjectHandle node = visit.node;
        if (visit.depth > MaxTreeDepth || !node.isIndirect() || !node.isDictionary() ||
            !seen.insert(node.getObjGen()).second)
            continue;
        if (QPDFObjectHandle kids = node.getKey("/Kids"); kids.isArray())
            push(kids, node, visit.depth + 1);
        else if (visit.depth > 0 && node.getKey("/Parent").isNull())
            adopted.emplace(node.getObjGen(), visit.field);
    }
    return adopted;
}

// Whether the dictionary a /Parent names can be no field: a page, the page
// tree, the catalog (anything of a /Type other than an annotation's) or the
// form dictionary. The field chain above a widget ends below it.
bool isNoField(QPDFObjectHandle node, QPDFObjectHandle form)
{
    QPDFObjectHandle type = node.getKey("/Type");
    if (type.isName() && type.getName() != "/Annot")
        return true;
    return form.isIndirect() && node.getObjGen() == form.getObjGen();
}

// Takes `array` back to its first `length` items (what a page left out
// appended goes).
void truncateArray(QPDFObjectHandle array, int length)
{
    while (array.getArrayNItems() > length)
        array.eraseItem(array.getArrayNItems() - 1);
}

}  // namespace

std::string scaledDefaultAppearance(const std::string& da, double scale)
{
    auto input = std::make_shared<BufferInputSource>("default appearance", da);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    tokenizer.includeIgnorable();
    std::vector<QPDFTokenizer::Token> tokens;
    std::optional<std::size_t> size;  // the token of the last Tf's size
    std::optional<std::size_t> lastNumber;
    for (;;) {
        QPDFTokenizer::Token token = tokenizer.readToken(input, "default appearance", true);
        const QPDFTokenizer::token_type_e type = token.getType();
        if (type == QPDFTokenizer::tt_eof)
            break;
        if (type == QPDFTokenizer::tt_bad)
            return da;
        if (type == QPDFTokenizer::tt_word && token.getValue() == "Tf")
            size = lastNumber;
        if (type == QPDFTokenizer::tt_integer || type == QPDFTokenizer::tt_real)
            lastNumber = tokens.size();
        else if (type != QPDFTokenizer::tt_space && type != QPDFTokenizer::tt_comment)
            lastNumber.reset();
        tokens.push_back(std::move(token));
    }
    if (!size)
        return da;
    const double value = QPDFObjectHandle::parse(tokens[*size].getValue()).getNumericValue();
    if (value == 0 || !std::isfinite(value * scale))
        return da;
    std::string scaled;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        scaled += i == *size ? pdfNumber(value * scale) : tokens[i].getRawValue();
    return scaled;
}

QPDFObjectHandle SourceFormIndex::adoptingField(QPDFObjectHandle root, QPDFObjGen widget)
{
    if (!m_adopted)
        m_adopted = adoptedWidgets(std::move(root));
    auto found = m_adopted->find(widget);
    return found == m_adopted->end() ? QPDFObjectHandle() : found->second;
}

std::size_t SourceFormIndex::walks() { return formWalks; }

// The two kinds of owners begin with bytes of their own.
ResourceNaming::Owner ResourceNaming::holding(const std::string& key) { return "=" + key; }

ResourceNaming::Owner ResourceNaming::sourceObject(unsigned serial, QPDFObjGen object)
{
    return "source " + std::to_string(serial) + " object " + std::to_string(object.getObj()) + " " +
           std::to_string(object.getGen());
}

std::string ResourceNaming::give(const std::string& name, const Owner& owner)
{
    if (auto found = m_given.find({name, owner}); found != m_given.end())
        return found->second;
    const auto remember = [&](const std::string& given) {
        m_given.emplace(std::pair{name, owner}, given);
        return given;
    };
    Group& group = m_groups[name];  // stays where it is while the table grows
    const Owner* taken = group.itself ? &*group.itself : numberedOwner(name);
    if (!taken) {
        group.itself = owner;
        if (readsNumbered(name))
            ++m_numberedLookingNames;
        return remember(name);
    }
    std::string checked = name;
    while (*taken != owner) {
        const int number = ++group.lastNumber;
        checked = name + "_" + std::to_string(number);
        const std::size_t at = static_cast<std::size_t>(number) - 1;
        taken = at < group.numbered.size() && group.numbered[at] ? &*group.numbered[at] : nullptr;
        if (!taken && m_numberedLookingNames) {
            auto found = m_groups.find(checked);
            if (found != m_groups.end() && found->second.itself)
                taken = &*found->second.itself;
        }
        if (!taken) {
            if (group.numbered.size() <= at)
                group.numbered.resize(at + 1);
            group.numbered[at] = owner;
            return remember(checked);
        }
    }
    return remember(checked);  // the very resource holds that name already
}

const ResourceNaming::Owner* ResourceNaming::numberedOwner(const std::string& name) const
{
    const std::optional<std::pair<std::string, int>> numbered = readsNumbered(name);
    if (!numbered)
        return nullptr;
    auto found = m_groups.find(numbered->first);
    if (found == m_groups.end())
        return nullptr;
    const std::size_t at = static_cast<std::size_t>(numbered->second) - 1;
    const auto& given = found->second.numbered;
    return at < given.size() && given[at] ? &*given[at] : nullptr;
}

void OutputForm::addWidget(SourceReferences& refs, unsigned serial, SourceFields& fields, SourceFormIndex& index,
                           QPDFObjectHandle widget, QPDFObjectHandle copy)
{
    addSource(refs, serial, fields, index);
    const int copyIndex = fields.widgetPlacements[widget.getObjGen()]++;
    onDrop(refs, [&fields, og = widget.getObjGen()] {
        if (auto placed = fields.widgetPlacements.find(og); placed != fields.widgetPlacements.end() && --placed->second == 0)
            fields.widgetPlacements.erase(placed);
    });
    PlainDocumentWriter* writer = refs.writer();
    // A widget that no /Parent names belongs to the field whose /Kids list
    // it; its copy names no parent either, as the source's, so that readers
    // take it for a widget of that field as they do in the source.
    QPDFObjectHandle first = widget.getKey("/Parent");
    bool adopted = false;
    if (first.isNull()) {
        if (QPDFObjectHandle field = index.adoptingField(refs.sourceRoot(), widget.getObjGen()); field.isInitialized()) {
            first = field;
            adopted = true;
        }
    }
    const QPDFObjectHandle form = refs.sourceRoot().getKey("/AcroForm");
    std::vector<QPDFObjectHandle> chain;
    // Every ancestor, however many: each is read once (a loop ends where it
    // comes back).
    std::set<QPDFObjGen> seen{widget.getObjGen()};
    for (QPDFObjectHandle node = first; node.isIndirect() && node.isDictionary() && !isNoField(node, form);
         node = node.getKey("/Parent")) {
        if (!seen.insert(node.getObjGen()).second)
            break;
        chain.push_back(node);
    }
    if (chain.empty()) {
        // The widget is its own field (or a widget the source left out of
        // its form: it becomes a field of its own too, as libqpdf reads it).
        copy.removeKey("/Parent");
        addTopLevel(refs, fields, widget, copy, writer ? writer->numberNow(copy) : 0, copyIndex);
        return;
    }
    if (!m_nodes.count(serial))
        onDrop(refs, [this, serial] { m_nodes.erase(serial); });
    SourceNodes& nodes = m_nodes[serial];
    Node& parent = nodeCopy(refs, fields, nodes, chain, copyIndex);
    if (writer) {
        if (!adopted)
            copy.replaceKey("/Parent", numberedReference(*writer, refs.page(), parent.number));
        QPDFObjectHandle kids = parent.copy.getKey("/Kids");
        onDrop(refs, [kids, count = kids.getArrayNItems()] { truncateArray(kids, count); });
        kids.appendItem(numberedReference(*writer, *nodes.objects, writer->numberNow(copy)));
    } else {
        if (!adopted)
            copy.replaceKey("/Parent", parent.copy);
        parent.copy.getKey("/Kids").appendItem(copy);
    }
}

OutputForm::Node& OutputForm::nodeCopy(SourceReferences& refs, SourceFields& fields, SourceNodes& nodes,
                                       const std::vector<QPDFObjectHandle>& chain, int copyIndex)
{
    // The ancestors not copied yet are chain[0, known): copied from the top
    // down, each joining its parent's copy (or the top-level fields), in a
    // loop however long the chain is.
    auto keyOf = [copyIndex](const QPDFObjectHandle& node) { return std::pair{copyIndex, node.getObjGen()}; };
    std::size_t known = 0;
    while (known < chain.size() && !nodes.nodes.count(keyOf(chain[known])))
        ++known;
    PlainDocumentWriter* writer = refs.writer();
    if (writer && !nodes.objects) {
        onDrop(refs, [&nodes] { nodes.objects.reset(); });
        nodes.objects = std::make_shared<QPDF>();
        nodes.objects->setSuppressWarnings(true);
    }
    QPDF& into = writer ? *nodes.objects : refs.document();
    for (std::size_t at = known; at-- > 0;) {
        QPDFObjectHandle node = chain[at];
        Node made;
        made.copy = into.makeIndirectObject(QPDFObjectHandle::newDictionary());
        for (auto& [key, value] : node.getDictAsMap()) {
            // A field's own /DR is left out, as readers use the form's.
            if (key == "/Kids" || key == "/Parent" || key == "/DR")
                continue;
            if (key == "/DA" && value.isString())
                made.copy.replaceKey(key,
                                     QPDFObjectHandle::newString(defaultAppearance(fields, value.getStringValue())));
            else
                made.copy.replaceKey(key, refs.value(value, into));
        }
        made.copy.replaceKey("/Kids", QPDFObjectHandle::newArray());
        if (writer)
            made.number = writer->reserveNumber();  // written once no kid can come any more
        Node& copy = nodes.nodes.emplace(keyOf(node), made).first->second;
        // Its number was given out for the page: never written when the
        // page is left out.
        onDrop(refs, [&nodes, key = keyOf(node)] { nodes.nodes.erase(key); });
        if (at + 1 < chain.size()) {
            Node& parent = nodes.nodes.at(keyOf(chain[at + 1]));
            copy.copy.replaceKey("/Parent", parent.copy);
            parent.copy.getKey("/Kids").appendItem(copy.copy);
        } else {
            addTopLevel(refs, fields, node, copy.copy, copy.number, copyIndex);
        }
    }
    return nodes.nodes.at(keyOf(chain[0]));
}

void OutputForm::addTopLevel(SourceReferences& refs, SourceFields& fields, QPDFObjectHandle source,
                             QPDFObjectHandle field, int number, int copyIndex)
{
    copyResources(refs, fields);
    // The name as the source holds it: the copy may name it through a
    // placeholder (an indirect /T).
    if (QPDFObjectHandle title = source.getKey("/T"); title.isString()) {
        const std::string name = title.getUTF8Value();
        auto [named, first] = fields.topNames.try_emplace({copyIndex, name});
        if (first) {
            // Names taken stay taken: the next source with this name tries
            // on from the suffix where the last one stopped.
            int& suffix = m_nextSuffix[name];
            onDrop(refs, [this, &fields, copyIndex, name, suffixBefore = suffix] {
                auto given = fields.topNames.find({copyIndex, name});
                m_topNames.erase(given->second);
                fields.topNames.erase(given);
                m_nextSuffix[name] = suffixBefore;
            });
            std::string candidate = suffix == 0 ? name : name + "+" + std::to_string(suffix);
            while (m_topNames.count(candidate))
                candidate = name + "+" + std::to_string(++suffix);
            m_topNames.insert(candidate);
            named->second = candidate;
        }
        if (named->second != name)
            field.replaceKey("/T", QPDFObjectHandle::newUnicodeString(named->second));
    }
    if (fields.defaultAppearance && !field.hasKey("/DA"))
        field.replaceKey("/DA", QPDFObjectHandle::newString(*fields.defaultAppearance));
    if (fields.quadding && !field.hasKey("/Q"))
        field.replaceKey("/Q", QPDFObjectHandle::newInteger(*fields.quadding));
    if (refs.writer()) {
        onDrop(refs, [this] { m_topNumbers.pop_back(); });
        m_topNumbers.push_back(number);
    } else
        m_topFields.push_back(field);
}

void OutputForm::sourceClosed(ContextImpl& ctx, unsigned serial)
{
    auto found = m_nodes.find(serial);
    if (found == m_nodes.end())
        return;
    writeNodes(ctx, found->second);
    m_nodes.erase(found);
}

void OutputForm::writeNodes(ContextImpl& ctx, SourceNodes& nodes)
{
    PlainDocumentWriter* writer = ctx.doc->writer.get();
    if (!writer || !nodes.objects)
        return;  // the output document holds them
    for (auto& [source, node] : nodes.nodes)
        writer->writeReserved(node.number, node.copy);
    m_written.add(nodes.objects);
}

void OutputForm::pageWritten(ContextImpl& ctx)
{
    m_written.pageWritten(ctx.doc->writer.get());
    m_pageChanges.clear();
    m_pageOwners.clear();
}

void OutputForm::pageDropped()
{
    for (auto undo = m_pageChanges.rbegin(); undo != m_pageChanges.rend(); ++undo)
        (*undo)();
    m_pageChanges.clear();
    m_pageOwners.clear();
}

void OutputForm::keepUntilPageEnds(std::shared_ptr<void> owner) { m_pageOwners.push_back(std::move(owner)); }

void OutputForm::onDrop(SourceReferences& refs, std::function<void()> undo)
{
    if (refs.writer())  // a document written at close is never left in part
        m_pageChanges.push_back(std::move(undo));
}

void OutputForm::addSource(SourceReferences& refs, unsigned serial, SourceFields& fields, SourceFormIndex& index)
{
    if (fields.defaultsTaken)
        return;
    fields.defaultsTaken = true;
    // Taken again by the source's next page placed, which names its
    // resources as this one did (ResourceNaming gives an owner its name
    // again).
    onDrop(refs, [this, &fields, needAppearances = m_needAppearances, sigFlags = m_sigFlags,
                  defaultsSet = m_defaultsSet, appearance = m_defaultAppearance, quadding = m_quadding] {
        fields.defaultsTaken = false;
        fields.resourceNames.clear();
        fields.resourcesToCopy.clear();
        fields.resourceLists.clear();
        fields.defaultAppearance.reset();
        fields.quadding.reset();
        m_needAppearances = needAppearances;
        m_sigFlags = sigFlags;
        m_defaultsSet = defaultsSet;
        m_defaultAppearance = appearance;
        m_quadding = quadding;
    });
    QPDFObjectHandle form = refs.sourceRoot().getKey("/AcroForm");
    if (!form.isDictionary())
        return;
    if (QPDFObjectHandle need = form.getKey("/NeedAppearances"); need.isBool() && need.getBoolValue())
        m_needAppearances = true;
    if (QPDFObjectHandle flags = form.getKey("/SigFlags"); flags.isInteger())
        m_sigFlags |= flags.getIntValue();

    // Named now, as /DA strings copied from here on name the resources as
    // the output's /DR will; copied once a field of the source comes. A
    // resource that one of another source holds already (a copy of the
    // same form) is not copied again: the /DA strings name that one.
    if (QPDFObjectHandle resources = form.getKey("/DR"); resources.isDictionary()) {
        for (auto& [category, entries] : resources.getDictAsMap()) {
            if (entries.isArray())
                fields.resourceLists.emplace_back(category, entries);
            if (!entries.isDictionary())
                continue;
            ResourceNaming& naming = m_resourceNames[category];
            for (auto& [name, value] : entries.getDictAsMap()) {
                const std::optional<std::string> holds = index.resources().of(value);
                std::string outName = naming.give(
                    name, holds ? ResourceNaming::holding(*holds)
                                : ResourceNaming::sourceObject(serial, value.isIndirect() ? value.getObjGen()
                                                                                          : QPDFObjGen()));
                if (outName != name && category == "/Font")
                    fields.resourceNames[name] = outName;
                fields.resourcesToCopy.push_back({category, std::move(outName), value});
            }
        }
    }

    std::optional<std::string> appearance;
    if (QPDFObjectHandle da = form.getKey("/DA"); da.isString())
        appearance = defaultAppearance(fields, da.getStringValue());
    std::optional<long long> quadding;
    if (QPDFObjectHandle q = form.getKey("/Q"); q.isInteger())
        quadding = q.getIntValue();
    if (!m_defaultsSet) {
        m_defaultsSet = true;
        m_defaultAppearance = appearance;
        m_quadding = quadding;
        return;
    }
    if (appearance && appearance != m_defaultAppearance)
        fields.defaultAppearance = appearance;
    if (quadding.value_or(0) != m_quadding.value_or(0))
        fields.quadding = quadding.value_or(0);
}

void OutputForm::copyResources(SourceReferences& refs, SourceFields& fields)
{
    if (fields.resourcesToCopy.empty() && fields.resourceLists.empty())
        return;
    // Taken once: a copy that fails leaves the rest out, as one source's
    // resources that cannot be read.
    const std::vector<SourceFields::Resource> resources = std::move(fields.resourcesToCopy);
    fields.resourcesToCopy.clear();
    std::vector<std::pair<std::string, QPDFObjectHandle>> lists = std::move(fields.resourceLists);
    fields.resourceLists.clear();
    QPDFObjectHandle output = formResources(refs);
    // Left out, the page gives them back to be copied by the source's next
    // field, and /DR loses what they added (`added`: a category made for
    // them, a name, or a list's length before).
    struct Added {
        std::string category, name;
        std::optional<int> listLength;  // a list merged into
    };
    auto added = std::make_shared<std::vector<Added>>();
    onDrop(refs, [&fields, output, resources, lists, added]() mutable {
        fields.resourcesToCopy = resources;
        fields.resourceLists = lists;
        for (auto change = added->rbegin(); change != added->rend(); ++change) {
            QPDFObjectHandle entries = output.getKey(change->category);
            if (change->listLength && entries.isArray())
                truncateArray(entries, *change->listLength);
            else if (change->name.empty())
                output.removeKey(change->category);
            else if (entries.isDictionary())
                entries.removeKey(change->name);
        }
    });
    for (auto& [category, items] : lists) {
        QPDFObjectHandle merged = output.getKey(category);
        if (merged.isNull()) {
            // A list of the output's own, as later sources add to it.
            added->push_back({category, {}, std::nullopt});
            merged = QPDFObjectHandle::newArray();
            for (QPDFObjectHandle& item : items.getArrayAsVector())
                merged.appendItem(refs.value(item, refs.document()));
            output.replaceKey(category, merged);
            continue;
        }
        if (!merged.isArray())
            continue;
        std::set<std::string> names;
        for (QPDFObjectHandle& item : merged.getArrayAsVector())
            if (item.isName())
                names.insert(item.getName());
        added->push_back({category, {}, merged.getArrayNItems()});
        for (QPDFObjectHandle& item : items.getArrayAsVector())
            if (item.isName() && names.insert(item.getName()).second)
                merged.appendItem(QPDFObjectHandle::newName(item.getName()));
    }
    // One reference for each object, however many names it has.
    std::map<QPDFObjGen, QPDFObjectHandle> copies;
    for (const SourceFields::Resource& resource : resources) {
        QPDFObjectHandle target = output.getKey(resource.category);
        if (!target.isDictionary()) {
            added->push_back({resource.category, {}, std::nullopt});
            output.replaceKey(resource.category, QPDFObjectHandle::newDictionary());
            target = output.getKey(resource.category);
        } else if (target.hasKey(resource.name)) {
            continue;  // its owner's: this very resource, or one that holds the same
        }
        added->push_back({resource.category, resource.name, std::nullopt});
        QPDFObjectHandle copy;
        if (resource.value.isIndirect()) {
            QPDFObjectHandle& named = copies[resource.value.getObjGen()];
            if (!named.isInitialized())
                named = refs.value(resource.value, refs.document());
            copy = named;
        } else {
            copy = refs.value(resource.value, refs.document());
        }
        target.replaceKey(resource.name, copy);
    }
}

QPDFObjectHandle OutputForm::formResources(SourceReferences& refs)
{
    if (!m_resources.isInitialized()) {
        // Made for a page left out, it is held back for nothing: made again.
        onDrop(refs, [this] { m_resources = QPDFObjectHandle(); });
        m_resources = refs.document().makeIndirectObject(QPDFObjectHandle::newDictionary());
        // Sources give it names until the document ends; pages written
        // before then name it by its number.
        if (PlainDocumentWriter* writer = refs.writer())
            writer->holdBack(m_resources);
    }
    return m_resources;
}

QPDFObjectHandle OutputForm::ownResources(SourceReferences& refs, SourceFields& fields, QPDFObjectHandle resources,
                                          bool widget)
{
    if (widget && resources.isIndirect()) {
        // Its form's /DR: the output's holds each of its names as the
        // widget's /DA now reads them, naming what they name in the source.
        // A widget comes only with its field, and the source's first field
        // brings what the source's /DR gives the output's.
        QPDFObjectHandle form = refs.sourceRoot().getKey("/AcroForm");
        QPDFObjectHandle sourceResources = form.isDictionary() ? form.getKey("/DR") : QPDFObjectHandle();
        if (sourceResources.isIndirect() && sourceResources.getObjGen() == resources.getObjGen())
            return refs.local(formResources(refs), refs.page());
    }
    QPDFObjectHandle fonts = resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle();
    if (fields.resourceNames.empty() || !fonts.isDictionary())
        return refs.value(resources, refs.page());
    if (!resources.isIndirect())
        return renamedCopy(refs, fields, resources, refs.page());
    // Named by many annotations: renamed once.
    auto [found, made] = fields.renamedResources.try_emplace(resources.getObjGen());
    if (made)
        found->second = refs.document().makeIndirectObject(renamedCopy(refs, fields, resources, refs.document()));
    return refs.local(found->second, refs.page());
}

QPDFObjectHandle OutputForm::renamedCopy(SourceReferences& refs, SourceFields& fields, QPDFObjectHandle resources,
                                         QPDF& into) const
{
    auto copy = QPDFObjectHandle::newDictionary();
    for (auto& [category, entries] : resources.getDictAsMap())
        copy.replaceKey(category, category == "/Font" ? renamedFonts(refs, fields, entries, into)
                                                      : refs.value(entries, into));
    return copy;
}

QPDFObjectHandle OutputForm::renamedFonts(SourceReferences& refs, SourceFields& fields, QPDFObjectHandle fonts,
                                          QPDF& into) const
{
    auto rename = [&](QPDF& in) {
        auto renamed = QPDFObjectHandle::newDictionary();
        for (auto& [name, font] : fonts.getDictAsMap()) {
            auto found = fields.resourceNames.find(name);
            renamed.replaceKey(found == fields.resourceNames.end() ? name : found->second, refs.value(font, in));
        }
        return renamed;
    };
    if (!fonts.isIndirect())
        return rename(into);
    auto [found, made] = fields.renamedFonts.try_emplace(fonts.getObjGen());
    if (made)
        found->second = refs.document().makeIndirectObject(rename(refs.document()));
    return refs.local(found->second, into);
}

std::string OutputForm::defaultAppearance(const SourceFields& fields, const std::string& da) const
{
    if (fields.resourceNames.empty())
        return da;
    auto input = std::make_shared<BufferInputSource>("default appearance", da);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    tokenizer.includeIgnorable();
    std::string renamed;
    for (;;) {
        QPDFTokenizer::Token token = tokenizer.readToken(input, "default appearance", true);
        if (token.getType() == QPDFTokenizer::tt_eof)
            break;
        if (token.getType() == QPDFTokenizer::tt_name) {
            if (auto found = fields.resourceNames.find(token.getValue()); found != fields.resourceNames.end()) {
                appendPdfName(renamed, found->second);
                continue;
            }
        }
        renamed += token.getRawValue();
    }
    return renamed;
}

void OutputForm::finish(ContextImpl& ctx)
{
    for (auto& [serial, nodes] : m_nodes)
        writeNodes(ctx, nodes);
    m_nodes.clear();
    if (m_topNumbers.empty() && m_topFields.empty())
        return;
    QPDF& document = *ctx.out;
    auto fields = QPDFObjectHandle::newArray(m_topFields);
    if (PlainDocumentWriter* writer = ctx.doc->writer.get())
        for (int number : m_topNumbers)
            fields.appendItem(numberedReference(*writer, document, number));
    QPDFObjectHandle form = document.makeIndirectObject(QPDFObjectHandle::newDictionary());
    form.replaceKey("/Fields", fields);
    if (m_resources.isInitialized() && !m_resources.getKeys().empty())
        form.replaceKey("/DR", m_resources);
    if (m_defaultAppearance)
        form.replaceKey("/DA", QPDFObjectHandle::newString(*m_defaultAppearance));
    if (m_quadding)
        form.replaceKey("/Q", QPDFObjectHandle::newInteger(*m_quadding));
    if (m_needAppearances)
        form.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
    if (m_sigFlags)
        form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(m_sigFlags));
    document.getRoot().replaceKey("/AcroForm", form);
}

}  // namespace pdfengine
