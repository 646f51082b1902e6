/*
 * Decodes a GIF frame's LZW codes into palette indices, reading the data sub-blocks from the file
 * as it goes. nextCode fills a bit buffer a byte at a time and cuts out codes of the current
 * width. read expands each code through the prefix, suffix and first-index tables into m_pending,
 * reversed, and hands indices out from there, so one string may span two reads. resetTable sets
 * the width and the first free code at construction and again at each clear code.
 */
#include "pdfengine/image/giflzw.h"

#include "pdfengine/image/sourcefile.h"

namespace pdfengine::image {

GifWideCodeDecoder::GifWideCodeDecoder(const SourceFile& file, std::uint64_t dataStart, int minimumCodeSize)
    : m_file(file), m_position(dataStart), m_minimumCodeSize(minimumCodeSize), m_clearCode(1 << minimumCodeSize)
{
    // Roots stand for themselves: a one-index string whose first index is that index.
    for (int i = 0; i < m_clearCode; ++i)
        m_suffix[i] = m_first[i] = static_cast<std::uint16_t>(i);
    resetTable();
}

void GifWideCodeDecoder::resetTable()
{
    m_codeSize = m_minimumCodeSize + 1;
    // The two codes after the roots are the clear and end codes, so with minimum size 9 the first
    // free code is 514.
    m_nextFree = m_clearCode + 2;
    m_previous = -1;
}

int GifWideCodeDecoder::nextCode()
{
    while (m_bitCount < m_codeSize) {
        if (m_blocksEnded)
            return -1;
        // Once a sub-block is used up, its length byte and up to 255 data bytes are read. A zero
        // length ends the data, and m_blocksEnded keeps it ended.
        if (m_blockAt == m_blockLength) {
            std::uint8_t length = 0;
            if (!m_file.readAt(m_position, &length, 1))
                return -2;
            if (length == 0) {
                m_blocksEnded = true;
                return -1;
            }
            if (!m_file.readAt(m_position + 1, m_block, length))
                return -2;
            m_position += 1u + length;
            m_blockAt = 0;
            m_blockLength = length;
        }
        // Each byte enters above the bits already held, so codes come out least significant bit
        // first.
        m_bits |= std::uint32_t(m_block[m_blockAt++]) << m_bitCount;
        m_bitCount += 8;
    }
    const int code = static_cast<int>(m_bits & ((1u << m_codeSize) - 1));
    m_bits >>= m_codeSize;
    m_bitCount -= m_codeSize;
    return code;
}

const char* GifWideCodeDecoder::read(std::vector<std::uint16_t>& indices)
{
    std::size_t filled = 0;
    while (filled < indices.size()) {
        if (!m_pending.empty()) {
            indices[filled++] = m_pending.back();
            m_pending.pop_back();
            continue;
        }
        const int code = nextCode();
        if (code == -2)
            return "truncated GIF image data";
        if (code == -1 || code == m_clearCode + 1)
            return "GIF image data ending before the frame is full";
        if (code == m_clearCode) {
            resetTable();
            continue;
        }
        if (m_previous < 0) {
            if (code > m_clearCode)
                return "damaged GIF image data";
            m_pending.push_back(static_cast<std::uint16_t>(code));
            m_previous = code;
            continue;
        }
        // A code not yet in the table can only be the one being made: the
        // previous string and its own first index.
        if (code > m_nextFree || (code == m_nextFree && m_nextFree >= MaxCodes))
            return "damaged GIF image data";
        const int known = code < m_nextFree ? code : m_previous;
        if (code == m_nextFree)
            m_pending.push_back(m_first[m_previous]);
        for (int c = known;; c = m_prefix[c]) {
            m_pending.push_back(m_suffix[c]);
            if (c < m_clearCode)
                break;
        }
        // A full table takes no more strings until the next clear code.
        if (m_nextFree < MaxCodes) {
            m_prefix[m_nextFree] = static_cast<std::uint16_t>(m_previous);
            m_first[m_nextFree] = m_first[m_previous];
            m_suffix[m_nextFree] = m_first[known];
            ++m_nextFree;
            // With minimum size 9 the width goes from 10 to 11 bits once code 1023 is added, and
            // it stops at 12.
            if (m_nextFree == (1 << m_codeSize) && m_codeSize < 12)
                ++m_codeSize;
        }
        m_previous = code;
    }
    return nullptr;
}

}  // namespace pdfengine::image
