#include "support/inflatingpdf.h"

#include "support/annotatedpdf.h"
#include "support/costlypdf.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace tamvero::test {
namespace {

// `head`, then blanks up to `total` bytes, compressed with Flate twice:
// the blanks compressed once a block and repeated (repeatedZlib), so that
// a gigabyte costs milliseconds and no more than the once-compressed data
// (about a thousandth of `total`) is ever held.
std::string twiceDeflated(const std::string& head, std::uint64_t total)
{
    return deflated(repeatedZlib(" ", total > head.size() ? total - head.size() : 0, head));
}

// A file of numbered objects in the open, with a cross-reference stream
// /W [1 4 2] written by `finish`.
class HandWrittenPdf {
public:
    HandWrittenPdf() : m_pdf("%PDF-1.5\n%\xe2\xe3\xcf\xd3\n") {}

    void add(int number, const std::string& body)
    {
        m_entries[number] = {1, m_pdf.size(), 0};
        m_pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    // Object `number` is the `index`th of object stream `stream`.
    void inStream(int number, int stream, int index) { m_entries[number] = {2, std::uint64_t(stream), index}; }

    // The table of objects 0 to `number` (the stream itself), its data made
    // by `encode` from the table, with `filter` in its dictionary; `after`
    // goes between the stream and "startxref".
    std::string finish(int number, const std::function<std::string(const std::string&)>& encode,
                       const std::string& filter, const std::string& after = "")
    {
        const std::size_t offset = m_pdf.size();
        m_entries[number] = {1, offset, 0};
        std::string table;
        for (int i = 0; i <= number; ++i) {
            const Entry e = m_entries.count(i) ? m_entries[i] : Entry{0, 0, 0xffff};
            table += static_cast<char>(e.type);
            for (int shift = 24; shift >= 0; shift -= 8)
                table += static_cast<char>((e.second >> shift) & 0xff);
            table += static_cast<char>((e.third >> 8) & 0xff);
            table += static_cast<char>(e.third & 0xff);
        }
        const std::string data = encode(table);
        m_pdf += std::to_string(number) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(number + 1) +
                 " /W [1 4 2] /Root 1 0 R" + filter + " /Length " + std::to_string(data.size()) +
                 " >>\nstream\n" + data + "\nendstream\nendobj\n" + after + "startxref\n" + std::to_string(offset) +
                 "\n%%EOF\n";
        return m_pdf;
    }

private:
    struct Entry {
        int type = 0;
        std::uint64_t second = 0;
        int third = 0;
    };
    std::string m_pdf;
    std::map<int, Entry> m_entries;
};

const std::string kTwiceFlate = " /Filter [/FlateDecode /FlateDecode]";

// Catalog 1, page tree 2, page 3 and its content 4.
void addPage(HandWrittenPdf& pdf)
{
    const std::string content = std::string("BT /F1 36 Tf 20 40 Td (") + kInflatingPdfText + ") Tj ET";
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 120] /Contents 4 0 R "
               "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.add(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
}

std::string fontObject()
{
    return std::string("<< /Type /Font /Subtype /Type1 /BaseFont ") + kInflatingPdfFont + " >>";
}

}  // namespace

std::string pdfWithInflatingObjectStream(std::uint64_t decodedBytes, bool infoKept)
{
    HandWrittenPdf pdf;
    addPage(pdf);
    // "5 0" (and "7 <offset>"): where the stream's objects begin.
    const std::string font = fontObject() + "\n";
    const std::string info = std::string("<< /Title (") + kInflatingPdfText + ") >>\n";
    const std::string header = infoKept ? "5 0 7 " + std::to_string(font.size()) + " " : "5 0 ";
    const std::string data = twiceDeflated(header + font + (infoKept ? info : ""), decodedBytes);
    pdf.add(6, "<< /Type /ObjStm /N " + std::string(infoKept ? "2" : "1") + " /First " + std::to_string(header.size()) +
                   kTwiceFlate + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    pdf.inStream(5, 6, 0);
    if (!infoKept)
        return pdf.finish(7, [](const std::string& table) { return table; }, "");
    pdf.inStream(7, 6, 1);
    return pdf.finish(8, [](const std::string& table) { return table; }, " /Info 7 0 R");
}

std::string pdfWithInflatingXRefStream(std::uint64_t decodedBytes, bool scannable)
{
    HandWrittenPdf pdf;
    addPage(pdf);
    pdf.add(5, fontObject());
    return pdf.finish(6, [decodedBytes](const std::string& table) { return twiceDeflated(table, decodedBytes); },
                      kTwiceFlate, scannable ? "trailer\n<< /Size 7 /Root 1 0 R >>\n" : "");
}

}  // namespace tamvero::test
