#include "pdfengine/pagecopy/trailedinput.h"

#include <algorithm>
#include <cstring>

#include "pdfengine/error.h"
#include "pdfengine/pagecopy/safefileinput.h"

namespace pdfengine {

TrailedInputSource::TrailedInputSource(std::shared_ptr<InputSource> input, std::string trailer)
    : m_input(std::move(input)), m_trailer(std::move(trailer))
{
    m_input->seek(0, SEEK_END);
    m_inputSize = m_input->tell();
}

void TrailedInputSource::seek(qpdf_offset_t offset, int whence)
{
    const qpdf_offset_t base = whence == SEEK_SET   ? 0
                               : whence == SEEK_CUR ? m_pos
                                                    : m_inputSize + static_cast<qpdf_offset_t>(m_trailer.size());
    if (base + offset < 0)
        throw Error(errc::SourceUnreadable, "A read before the start of the source file");
    m_pos = base + offset;
}

void TrailedInputSource::unreadCh(char)
{
    if (m_pos > 0)
        --m_pos;
}

size_t TrailedInputSource::read(char* out, size_t length)
{
    last_offset = m_pos;
    size_t done = 0;
    if (m_pos < m_inputSize) {
        m_input->seek(m_pos, SEEK_SET);
        done = m_input->read(out, static_cast<size_t>(std::min<qpdf_offset_t>(m_inputSize - m_pos, length)));
        m_pos += static_cast<qpdf_offset_t>(done);
        if (m_pos < m_inputSize)
            return done;
    }
    const qpdf_offset_t into = m_pos - m_inputSize;
    if (done < length && into < static_cast<qpdf_offset_t>(m_trailer.size())) {
        const size_t n = std::min(length - done, m_trailer.size() - static_cast<size_t>(into));
        std::memcpy(out + done, m_trailer.data() + into, n);
        done += n;
        m_pos += static_cast<qpdf_offset_t>(n);
    }
    return done;
}

qpdf_offset_t TrailedInputSource::findAndSkipNextEOL() { return findAndSkipNextEOLByReading(*this); }

}  // namespace pdfengine
