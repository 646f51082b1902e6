/*
 * Writes the page tree node either straight to the sink, with its own header and location, or as
 * text for the object stream packer.
 */
#include "pdfengine/output/pagetreewriter.h"

#include <algorithm>

#include "pdfengine/output/pdfsyntax.h"

namespace pdfengine {

int PageTreeWriter::write(int number, std::string dictionary)
{
    std::string text;
    if (!m_objects.packs()) {
        appendPdfInteger(text, number);
        text += " 0 obj\n";
        // Recorded before any part is written, so the object's offset is where its header starts.
        m_locations.set(number, m_out.offset());
    }
    text += dictionary;
    text += " /Count ";
    appendPdfInteger(text, static_cast<long long>(m_pageNumbers.size()));
    text += " /Kids [";
    int highest = 0;
    for (int page : m_pageNumbers) {
        // Written alone, a long /Kids goes out in parts of about 60,000 bytes; packed, the text
        // must stay whole.
        if (!m_objects.packs() && text.size() > 60'000) {
            m_out.write(text);
            text.clear();
        }
        highest = std::max(highest, page);
        appendPdfInteger(text, page);
        text += " 0 R ";
    }
    text += "] >>";
    if (m_objects.packs()) {
        m_objects.place(number, text);
    } else {
        text += "\nendobj\n";
        m_out.write(text);
    }
    return highest;
}

}  // namespace pdfengine
