#include "pdfengine/pagecopy/sourceimport.h"

#include <stdexcept>

#include "pdfengine/output/document.h"
#include "pdfengine/pagecopy/sourcepdf.h"
#include "pdfengine/output/plainwriter.h"

namespace pdfengine {

namespace {

QPDFObjectHandle copyInto(QPDF& out, QPDF& source, QPDFObjectHandle object, SourceObjectSet& copied)
{
    if (object.isNull())
        return object;
    if (!object.isIndirect())
        object = source.makeIndirectObject(object);
    // libqpdf's copy recurses along chains of references (a long /Next
    // chain of a hostile file overflows the stack): copied deepest first,
    // each object finds what it names copied already. Pages are left to
    // libqpdf's own rule.
    SourceWalk([&copied](QPDFObjectHandle indirect) {
        if (isPageTreeNode(indirect) || !copied.insert(indirect.getObjGen()))
            return SourceWalk::Answer{};
        return SourceWalk::Answer{{}, true};
    }).visitDepthFirst(object, [&out](QPDFObjectHandle finished) { out.copyForeignObject(finished); });
    return out.copyForeignObject(object);
}

// Takes a dictionary's keys away for as long as it lives, then gives them
// back.
class KeysSetAside {
public:
    explicit KeysSetAside(QPDFObjectHandle dictionary) : m_dictionary(std::move(dictionary)), m_keys(m_dictionary.getDictAsMap())
    {
        for (auto& [key, value] : m_keys)
            m_dictionary.removeKey(key);
    }
    ~KeysSetAside()
    {
        for (auto& [key, value] : m_keys)
            m_dictionary.replaceKey(key, value);
    }
    KeysSetAside(const KeysSetAside&) = delete;
    KeysSetAside& operator=(const KeysSetAside&) = delete;

private:
    QPDFObjectHandle m_dictionary;
    std::map<std::string, QPDFObjectHandle> m_keys;
};

// Reads through everything `object` reaches in its source, as a copy would,
// so that damage shows when the page is imported rather than when it is
// written. Page objects and page-tree nodes are not entered (the writer
// leaves them out); objects checked for an earlier page are skipped.
void checkReachable(SourcePdf& source, QPDFObjectHandle object)
{
    SourceWalk([&source](QPDFObjectHandle indirect) {
        if (!source.checkedObjects.insert(indirect.getObjGen()) || isPageTreeNode(indirect))
            return SourceWalk::Answer{};
        return SourceWalk::Answer{{}, true};
    }).visit(std::move(object));
}

}  // namespace

SourceStreamData::SourceStreamData(std::shared_ptr<SourcePdf> source, QPDFObjectHandle stream)
    : m_source(std::move(source)), m_stream(std::move(stream))
{
}

void SourceStreamData::provideStreamData(QPDFObjGen const&, Pipeline* pipeline)
{
    bool filtered = false;
    if (!m_stream.pipeStreamData(pipeline, &filtered, 0, qpdf_dl_none, true, false))
        throw Error(errc::SourceUnreadable,
                    "a stream of the source PDF '" + m_source->qpdf->getFilename() + "' cannot be read");
}

QPDFObjectHandle SourceWalk::copy(QPDFObjectHandle value)
{
    QPDFObjectHandle copied = itemCopy(std::move(value), true);
    walkOpen();
    return copied;
}

void SourceWalk::visit(QPDFObjectHandle value)
{
    itemCopy(std::move(value), false);
    walkOpen();
}

void SourceWalk::visitDepthFirst(QPDFObjectHandle value, const std::function<void(QPDFObjectHandle)>& finished)
{
    m_finished = &finished;
    itemCopy(std::move(value), false);
    walkOpen();
    m_finished = nullptr;
}

QPDFObjectHandle SourceWalk::itemCopy(QPDFObjectHandle item, bool copying)
{
    if (item.isIndirect()) {
        const Key key{item.getOwningQPDF()->getUniqueId(), item.getObjGen()};
        auto [found, first] = m_answers.try_emplace(key);
        if (!first)
            return m_open.count(key) ? QPDFObjectHandle() : found->second;
        Answer answer = m_rule(item);
        found->second = answer.holds;
        if (answer.walkInto) {
            QPDFObjectHandle into = answer.holds;
            if (!into.isInitialized() || !(into.isArray() || into.isDictionary()))
                into = QPDFObjectHandle();
            m_open.insert(key);
            open(item.isStream() ? item.getDict() : item, into, key, item);
        }
        return answer.holds;
    }
    switch (item.getTypeCode()) {
    case ::ot_array:
    case ::ot_dictionary: {
        QPDFObjectHandle into;
        if (copying)
            into = item.isArray() ? QPDFObjectHandle::newArray() : QPDFObjectHandle::newDictionary();
        open(item, into, std::nullopt, {});
        return into;
    }
    default:
        return copying ? scalarCopy(item) : QPDFObjectHandle();
    }
}

void SourceWalk::open(QPDFObjectHandle from, QPDFObjectHandle into, std::optional<Key> object,
                      QPDFObjectHandle indirect)
{
    Open& next = m_stack.emplace_back();
    next.into = std::move(into);
    next.object = object;
    next.indirect = std::move(indirect);
    if (from.isArray())
        next.items = from.getArrayAsVector();
    else if (from.isDictionary())
        next.entries = from.getDictAsMap();
    next.nextEntry = next.entries.cbegin();
}

void SourceWalk::walkOpen()
{
    while (!m_stack.empty()) {
        Open& top = m_stack.back();
        const bool copying = top.into.isInitialized();
        if (!copying && !m_finished) {
            // Read through, copying nothing: in any order, so the items are
            // taken all at once and only what they open waits (a chain of
            // references keeps one object open, not the whole chain).
            Open read = std::move(top);
            m_stack.pop_back();
            if (read.object)
                m_open.erase(*read.object);
            for (QPDFObjectHandle& item : read.items)
                itemCopy(item, false);
            for (auto& [key, item] : read.entries)
                itemCopy(item, false);
            continue;
        }
        // A copy goes one item at a time, depth first: an object's items are
        // all copied before the walk goes on beside it, so that the objects
        // still open are exactly those the item at hand lies within.
        if (top.nextItem < top.items.size()) {
            QPDFObjectHandle copied = itemCopy(top.items[top.nextItem++], copying);
            if (copying && copied.isInitialized())
                top.into.appendItem(copied);
        } else if (top.nextEntry != top.entries.cend()) {
            const auto& [key, item] = *top.nextEntry++;
            if (QPDFObjectHandle copied = itemCopy(item, copying); copying && copied.isInitialized())
                top.into.replaceKey(key, copied);
        } else {
            Open done = std::move(top);
            m_stack.pop_back();
            if (done.object) {
                m_open.erase(*done.object);
                if (m_finished)
                    (*m_finished)(done.indirect);
            }
        }
    }
}

QPDFObjectHandle scalarCopy(QPDFObjectHandle value)
{
    switch (value.getTypeCode()) {
    case ::ot_integer: return QPDFObjectHandle::newInteger(value.getIntValue());
    case ::ot_real: return QPDFObjectHandle::newReal(value.getRealValue());
    case ::ot_boolean: return QPDFObjectHandle::newBool(value.getBoolValue());
    case ::ot_name: return QPDFObjectHandle::newName(value.getName());
    case ::ot_string: return QPDFObjectHandle::newString(value.getStringValue());
    default: return QPDFObjectHandle::newNull();
    }
}

QPDFObjectHandle copiedValue(QPDFObjectHandle value, const IndirectNaming& naming)
{
    return SourceWalk([&naming](QPDFObjectHandle indirect) { return SourceWalk::Answer{naming(indirect)}; })
        .copy(std::move(value));
}

void QueuedObjects::pageWritten(PlainDocumentWriter* writer)
{
    if (writer)
        for (auto& objects : m_sets)
            writer->releaseObjects(*objects);
    m_sets.clear();
}

SourceReferences::SourceReferences(ContextImpl& ctx, std::shared_ptr<SourcePdf> source)
    : m_ctx(ctx), m_source(std::move(source)), m_page(ctx.pageObjects()), m_document(ctx.output()),
      m_writer(ctx.doc->writer.get())
{
}

QPDFObjectHandle SourceReferences::source(QPDFObjectHandle object, QPDF& into)
{
    if (!object.isIndirect())
        return value(object, into);
    // An object named again (a part that a /Contents lists many times) is
    // its placeholder at once.
    if (m_writer)
        if (auto known = m_placeholders.find(object.getObjGen()); known != m_placeholders.end())
            return local(known->second, into);
    if (isPageTreeNode(object))
        return QPDFObjectHandle::newNull();  // never a page the output does not hold
    if (!m_writer)
        return copyInto(m_document, *m_source->qpdf, object, copiedObjects());
    auto [found, made] = m_placeholders.try_emplace(object.getObjGen());
    if (made) {
        checkReachable(*m_source, object);
        found->second = m_page.makeIndirectObject(QPDFObjectHandle::newInteger(0));
        m_writer->substitute(found->second, *m_source->qpdf, object, m_source);
    }
    return local(found->second, into);
}

QPDFObjectHandle SourceReferences::sourceAsStored(QPDFObjectHandle stream)
{
    QPDFObjectHandle copy = source(stream, m_page);
    // Written at close, libqpdf's writer would otherwise inflate data
    // compressed twice (a filter array) to compress it once again; page by
    // page, ours passes filtered data through.
    if (!m_writer && copy.isStream())
        copy.setFilterOnWrite(false);
    return copy;
}

void SourceReferences::replaceEntry(QPDFObjectHandle object, const std::string& key, QPDFObjectHandle value)
{
    if (!m_writer) {
        // The output's copy, which everything of the output names.
        copyInto(m_document, *m_source->qpdf, object, copiedObjects()).replaceKey(key, value);
        return;
    }
    checkReachable(*m_source, object);
    // Only the top level is replaced: the items stay the source's.
    QPDFObjectHandle body = object.unsafeShallowCopy();
    body.replaceKey(key, value);
    m_writer->writeAs(*m_source->qpdf, object, body);
}

QPDFObjectHandle SourceReferences::value(QPDFObjectHandle value, QPDF& into)
{
    return copiedValue(std::move(value), [this, &into](QPDFObjectHandle indirect) { return source(indirect, into); });
}

QPDFObjectHandle outputReference(ContextImpl& ctx, QPDFObjectHandle object, QPDF& into)
{
    QPDF* owner = object.isIndirect() ? object.getOwningQPDF() : nullptr;
    PlainDocumentWriter* writer = ctx.doc->writer.get();
    if (!owner || owner == &into || !writer)
        return object;
    if (owner == ctx.out.get())
        return ctx.referenceIn(into, object, nullptr);
    // An object of the page or of another QPDF of the document's side:
    // written with the page, or by number with what holds it.
    return numberedReference(*writer, into, writer->numberNow(object));
}

QPDFObjectHandle numberedReference(PlainDocumentWriter& writer, QPDF& into, int number)
{
    QPDFObjectHandle placeholder = into.makeIndirectObject(QPDFObjectHandle::newInteger(0));
    writer.alias(placeholder, number);
    return placeholder;
}

QPDFObjectHandle SourceReferences::local(QPDFObjectHandle object, QPDF& into)
{
    return outputReference(m_ctx, std::move(object), into);
}

SourceObjectSet& SourceReferences::copiedObjects()
{
    if (m_source->copiedForDocument != m_ctx.documentSerial) {
        m_source->copiedObjects = SourceObjectSet();
        m_source->copiedForDocument = m_ctx.documentSerial;
    }
    return m_source->copiedObjects;
}

QPDFObjectHandle SourceReferences::sourceRoot() { return m_source->qpdf->getRoot(); }

QPDFObjectHandle SourceReferences::storedStream(QPDFObjectHandle stream)
{
    // The filters' parameters may name objects of their own (a
    // /JBIG2Globals stream): named as every other value names them.
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle filter = value(dict.getKey("/Filter"), m_page);
    QPDFObjectHandle parms = value(dict.getKey("/DecodeParms"), m_page);
    if (m_writer) {
        QPDFObjectHandle copy = m_page.makeIndirectObject(QPDFObjectHandle::newStream(&m_page));
        copy.replaceStreamData(std::make_shared<SourceStreamData>(m_source, stream), filter, parms);
        return copy;
    }
    // Written at close: libqpdf reads the data from the source file then,
    // without the whole source, but only for its own copy of the stream
    // object, which takes the dictionary along with whatever that names
    // (recursing along chains of references). The copy is made while the
    // source's stream has no keys; it then gets the copied filters, by
    // which libqpdf also tells how the data is decrypted. Every use gets a
    // copy of that copy, free to be changed.
    copiedObjects().insert(stream.getObjGen());
    QPDFObjectHandle data;
    {
        KeysSetAside aside(dict);
        data = m_document.copyForeignObject(stream);
    }
    data.getDict().replaceKey("/Filter", filter);
    data.getDict().replaceKey("/DecodeParms", parms);
    QPDFObjectHandle copy = data.copyStream();
    // Where the source's stream was copied whole before (named as a
    // value elsewhere), its copy holds more keys.
    QPDFObjectHandle copied = copy.getDict();
    for (const std::string& key : copied.getKeys())
        if (key != "/Filter" && key != "/DecodeParms")
            copied.removeKey(key);
    // Written as stored: libqpdf's writer would otherwise inflate data
    // compressed twice (a filter array) to compress it once again.
    copy.setFilterOnWrite(false);
    return copy;
}

QPDFObjectHandle SourceReferences::streamCopy(QPDFObjectHandle stream)
{
    if (!m_writer) {
        // Written at close: qpdf's copies read the data from the source file
        // then; the second copy may change without touching the first.
        return copyInto(m_document, *m_source->qpdf, stream, copiedObjects()).copyStream();
    }
    checkReachable(*m_source, stream);
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle copy = m_page.makeIndirectObject(QPDFObjectHandle::newStream(&m_page));
    // The filters' parameters may name objects of their own (a
    // /JBIG2Globals stream): named as every other value names them.
    copy.replaceStreamData(std::make_shared<SourceStreamData>(m_source, stream), value(dict.getKey("/Filter"), m_page),
                           value(dict.getKey("/DecodeParms"), m_page));
    QPDFObjectHandle copied = copy.getDict();
    for (auto& [key, item] : dict.getDictAsMap())
        if (key != "/Length" && key != "/Filter" && key != "/DecodeParms")
            copied.replaceKey(key, value(item, m_page));
    return copy;
}

}  // namespace pdfengine
