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
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"

namespace pdfengine {

struct SourcePdf;
class SourceObjectSet;

// The data of a source stream as it is stored (decrypted, still filtered),
// read when the output is written. Holding the source keeps it readable
// after closePdi; the output writes and frees the stream with its page.
class SourceStreamData : public QPDFObjectHandle::StreamDataProvider {
public:
    SourceStreamData(std::shared_ptr<SourcePdf> source, QPDFObjectHandle stream);
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override;

private:
    std::shared_ptr<SourcePdf> m_source;
    QPDFObjectHandle m_stream;
};

// The one walk over values taken from a source PDF (or, for links that
// wait, from the output's side). A value is copied item by item: direct
// arrays and dictionaries anew, direct scalars made anew, and every indirect
// object met is put to the walk's rule once, whatever its kind and however
// often it is named (the memo, by owner and object number): what the rule
// answers stands wherever the object is named. The walk keeps its own list
// of what is left to do instead of recursing, so neither a long chain of
// references nor deeply nested values (qpdf's parser allows about 500
// levels) bounds it, and no value is cut. Work and memory are linear in the
// objects and direct values reached: an object is answered once, and the
// direct values of a parsed file form a tree (qpdf's parser makes each one
// anew). The copy itself never shares a direct array or dictionary between
// two places: what is shared is named by the rule, as an indirect object,
// so that writing the copy stays linear too.
class SourceWalk {
public:
    // What the copy holds for an indirect object.
    struct Answer {
        // Stands wherever the object is named; uninitialized: left out (an
        // array drops the item, a dictionary the key).
        QPDFObjectHandle holds;
        // The object's own items (a stream's: its dictionary's) are walked
        // on by the same rule: copied into `holds` when it is an empty array
        // or dictionary made for them (an object of the copy's own), else
        // read through without a copy (see checkReachable). Where an object
        // walked into names itself, directly or through others (a hostile
        // file's loop), that item is left out: copies made so never loop.
        bool walkInto = false;
    };
    using Rule = std::function<Answer(QPDFObjectHandle indirect)>;

    explicit SourceWalk(Rule rule) : m_rule(std::move(rule)) {}

    // The copy of `value`; uninitialized when the rule leaves it out.
    QPDFObjectHandle copy(QPDFObjectHandle value);
    // Reads through `value` and what it reaches as the rule says, copying
    // nothing.
    void visit(QPDFObjectHandle value);
    // The same, depth first: `finished` is called for each object walked
    // into once everything it reaches was (before it, unless it lies on a
    // loop back to it).
    void visitDepthFirst(QPDFObjectHandle value, const std::function<void(QPDFObjectHandle)>& finished);

private:
    using Key = std::pair<unsigned long long, QPDFObjGen>;  // the owner's unique id, the object
    // An array or dictionary whose items are being walked.
    struct Open {
        QPDFObjectHandle into;  // its copy (an empty array or dictionary), or uninitialized: visited only
        std::vector<QPDFObjectHandle> items;  // an array's
        std::map<std::string, QPDFObjectHandle> entries;  // a dictionary's
        std::size_t nextItem = 0;
        std::map<std::string, QPDFObjectHandle>::const_iterator nextEntry;
        std::optional<Key> object;  // an indirect object's own items
        QPDFObjectHandle indirect;  // that object
    };
    QPDFObjectHandle itemCopy(QPDFObjectHandle item, bool copying);
    void open(QPDFObjectHandle from, QPDFObjectHandle into, std::optional<Key> object, QPDFObjectHandle indirect);
    void walkOpen();

    Rule m_rule;
    std::map<Key, QPDFObjectHandle> m_answers;
    std::set<Key> m_open;  // objects whose items are being walked
    std::list<Open> m_stack;  // a list: an Open stays where it is while more open
    const std::function<void(QPDFObjectHandle)>* m_finished = nullptr;  // visiting depth first
};

// A scalar (integer, real, boolean, name, string) made anew with the same
// value; null for anything else.
QPDFObjectHandle scalarCopy(QPDFObjectHandle value);

// How the copy of a value names an indirect object it meets: a source's
// object through a placeholder, an object of the output's side by its number.
// The indirect object is shared, never copied, so an object that several
// values reach is written once.
using IndirectNaming = std::function<QPDFObjectHandle(QPDFObjectHandle indirect)>;

// The copy of a value (an annotation's entry, a field's, an action with its
// /Next chain, a destination, an appearance's resources) for objects of
// another QPDF: a SourceWalk whose rule names every indirect object as
// `naming` answers (asked once per object).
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
    SourceReferences(ContextImpl& ctx, std::shared_ptr<SourcePdf> source);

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
    // Makes the output hold `value` (a direct scalar) as `key` of source
    // dictionary `object` (indirect), in place of what the source holds
    // there, wherever the output names the object. Call before a page
    // that reaches the object is written.
    void replaceEntry(QPDFObjectHandle object, const std::string& key, QPDFObjectHandle value);
    // A value of the source for objects of `into`: direct arrays and
    // dictionaries are copied, their indirect parts named as source() does.
    QPDFObjectHandle value(QPDFObjectHandle value, QPDF& into);
    // An object of the output's side (of page(), document() or a QPDF of the
    // document's side) as objects of `into` refer to it.
    QPDFObjectHandle local(QPDFObjectHandle object, QPDF& into);
    // The source's `stream` as the open page's objects name it (source()),
    // its data written as stored however the document is written.
    QPDFObjectHandle sourceAsStored(QPDFObjectHandle stream);
    // A new stream among the page's objects with the data of the source's
    // `stream` as stored and a copy of its dictionary, to be changed.
    QPDFObjectHandle streamCopy(QPDFObjectHandle stream);
    // A new stream among the page's objects with the data of the source's
    // `stream` as stored, read from the source when the output is written,
    // and copies of its /Filter and /DecodeParms: none of its other keys
    // nor what they name. To be changed.
    QPDFObjectHandle storedStream(QPDFObjectHandle stream);

private:
    // The objects of the source copied into the output document written at
    // close.
    SourceObjectSet& copiedObjects();

    ContextImpl& m_ctx;
    std::shared_ptr<SourcePdf> m_source;
    QPDF& m_page;
    QPDF& m_document;
    PlainDocumentWriter* m_writer;
    // Placeholders among the page's objects, by the source object they stand for.
    std::map<QPDFObjGen, QPDFObjectHandle> m_placeholders;
};

}  // namespace pdfengine
