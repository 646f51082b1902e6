#pragma once
// Writes an output document that needs neither encryption nor linearization,
// streaming every stream's data straight to the target.
//
// Why not QPDFWriter for these documents: qpdf's writer gathers each stream's
// data in a fresh in-memory buffer to learn its /Length, decodes and
// re-encodes filtered streams of imported pages, and starts a new zlib state
// for every stream it compresses. For documents of large images or thousands
// of pages those copies, allocations and page faults cost several times the
// work of writing the bytes. This writer:
//   - writes the objects reachable from the trailer's /Root and /Info once
//     each, numbered densely in the order they are met (unreachable objects,
//     such as images loaded but never drawn, are left out);
//   - passes the data of streams that have a /Filter (or whose filtering is
//     switched off) through unchanged, and compresses the others with Flate
//     using zlib states made once for the whole document (a small one for
//     short data, whose reset is cheap, and a full one for long data);
//   - collects up to a fixed amount of a stream's data in one reused buffer to
//     give it a direct /Length; longer data goes to the target as it comes,
//     with the /Length as an indirect object written after the stream;
//   - writes a stream the document made itself (its data in memory, a few
//     KB at most: the clip before every sheet, a watermark) once, however
//     many equal ones the document makes: they all take its number;
//   - for documents of PDF 1.5 and later, puts every object other than a
//     stream into object streams of up to 200 objects, compressed and
//     written as each fills, and ends the file with a cross-reference
//     stream; only one object stream's text is held at a time.
// Memory therefore grows with the number of objects, not with stream bytes.
// Names, strings and numbers are spelled by the engine itself (pdfsyntax.h).
// Documents with security or linearization still go through QPDFWriter,
// their names respelled for it first (qpdfwriternames.h).
//
// A PlainDocumentWriter writes a document as it is built: each finished
// page with everything it reaches goes to the target at once. A page's own
// objects (its dictionary, contents, forms of imported pages) may live in a
// QPDF of their own, which the caller drops after writePage and
// releaseObjects: nothing of them stays. Written objects of the document
// itself (images) are replaced with a small placeholder there, which frees
// them while their handles keep their object numbers (later pages may still
// refer to them). Objects that later pages still change (fonts collecting
// the glyphs used, the page tree) are held back and written, with the
// catalog and the information dictionary, by finish(); the page tree's
// /Kids and /Count are the pages written, so the caller keeps no list of
// them. Memory then stays bounded by one page plus the held-back objects
// and a few bytes per object written (its offset) and per page (its number).
//
// Objects of imported source PDFs need not be copied into the document
// first: substitute() lets a placeholder stand for a source's object, which
// is then written from the source under numbers kept per source until the
// source is closed and its last page written.
//
// The writer itself numbers and spells the objects; its parts, each in a
// file of its own, are the sink of its bytes (outputsink.h), Flate
// compression (deflater.h), the record of where each object went
// (objectlocations.h), object streams (objectstreampacker.h), the data of
// one stream and its /Length (streamdatasink.h), the memo of streams
// written once (streammemo.h), the page tree (pagetreewriter.h) and the
// cross-reference section that ends the file (crossreference.h).

#include <memory>

#include <qpdf/QPDF.hh>

#include "pdfengine/output/outputsink.h"

namespace pdfengine {

// A page or page-tree node: never written from a source's side of a
// substitute (see PlainDocumentWriter::substitute).
bool isPageTreeNode(QPDFObjectHandle object);

class PlainDocumentWriter {
public:
    // Writes the file header at once. `objectStreams`: the document is to be
    // PDF 1.5 or later (the version finish() is given may only be higher),
    // and its objects go in object streams.
    PlainDocumentWriter(QPDF& document, const PlainWriterTarget& target, bool objectStreams);
    ~PlainDocumentWriter();
    PlainDocumentWriter(const PlainDocumentWriter&) = delete;
    PlainDocumentWriter& operator=(const PlainDocumentWriter&) = delete;

