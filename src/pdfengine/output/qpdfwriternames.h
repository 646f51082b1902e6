#pragma once
// Names for libqpdf's QPDFWriter, which writes the documents with security
// or linearization.
//
// QPDFWriter spells names as libqpdf's unparse does. The libqpdf of Debian
// 12 writes a "#" inside a name as it stands (readers then take "#Ac" for
// one byte, "#B" for a stray) but writes a NUL byte as "#" (NUL is its
// tokenizer's stand-in for a stray "#"). Before such a writer runs, every
// "#" of a name or dictionary key is replaced with NUL "23", which it
// writes as "#23", the escape readers decode back to "#"; a NUL (a source's
// stray "#") becomes the same, as our own writer spells it (pdfsyntax.h).
#include <qpdf/QPDF.hh>

namespace pdfengine {

// How the installed libqpdf writes a name holding "#".
enum class QpdfNameSpelling {
    Escapes,     // as "#23": nothing to prepare
    NulAsHash,   // "#" as it stands, NUL as "#": prepareNamesForQpdfWriter respells
    Unknown,     // neither: a name holding "#" cannot be written right
};
QpdfNameSpelling installedQpdfNameSpelling();

// Respells, where the installed libqpdf needs it, the names and keys of
// every object of `document` (and its trailer) that hold "#" or NUL, so
// that QPDFWriter writes each as the bytes it held. The document is meant
// for writing only afterwards: its names no longer read as before. The walk
// goes over each indirect object and the direct values it holds, as
// QPDFWriter's own walk does, so its work is that of the writing. Throws
// Error (Internal) where the installed libqpdf spells names in an unknown
// way and a name holds "#" or NUL: never a file whose names read otherwise.
void prepareNamesForQpdfWriter(QPDF& document);

}  // namespace pdfengine
