#include "support/damagedcontentpdf.h"

#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "support/annotatedpdf.h"

namespace tamvero::test {

namespace {

// Flate data of `square` ("q 0 0 1 rg 10 10 80 80 re f Q\n") or of a
// comment ("% drawn as far as it decodes\n") in a first block, then a block
// that refers back 300 bytes: made by compressing 300 bytes of filler, the
// content and the filler again (each flushed to a block boundary), and
// dropping the first filler.
std::string flateDamagedAfter(bool square)
{
    if (square)
        return std::string("\x78\xda\x2a\x54\x30\x00\x42\x43\x85\xa2\x74\x05\x43\x03\x10\xb2\x00\xa3\xa2\x54\x85\x34"
                           "\x85\x40\x2e\x00\x00\x00\x00\xff\xff\x1a\x0d\x2f\xe2\x65\x00\x00\x00\x00\xff\xff",
                           42);
    return std::string("\x78\xda\x52\x55\x48\x29\x4a\x2c\xcf\x53\x48\x2c\x56\x48\x4b\x2c\x02\x51\x99\x25\x0a\x29\xa9"
                       "\xc9\xf9\x29\xa9\xc5\x5c\x00\x00\x00\x00\xff\xff\x1a\x0d\x2e\xe2\x65\x00\x00\x00\x00\xff\xff",
                       46);
}

// A PDF of pages of 200 x 200 pt whose content streams (each Flate data, in
// order) `contents` gives.
std::string flatePagesPdf(const std::vector<std::vector<std::string>>& contents)
{
    QPDF q;
    q.emptyPDF();
    for (const std::vector<std::string>& streams : contents) {
        QPDFObjectHandle page = q.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
        auto parts = QPDFObjectHandle::newArray();
        for (const std::string& data : streams) {
            QPDFObjectHandle stream = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
            stream.replaceStreamData(data, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
            parts.appendItem(stream);
        }
        page.replaceKey("/Contents", parts.getArrayNItems() == 1 ? parts.getArrayItem(0) : parts);
        QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
    }
    return writtenPdfAsStored(q);
}

const std::string Square = "q 0 0 1 rg 10 10 80 80 re f Q\n";

}  // namespace

std::string damagedContentPdf()
{
    return flatePagesPdf({{flateDamagedAfter(false)}, {deflated(Square), flateDamagedAfter(true)}});
}

std::string damagedPastTheBudgetPdf()
{
    // Written to zlib a megabyte at a time: nothing of 96 MiB is held.
    const std::string bomb = deflatedWriting([](Pipeline& into) {
        const std::string spaces(1u << 20, ' ');
        for (int mebibyte = 0; mebibyte < 96; ++mebibyte) {
            const std::string& text = mebibyte == 48 ? Square : spaces;
            into.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        }
    });
    return flatePagesPdf({{bomb}, {deflated(Square)}, {deflated(Square), flateDamagedAfter(true)}});
}

std::string damagedSharedArrayPdf()
{
    QPDF q;
    q.emptyPDF();
    auto parts = q.makeIndirectObject(QPDFObjectHandle::newArray());
    std::vector<QPDFObjectHandle> streams;
    for (const std::string& data : {deflated(Square), flateDamagedAfter(true)}) {
        streams.push_back(q.makeIndirectObject(QPDFObjectHandle::newStream(&q)));
        streams.back().replaceStreamData(data, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    }
    for (int again = 0; again < 2; ++again)
        for (const QPDFObjectHandle& stream : streams)
            parts.appendItem(stream);
    for (int p = 0; p < 2; ++p) {
        QPDFObjectHandle page = q.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
        page.replaceKey("/Contents", parts);
        QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
    }
    return writtenPdfAsStored(q);
}

}  // namespace tamvero::test