    // Keeps an indirect object (and whatever only it reaches) for finish().
    // Call before the first page that reaches it is written.
    void holdBack(QPDFObjectHandle object);
    // Makes `placeholder` (an indirect object of the document) stand for
    // `foreign`, an object of `owner` (a source PDF), which is then
    // written straight from its owner: no copy in the document. Objects the
    // foreign one reaches are numbered per owner, so what several pages of
    // one source share is written once. References to page and page-tree
    // objects of the owner are written as null (a form never drags in the
    // source's pages). `keepAlive` keeps the owner readable until the
    // placeholder and what it reaches are written. With the document as the
    // owner, a placeholder among a page's own objects stands for an object
    // of the document (qpdf lets no object refer into another QPDF).
    void substitute(QPDFObjectHandle placeholder, QPDF& owner, QPDFObjectHandle foreign,
                    std::shared_ptr<void> keepAlive);
    // Writes `foreign`, an indirect object of `owner` (a source PDF), as
    // `body` under the one number that everything naming it shares: a
    // direct value whose references are `owner`'s objects (the source's
    // dictionary with an entry changed). Call before the object is numbered,
    // that is before a page or placeholder reaching it is written.
    void writeAs(QPDF& owner, QPDFObjectHandle foreign, QPDFObjectHandle body);
    // Writes the page and every object it reaches that is neither written
    // nor held back, then frees the written objects of the document (see
    // above). The page becomes the next kid of the page tree once all of it
    // is written.
    void writePage(QPDFObjectHandle page);
    // Marks the beginning of a page: the numbers given out from now on,
    // until the page is written, are the page's (see abandonPage).
    void beginPage();
    // Leaves out the page begun, after a stop (stop.h) inside its
    // placement or its writePage: every number given out since beginPage
    // is forgotten, in every owner, with the substitutes and bodies its
    // objects took, the held-back objects it added and the streams it made
    // known. What of it went to the file already stays there unreferenced,
    // and a number it left unwritten (a stream cut short among them) is
    // written as null, so the cross-reference section stays whole; objects
    // met again later are numbered and written afresh. The document then
    // holds exactly the pages written before and can be finished. Answers
    // false, changing nothing, when the page cannot be told apart from what
    // came before it: objects numbered before the page were still to be
    // written (they may name the page's objects), or one of them was being
    // written when the stop came. The caller then discards the document.
    bool abandonPage();
    // Forgets the numbers of the objects of `objects`, a QPDF other than the
    // document that held one page's own objects: call it once that page is
    // written and before the QPDF goes. Nothing written later may refer to
    // these objects.
    void releaseObjects(QPDF& objects);
    // Declares `objects`, a QPDF other than the document, one of the
    // document's side (an image's own objects): placeholders among them may
    // stand for objects of the document (substitute), and its objects keep
    // their numbers while `objects` lives (or a keepAlive that substitute()
    // was given for it).
    void documentSide(const std::shared_ptr<QPDF>& objects);
    // The output number of a written object of the document's side (the
    // document's or a page's own), or 0. Ask before releaseObjects.
    int writtenNumber(QPDFObjectHandle object);
    // Makes `placeholder` (an indirect object of the document or of a page's
    // own objects) stand for output object `number`, written already or
    // numbered by numberNow() or reserveNumber().
    void alias(QPDFObjectHandle placeholder, int number);
    // The output number of `object`, an indirect object of the document's
    // side; met for the first time, it is numbered now and written, with
    // what it reaches, along with the next page (or by finish()). For
    // objects that objects of another QPDF name by number (alias).
    int numberNow(QPDFObjectHandle object);
    // A number for an object that is written later with writeReserved().
    int reserveNumber();
    // Writes `object`, an indirect object of the document's side that has
    // no number yet, under `number` (from reserveNumber()) along with the
    // next page or by finish(). Every reserved number must be written so.
    void writeReserved(int number, QPDFObjectHandle object);
    // Writes now, between pages, what was queued to go with the next page
    // (writeReserved, numberNow): the next page then begins with nothing of
    // the pages before it still to write, and can be left out on its own
    // (abandonPage).
    void writeQueued();
    // Writes what remains reachable from the trailer's /Root and /Info, the
    // cross-reference table and the trailer (or the cross-reference stream),
    // and marks the file PDF 1.`minor`.
    void finish(int minor);
    // These calls throw std::exception on failures (provider errors, write
    // errors); the caller discards the target then.

private:
    struct Impl;
    std::unique_ptr<Impl> m_writer;
};

}  // namespace pdfengine
