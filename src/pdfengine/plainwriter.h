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
//     using one zlib state for the whole document;
//   - collects up to a fixed amount of a stream's data in one reused buffer to
//     give it a direct /Length; longer data goes to the target as it comes,
//     with the /Length as an indirect object written after the stream.
// Memory therefore grows with the number of objects, not with stream bytes.
// Documents with security or linearization still go through QPDFWriter.

#include <cstdio>
#include <string>

#include <qpdf/QPDF.hh>

namespace pdfengine {

struct PlainWriterTarget {
    FILE* file = nullptr;          // write here, or
    std::string* memory = nullptr;  // append here
};

// Writes `document` as PDF 1.`minor`. Throws std::exception on failures
// (provider errors, write errors); the caller discards the target then.
void writePlainDocument(QPDF& document, int minor, const PlainWriterTarget& target);

}  // namespace pdfengine
