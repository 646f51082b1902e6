#include "pdfengine/sourceimport.h"

#include "pdfengine/document.h"
#include "pdfengine/pdisource.h"
#include "pdfengine/plainwriter.h"

namespace pdfengine {

namespace {

constexpr int MaxImportNesting = 256;  // chains of references read through for a page, nested direct values

QPDFObjectHandle copyInto(QPDF& out, QPDF& source, QPDFObjectHandle object)
{
    if (object.isNull())
        return object;
    if (!object.isIndirect())
        object = source.makeIndirectObject(object);
    return out.copyForeignObject(object);
}

// Reads through everything `object` reaches in its source, as a copy would,
// so that damage shows when the page is imported rather than when it is
// written. Page objects and page-tree nodes are not entered (the writer
// leaves them out); objects checked for an earlier page are skipped.
void checkReachable(SourceDocument& source, QPDFObjectHandle object, int depth)
{
    if (depth > MaxImportNesting)
        return;  // the writer's own walk needs no bound on chains of references
    if (object.isIndirect()) {
        if (!source.checkedObjects.insert(object.getObjGen()) || isPageTreeNode(object))
            return;
    }
    if (object.isStream())
        object = object.getDict();
    if (object.isArray()) {
        for (QPDFObjectHandle& item : object.getArrayAsVector())
            checkReachable(source, item, depth + 1);
    } else if (object.isDictionary()) {
        for (auto& [key, value] : object.getDictAsMap())
            checkReachable(source, value, depth + 1);
    }
}

}  // namespace

SourceStreamData::SourceStreamData(std::shared_ptr<SourceDocument> source, QPDFObjectHandle stream)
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

QPDFObjectHandle directCopy(QPDFObjectHandle value)
{
    if (value.isNull())
        return QPDFObjectHandle::newNull();
    if (value.isName())  // the usual /Filter, without a round trip through text
        return QPDFObjectHandle::newName(value.getName());
    return QPDFObjectHandle::parse(value.unparseResolved());
}

void QueuedObjects::pageWritten(PlainDocumentWriter* writer)
{
    if (writer)
        for (auto& objects : m_sets)
            writer->releaseObjects(*objects);
    m_sets.clear();
}

SourceReferences::SourceReferences(ContextImpl& ctx, std::shared_ptr<SourceDocument> source)
    : m_ctx(ctx), m_source(std::move(source)), m_page(ctx.pageObjects()), m_document(ctx.output()),
      m_writer(ctx.doc->writer.get())
{
}

QPDFObjectHandle SourceReferences::source(QPDFObjectHandle object, QPDF& into)
{
    if (!object.isIndirect())
        return value(object, into);
    if (isPageTreeNode(object))
        return QPDFObjectHandle::newNull();  // never a page the output does not hold
    if (!m_writer)
        return copyInto(m_document, *m_source->qpdf, object);
    auto [found, made] = m_placeholders.try_emplace(object.getObjGen());
    if (made) {
        checkReachable(*m_source, object, 0);
        found->second = m_page.makeIndirectObject(QPDFObjectHandle::newInteger(0));
        m_writer->substitute(found->second, *m_source->qpdf, object, m_source);
    }
    return local(found->second, into);
}

QPDFObjectHandle SourceReferences::value(QPDFObjectHandle value, QPDF& into)
{
    return copiedValue(std::move(value), [this, &into](QPDFObjectHandle indirect) { return source(indirect, into); });
}

namespace {

QPDFObjectHandle copiedValueAt(QPDFObjectHandle value, const IndirectNaming& naming, int depth)
{
    if (value.isIndirect())
        return naming(value);
    if (depth > MaxImportNesting)
        return QPDFObjectHandle::newNull();
    switch (value.getTypeCode()) {
    case ::ot_array: {
        auto copy = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle& item : value.getArrayAsVector())
            copy.appendItem(copiedValueAt(item, naming, depth + 1));
        return copy;
    }
    case ::ot_dictionary: {
        auto copy = QPDFObjectHandle::newDictionary();
        for (auto& [key, item] : value.getDictAsMap())
            copy.replaceKey(key, copiedValueAt(item, naming, depth + 1));
        return copy;
    }
    case ::ot_integer: return QPDFObjectHandle::newInteger(value.getIntValue());
    case ::ot_real: return QPDFObjectHandle::newReal(value.getRealValue());
    case ::ot_boolean: return QPDFObjectHandle::newBool(value.getBoolValue());
    case ::ot_name: return QPDFObjectHandle::newName(value.getName());
    case ::ot_string: return QPDFObjectHandle::newString(value.getStringValue());
    default: return QPDFObjectHandle::newNull();
    }
}

}  // namespace

QPDFObjectHandle copiedValue(QPDFObjectHandle value, const IndirectNaming& naming)
{
    return copiedValueAt(std::move(value), naming, 0);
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

QPDFObjectHandle SourceReferences::sourceRoot() { return m_source->qpdf->getRoot(); }

QPDFObjectHandle SourceReferences::streamCopy(QPDFObjectHandle stream)
{
    if (!m_writer) {
        // Written at close: qpdf's copies read the data from the source file
        // then; the second copy may change without touching the first.
        return copyInto(m_document, *m_source->qpdf, stream).copyStream();
    }
    checkReachable(*m_source, stream, 0);
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle copy = m_page.makeIndirectObject(QPDFObjectHandle::newStream(&m_page));
    copy.replaceStreamData(std::make_shared<SourceStreamData>(m_source, stream), directCopy(dict.getKey("/Filter")),
                           directCopy(dict.getKey("/DecodeParms")));
    QPDFObjectHandle copied = copy.getDict();
    for (auto& [key, item] : dict.getDictAsMap())
        if (key != "/Length" && key != "/Filter" && key != "/DecodeParms")
            copied.replaceKey(key, value(item, m_page));
    return copy;
}

}  // namespace pdfengine
