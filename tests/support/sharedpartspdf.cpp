/*
 * Builds test PDFs with libqpdf whose pages draw a shared content part and then their own, with
 * variants of each part that either restore the graphics state or leave some behind.
 * sharedPartsPdf makes a single stream object for the shared part and puts it first in every
 * page's /Contents array, so all pages reference that one object. qpdfCopySize measures libqpdf's
 * own page copy, and streamsStoredAs counts streams in a written file whose stored bytes match,
 * the two measures tests hold a copier to.
 */
#include "support/sharedpartspdf.h"

#include "support/annotatedpdf.h"

#include <random>
#include <string_view>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace tamvero::test {

namespace {

QPDFObjectHandle deflatedStream(QPDF& q, const std::string& text)
{
    // The stored data is the deflated text, and /FlateDecode with null parameters tells readers to
    // inflate it.
    QPDFObjectHandle stream = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
    stream.replaceStreamData(deflated(text), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    return stream;
}

}  // namespace

const std::vector<ContentVariant>& ownPartVariants()
{
    // Built once on first call, so the returned reference stays valid for the whole run.
    static const std::vector<ContentVariant> variants = {
        {"balanced", "q 0 0.6 0 rg 40 40 60 30 re f Q q BT /F1 18 Tf 30 120 Td (Own) Tj ET Q"},
        {"leaves Tf", "BT /F1 18 Tf 30 120 Td (Own) Tj ET 0 0.6 0 rg 40 40 60 30 re f"},
        {"leaves a colour", "0 0.6 0 rg 40 40 60 30 re f"},
        {"leaves q open", "q 1 0 0 1 10 10 cm 0 0.6 0 rg 40 40 60 30 re f"},
    };
    return variants;
}

namespace {

// Some 60 KB as stored of small squares, a path to be painted.
std::string squares()
{
    // The fixed seed gives the same bytes on every call and run. Each of the 6 000 lines adds a 3
    // by 3 rectangle at coordinates 0 to 179, and nothing is painted until the caller appends f.
    std::mt19937 random(7);
    std::string text;
    for (int i = 0; i < 6000; ++i)
        text += std::to_string(random() % 180) + " " + std::to_string(random() % 180) + " 3 3 re\n";
    return text;
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

}  // namespace

std::string sharedPartContent(bool leavesState)
{
    // With leavesState the part opens q, translates by 20 0 and sets the fill colour, then ends
    // with f and no Q, so all three stay in effect for the page's own part. Otherwise "f Q"
    // restores them.
    return (leavesState ? "q 1 0 0 1 20 0 cm 0 0 0.8 rg\n" : "q 0 0 0.8 rg\n") + squares() +
           (leavesState ? "f\n" : "f Q\n");
}

const std::vector<ContentVariant>& sharedPartVariants()
{
    // Static for the same reason as the own-part variants: references handed out remain valid.
    static const std::vector<ContentVariant> variants = {
        {"balanced", sharedPartContent(false)},
        {"leaves a q, a cm and a colour", sharedPartContent(true)},
        {"leaves a clip and a line width",
         "0 0 1 rg 3 w 0 0 200 150 re W n 10 10 m 150 30 l 20 140 l h W* n\n" + squares() + "f\n"},
        {"leaves a font and a render mode in two q's",
         "q 0 0 0.8 rg 0.8 0 0 RG 3 w q 1 0 0 1 0 -20 cm BT /F1 30 Tf 1 Tr 50 Tz ET\n" + squares() + "f\n"},
        // Tens of bytes as stored, whose closing or q's set again would
        // take kilobytes on every page.
        {"leaves 5 000 q's and a colour", "q 1 0 0 1 20 0 cm 0 0 0.8 rg\n" + repeated("q\n", 5000) + "20 20 100 100 re f\n"},
        {"ends 5 000 marked sequences it did not begin",
         "0 0 0.8 rg 20 20 100 100 re f\n" + repeated("EMC\n", 5000)},
        // poppler draws nothing after its first Q, MuPDF all.
        {"restores 5 000 q's it did not save", "0 0 0.8 rg 20 20 100 100 re f\n" + repeated("Q\n", 5000)},
    };
    return variants;
}

std::string sharedPartsPdf(int pages, const std::string& shared, const std::string& own)
{
    QPDF q;
    q.emptyPDF();
    // One indirect resources dictionary is shared by every page.
    QPDFObjectHandle resources = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"));
    QPDFObjectHandle sharedStream = deflatedStream(q, shared);
    QPDFPageDocumentHelper list(q);
    for (int i = 0; i < pages; ++i) {
        QPDFObjectHandle page =
            q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>"));
        page.replaceKey("/Resources", resources);
        // The page number is drawn after the own part so pages differ: page 3's stream ends with
        // "(3) Tj ET".
        QPDFObjectHandle ownStream =
            deflatedStream(q, own + "\nBT /F1 9 Tf 10 180 Td (" + std::to_string(i + 1) + ") Tj ET");
        page.replaceKey("/Contents", QPDFObjectHandle::newArray({sharedStream, ownStream}));
        // Passing false appends the page after those already added.
        list.addPage(QPDFPageObjectHelper(page), false);
    }
    return writtenPdfAsStored(q);
}

std::size_t qpdfCopySize(const std::string& source, const std::vector<int>& pages)
{
    QPDF in;
    in.processMemoryFile("source", source.data(), source.size());
    std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(in).getAllPages();
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper into(out);
    // An empty list copies every page in source order. Otherwise the numbers are 1-based, and at()
    // throws for 0 or a number past the last page.
    if (pages.empty()) {
        for (QPDFPageObjectHelper& page : all)
            into.addPage(page, false);
    } else {
        for (int page : pages)
            into.addPage(all.at(static_cast<std::size_t>(page - 1)), false);
    }
    return writtenPdfAsStored(out).size();
}

int streamsStoredAs(const std::string& path, const std::string& stored)
{
    QPDF output;
    output.processFile(path.c_str());
    int copies = 0;
    for (QPDFObjectHandle object : output.getAllObjects()) {
        if (object.isStream()) {
            auto raw = object.getRawStreamData();
            // Raw data is compared undecoded, byte for byte, so a shared part written once as
            // stored counts 1.
            copies += std::string_view(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()) == stored;
        }
    }
    return copies;
}

}  // namespace tamvero::test
