#include "pdfengine/output/crossreference.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "pdfengine/output/pdfsyntax.h"
#include "pdfengine/output/randombits.h"

namespace pdfengine {

namespace {

// The file identifier, the same for both halves of /ID.
std::string documentId()
{
    static constexpr char digits[] = "0123456789abcdef";
    const std::uint64_t bits[2] = {randomBits(), randomBits()};
    std::string id;
    for (int i = 0; i < 16; ++i) {
        unsigned byte = static_cast<unsigned>(bits[i / 8] >> (8 * (i % 8))) & 0xFF;
        id += digits[byte >> 4];
        id += digits[byte & 15];
    }
    return "[<" + id + "><" + id + ">]";
}

// The trailer's entries that both kinds of cross-reference section name.
void appendTrailerEntries(std::string& text, const ObjectLocations& locations, TrailerReferences trailer)
{
    text += " /Size ";
    appendPdfInteger(text, static_cast<long long>(locations.size() + 1));
    text += " /Root ";
    appendPdfInteger(text, trailer.root);
    text += " 0 R";
    if (trailer.info) {
        text += " /Info ";
        appendPdfInteger(text, trailer.info);
        text += " 0 R";
    }
    text += " /ID ";
    text += documentId();
}

void writeFileEnd(OutputSink& out, std::string text, std::uint64_t xrefOffset)
{
    text += "startxref\n";
    appendPdfInteger(text, static_cast<long long>(xrefOffset));
    text += "\n%%EOF\n";
    out.write(text);
}

}  // namespace

void writeCrossReferenceTable(OutputSink& out, const ObjectLocations& locations, TrailerReferences trailer)
{
    const std::uint64_t xrefOffset = out.offset();
    std::string text = "xref\n0 ";
    appendPdfInteger(text, static_cast<long long>(locations.size() + 1));
    text += "\n0000000000 65535 f \n";
    // In parts: the table of a long document would be a copy of the
    // offsets in text, twenty bytes each.
    locations.forEach([&](const ObjectLocations::Entry& entry) {
        if (text.size() > 60'000) {
            out.write(text);
            text.clear();
        }
        char line[32];
        std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(entry.field2));
        text += line;
    });
    text += "trailer\n<<";
    appendTrailerEntries(text, locations, trailer);
    text += " >>\n";
    writeFileEnd(out, std::move(text), xrefOffset);
}

// Rows of type, offset or object stream, and generation or index, in the
// fewest bytes that hold the largest, each row stored as its difference
// from the row above (PNG "Up"), which leaves mostly zeros for Flate. The
// compressed rows are held for the direct /Length: a byte or two an object,
// less than the locations themselves.
void writeCrossReferenceStream(OutputSink& out, ObjectLocations& locations, CollectedStreamWriter& streams,
                               TrailerReferences trailer)
{
    const int number = locations.add();
    const std::uint64_t xrefOffset = out.offset();
    locations.set(number, xrefOffset);
    // Every offset is below this one and every stream number below the count.
    const std::uint64_t largest = std::max<std::uint64_t>(xrefOffset, locations.size());
    int width = 1;
    while (width < 8 && (largest >> (8 * width)) != 0)
        ++width;
    const std::size_t columns = static_cast<std::size_t>(width) + 2;
    std::string row(columns, '\0');
    std::string above(columns, '\0');
    std::string rows;
    Deflater& data = streams.begin();
    auto addRow = [&](int type, std::uint64_t field2, unsigned field3) {
        row[0] = static_cast<char>(type);
        for (int i = 0; i < width; ++i)
            row[static_cast<std::size_t>(width - i)] = static_cast<char>((field2 >> (8 * i)) & 0xFF);
        row[columns - 1] = static_cast<char>(field3);
        rows += '\x02';  // the row's PNG filter: Up
        for (std::size_t i = 0; i < columns; ++i)
            rows += static_cast<char>(row[i] - above[i]);
        row.swap(above);
        if (rows.size() > 60'000) {
            data.write(reinterpret_cast<const unsigned char*>(rows.data()), rows.size());
            rows.clear();
        }
    };
    addRow(0, 0, 0);  // object 0, the head of the (empty) list of free objects
    locations.forEach([&](const ObjectLocations::Entry& entry) { addRow(entry.type, entry.field2, entry.field3); });
    data.write(reinterpret_cast<const unsigned char*>(rows.data()), rows.size());
    data.finish();

    std::string header;
    appendPdfInteger(header, number);
    header += " 0 obj\n<< /Type /XRef";
    appendTrailerEntries(header, locations, trailer);
    header += " /W [1 ";
    appendPdfInteger(header, width);
    header += " 1] /DecodeParms << /Columns ";
    appendPdfInteger(header, static_cast<long long>(columns));
    header += " /Predictor 12 >>";
    streams.end(number, std::move(header));
    writeFileEnd(out, {}, xrefOffset);
}

}  // namespace pdfengine
