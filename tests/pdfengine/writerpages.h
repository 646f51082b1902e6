#pragma once
// Pages handed straight to the page writer, for the tests of what it writes.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/plainwriter.h"

namespace pdfengine::test {

// Writes `page`, an object of `objects`, as a page of `document`: its
// /Parent becomes the document's page tree (held back, as the engine holds
// it back until the last page), then `objects` is released, as the engine
// releases a page's objects once the page is out. Returns the page's number
// in the output.
inline int writePageInto(PlainDocumentWriter& writer, QPDF& document, QPDF& objects, QPDFObjectHandle page)
{
    QPDFObjectHandle parent = objects.makeIndirectObject(QPDFObjectHandle::newInteger(0));
    writer.substitute(parent, document, document.getRoot().getKey("/Pages"), nullptr);
    page.replaceKey("/Parent", parent);
    writer.holdBack(document.getRoot().getKey("/Pages"));
    writer.writePage(page);
    const int number = writer.writtenNumber(page);
    writer.releaseObjects(objects);
    return number;
}

}  // namespace pdfengine::test
