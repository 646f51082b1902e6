/*
 * Writes objects other than streams either on their own or batched into Flate-compressed object
 * streams, recording each one's place in ObjectLocations; CollectedStreamWriter compresses a whole
 * stream into memory so that its /Length can be written before the data.
 */
#include "pdfengine/output/objectstreampacker.h"

#include <utility>

#include "pdfengine/output/pdfsyntax.h"

namespace pdfengine {

Deflater& CollectedStreamWriter::begin()
{
    m_collected.clear();
    m_deflater.start(&m_collector);
    return m_deflater;
}

void CollectedStreamWriter::end(int number, std::string header)
{
    m_deflater.finish();
    header += " /Filter /FlateDecode /Length ";
    appendPdfInteger(header, static_cast<long long>(m_collected.size()));
    header += " >>\nstream\n";
    // The location is taken before the header is written, so it points at "n 0 obj".
    m_locations.set(number, m_out.offset());
    m_out.write(header);
    m_out.write(m_collected);
    m_out.write("\nendstream\nendobj\n");
}

void ObjectStreamPacker::place(int number, std::string_view body)
{
    if (m_objectStreams) {
        appendPdfInteger(m_pairs, number);
        m_pairs += ' ';
        // The offset counts from the first object, after the pairs: objects 7 "<<>>" and 8 "[1]"
        // give the pairs "7 0 8 5 ".
        appendPdfInteger(m_pairs, static_cast<long long>(m_objects.size()));
        m_pairs += ' ';
        m_objects += body;
        m_objects += '\n';
        m_locations.setPacked(number, m_count++);
        if (m_count >= ObjectsPerStream || m_objects.size() >= TextLimit)
            flush();
        return;
    }
    std::string text;
    appendPdfInteger(text, number);
    text += " 0 obj\n";
    text += body;
    text += "\nendobj\n";
    m_locations.set(number, m_out.offset());
    m_out.write(text);
}

void ObjectStreamPacker::flush()
{
    if (m_count == 0)
        return;
    Deflater& data = m_streams.begin();
    data.write(reinterpret_cast<const unsigned char*>(m_pairs.data()), m_pairs.size());
    data.write(reinterpret_cast<const unsigned char*>(m_objects.data()), m_objects.size());
    data.finish();
    // The stream is numbered only now, after the objects it holds, and streamWritten follows end()
    // so that its ordinal matches the one setPacked recorded.
    const int number = m_locations.add();
    std::string header;
    appendPdfInteger(header, number);
    header += " 0 obj\n<< /Type /ObjStm /N ";
    appendPdfInteger(header, m_count);
    header += " /First ";
    appendPdfInteger(header, static_cast<long long>(m_pairs.size()));
    m_streams.end(number, std::move(header));
    m_locations.streamWritten(number);
    m_pairs.clear();
    m_objects.clear();
    m_count = 0;
}

}  // namespace pdfengine
