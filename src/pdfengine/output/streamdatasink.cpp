/*
 * Buffers a stream's data until it would pass DirectLengthLimit, then switches once to writing as
 * it comes, behind an indirect /Length. For a buffered stream, end() writes the header with a
 * direct /Length, since the length is known then.
 */
#include "pdfengine/output/streamdatasink.h"

#include "pdfengine/output/pdfsyntax.h"
#include "pdfengine/stop.h"

namespace pdfengine {

void StreamDataSink::write(unsigned char const* data, size_t length)
{
    pollStop();
    m_length += length;
    // Exactly DirectLengthLimit bytes still stay buffered. With 1 MiB buffered, a further 1-byte
    // write sends the header, the buffer and that byte.
    if (!m_streaming && m_buffer.size() + length <= DirectLengthLimit) {
        m_buffer.append(reinterpret_cast<const char*>(data), length);
        return;
    }
    if (!m_streaming) {
        m_streaming = true;
        // Numbered only on switching, so short streams take no object number.
        m_lengthObject = m_locations.add();
        std::string header = m_header();
        header += " /Length ";
        appendPdfInteger(header, m_lengthObject);
        header += " 0 R >>\nstream\n";
        m_out.write(header);
        m_out.write(m_buffer);
        m_buffer.clear();
    }
    m_out.write(reinterpret_cast<const char*>(data), length);
}

int StreamDataSink::end()
{
    if (!m_streaming) {
        std::string header = m_header();
        header += " /Length ";
        appendPdfInteger(header, static_cast<long long>(m_length));
        header += " >>\nstream\n";
        m_out.write(header);
        m_out.write(m_buffer);
        m_buffer.clear();
    }
    m_out.write("\nendstream\nendobj\n");
    // Stays 0 for a buffered stream, whose /Length was direct.
    return m_lengthObject;
}

}  // namespace pdfengine
