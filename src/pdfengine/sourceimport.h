#pragma once
// How objects made for an imported page name objects of its source PDF and
// of the output document. Private to the engine.
//
// A document written page by page (plainwriter.h) keeps each page's objects
// in a QPDF of their own, and writes objects of a source straight from the
// source: an object of another QPDF is named through a placeholder that the
// writer resolves (a substitute, or an alias of an object numbered already).
// A document written at close holds copies of everything in the output
// document itself.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/contextimpl.h"

namespace pdfengine {

struct SourceDocument;

// The data of a source stream as it is stored (decrypted, still filtered),
// read when the output is written. Holding the source keeps it readable
// after closePdi; the output writes and frees the stream with its page.
class SourceStreamData : public QPDFObjectHandle::StreamDataProvider {
public:
    SourceStreamData(std::shared_ptr<SourceDocument> source, QPDFObjectHandle stream);
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override;

private:
    std::shared_ptr<SourceDocument> m_source;
    QPDFObjectHandle m_stream;
};

// A direct object of a source as a direct object of the output (references
// resolved); null for null.
QPDFObjectHandle directCopy(QPDFObjectHandle value);

// How the copy of a value names an indirect object it meets: a source's
// object through a placeholder, an object of the output's side by its number.
// The indirect object is shared, never copied, so an object that several
// values reach is written once.
using IndirectNaming = std::function<QPDFObjectHandle(QPDFObjectHandle indirect)>;

// The one copy of a value (an annotation's entry, a field's, an action with
// its /Next chain, a destination, an appearance's resources) for objects of
// another QPDF: direct arrays and dictionaries are copied item by item,
// direct scalars made anew, and every indirect object, whatever its kind
// (string, number, name, boolean, array, dictionary or stream), is named as
// `naming` answers. Direct values nested beyond any sensible depth (a hostile
// file) end as null.
QPDFObjectHandle copiedValue(QPDFObjectHandle value, const IndirectNaming& naming);

// `object` of the output's side (of the open page's objects, of the output
// document or of a QPDF of the document's side) as objects of `into` refer to
// it.
QPDFObjectHandle outputReference(ContextImpl& ctx, QPDFObjectHandle object, QPDF& into);
// A placeholder among the objects of `into` for output object `number` (see
// PlainDocumentWriter::alias).
QPDFObjectHandle numberedReference(PlainDocumentWriter& writer, QPDF& into, int number);

// QPDFs of the document's side whose objects were queued to be written by
// number (PlainDocumentWriter::writeReserved): kept until the next page, or
// the document, is written, then released.
class QueuedObjects {
public:
    void add(std::shared_ptr<QPDF> objects) { m_sets.push_back(std::move(objects)); }
    // The page after them was written.
    void pageWritten(PlainDocumentWriter* writer);

private:
    std::vector<std::shared_ptr<QPDF>> m_sets;
};

// References from the open page's objects and from objects of the output
// document to one source and to each other. Throws what reading the source
// throws.
class SourceReferences {
public:
    SourceReferences(ContextImpl& ctx, std::shared_ptr<SourceDocument> source);

    // Where the open page's own objects are made.
    QPDF& page() { return m_page; }
    // The output document, for objects that outlive the page (held back
    // until the document is written when it is written page by page).
    QPDF& document() { return m_document; }
    // The writer of a document written page by page; null when it is
    // written at close.
    PlainDocumentWriter* writer() const { return m_writer; }
    // The source's catalog.
    QPDFObjectHandle sourceRoot();

    // Object `object` of the source as objects of `into` refer to it: page(),
    // document() or a QPDF of the document's side (its objects written by
    // number, see PlainDocumentWriter::writeReserved). Whatever it reaches is
    // read through now, so that damage shows while the page is imported.
    QPDFObjectHandle source(QPDFObjectHandle object, QPDF& into);
    // A value of the source for objects of `into`: direct arrays and
    // dictionaries are copied, their indirect parts named as source() does.
    QPDFObjectHandle value(QPDFObjectHandle value, QPDF& into);
    // An object of the output's side (of page(), document() or a QPDF of the
    // document's side) as objects of `into` refer to it.
    QPDFObjectHandle local(QPDFObjectHandle object, QPDF& into);
    // A new stream among the page's objects with the data of the source's
    // `stream` as stored and a copy of its dictionary, to be changed.
    QPDFObjectHandle streamCopy(QPDFObjectHandle stream);

private:

    ContextImpl& m_ctx;
    std::shared_ptr<SourceDocument> m_source;
    QPDF& m_page;
    QPDF& m_document;
    PlainDocumentWriter* m_writer;
    // Placeholders among the page's objects, by the source object they stand for.
    std::map<QPDFObjGen, QPDFObjectHandle> m_placeholders;
};

}  // namespace pdfengine
