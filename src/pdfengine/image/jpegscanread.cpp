#include "pdfengine/image/jpegscanread.h"

#include <cstring>

namespace pdfengine::image {

namespace {

constexpr int BlockEnd = 64;

// The scan's bits, most significant first, with the byte stuffing (FF 00
// for a data byte FF) taken out. The data ends at the first FF that is not
// followed by 00, or at the end of what is given: from there on no bits
// come, and a read past the last one is a read of data that is not there.
class BitSource {
public:
    BitSource(const std::uint8_t* data, std::size_t size) : m_next(data), m_end(data + size) {}

    // Keeps at least 32 bits in the buffer while the data lasts.
    void fill()
    {
        if (m_count >= 32 || m_stopped)
            return;
        // Eight bytes without an FF among them go in at once.
        if (m_end - m_next >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_next, 8);
            word = __builtin_bswap64(word);
            const std::uint64_t inverted = ~word;
            const bool hasFF = ((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) != 0;
            if (!hasFF) {
                const int bytes = (64 - m_count) >> 3;
                const std::uint64_t taken = bytes == 8 ? word : word >> (64 - 8 * bytes);
                m_buffer |= taken << (64 - m_count - 8 * bytes);
                m_count += 8 * bytes;
                m_next += bytes;
                return;
            }
        }
        while (m_count <= 56) {
            if (m_next == m_end) {
                m_stopped = true;
                return;
            }
            std::uint8_t byte = *m_next;
            if (byte == 0xFF) {
                if (m_end - m_next < 2 || m_next[1] != 0x00) {
                    m_stopped = true;  // a marker, fill bytes or the end of the data
                    return;
                }
                m_next += 2;
            } else {
                ++m_next;
            }
            m_buffer |= std::uint64_t(byte) << (56 - m_count);
            m_count += 8;
        }
    }
    std::uint32_t peek(int bits) const { return std::uint32_t(m_buffer >> (64 - bits)); }
    int count() const { return m_count; }
    // False where the bits are not all there.
    bool drop(int bits)
    {
        if (bits > m_count)
            return false;
        m_buffer <<= bits;
        m_count -= bits;
        return true;
    }
    // Where the data stopped: true when it stopped at a marker (and not at
    // the end of what was given) with fewer than 8 bits of it unread, the
    // padding of its last byte; `marker` is then the marker's second byte.
    bool atMarkerAfterPadding(std::uint8_t& marker)
    {
        fill();
        if (!m_stopped || m_count >= 8 || m_end - m_next < 2)
            return false;
        marker = m_next[1];
        return true;
    }
    // Goes on after the marker that stopped the data.
    void skipMarker()
    {
        m_next += 2;
        m_buffer = 0;
        m_count = 0;
        m_stopped = false;
    }

private:
    const std::uint8_t* m_next;
    const std::uint8_t* m_end;
    std::uint64_t m_buffer = 0;  // the next bits, from the top; the rest zero
    int m_count = 0;
    bool m_stopped = false;
};

}  // namespace

HuffmanScanReader::Table HuffmanScanReader::build(const HuffmanTableSpec& spec, bool dc)
{
    Table t;
    t.present = true;
    t.symbols = spec.symbols;
    t.lookup.assign(std::size_t(1) << LookupBits, Entry {});
    // Canonical codes, as libjpeg assigns them.
    std::int32_t code = 0;
    std::size_t symbol = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = spec.counts[std::size_t(length)];
        t.valueOffset[std::size_t(length)] = std::int32_t(symbol) - code;
        for (int i = 0; i < count && symbol < spec.symbols.size(); ++i, ++symbol, ++code) {
            if (length > LookupBits)
                continue;
            const std::uint8_t value = spec.symbols[symbol];
            const int extra = value & 15;
            Entry e;
            e.bits = std::uint8_t(length + (dc ? value : extra));
            if (dc)
                e.advance = 0;
            else if (extra != 0)
                e.advance = std::uint8_t((value >> 4) + 1);
            else
                e.advance = (value >> 4) == 15 ? 16 : BlockEnd;
            const int spread = LookupBits - length;
            for (std::uint32_t low = 0; low < (1u << spread); ++low)
                t.lookup[(std::uint32_t(code) << spread) | low] = e;
        }
        t.maxCode[std::size_t(length)] = count ? code - 1 : -1;
        code <<= 1;
    }
    t.maxCode[17] = 0x7FFFFFFF;
    if (dc)
        return t;
    t.runs.assign(t.lookup.size(), Run {});
    constexpr std::uint32_t mask = (1u << LookupBits) - 1;
    for (std::uint32_t pattern = 0; pattern <= mask; ++pattern) {
        Run run;
        int used = 0, advance = 0;
        for (;;) {
            const Entry e = t.lookup[(pattern << used) & mask];
            if (e.bits == 0 || e.bits > LookupBits - used)
                break;  // a code or its bits past the pattern's
            if (e.advance == BlockEnd) {
                run = Run {std::uint8_t(used + e.bits), std::uint8_t(advance), true};
                break;
            }
            if (advance + e.advance > 62)
                break;  // past any block's end from its first coefficient on
            used += e.bits;
            advance += e.advance;
            run = Run {std::uint8_t(used), std::uint8_t(advance), false};
        }
        t.runs[pattern] = run;
    }
    return t;
}

HuffmanScanReader::HuffmanScanReader(const std::array<const HuffmanTableSpec*, 4>& dc,
                                     const std::array<const HuffmanTableSpec*, 4>& ac)
{
    for (std::size_t i = 0; i < 4; ++i) {
        if (dc[i])
            m_dc[i] = build(*dc[i], true);
        if (ac[i])
            m_ac[i] = build(*ac[i], false);
    }
}

ScanReading HuffmanScanReader::read(const std::uint8_t* data, std::size_t size, const HuffmanScanLayout& layout) const
{
    for (const HuffmanScanLayout::Block& block : layout.mcuBlocks)
        if (block.dcTable < 0 || block.dcTable > 3 || block.acTable < 0 || block.acTable > 3 ||
            !m_dc[std::size_t(block.dcTable)].present || !m_ac[std::size_t(block.acTable)].present)
            return ScanReading::Unsure;
    BitSource bits(data, size);
    // One code and the bits after it; the number of bits they take and how
    // far along the block they move, in `advance`. False where the data
    // holds no such code or ends before its bits.
    auto next = [&bits](const Table& table, int& advance) {
        bits.fill();
        const Entry e = table.lookup[bits.peek(LookupBits)];
        if (e.bits != 0) {
            advance = e.advance;
            return bits.drop(e.bits);
        }
        // Longer than the lookup: libjpeg's canonical decode.
        for (int length = LookupBits + 1; length <= 16; ++length) {
            const std::int32_t code = std::int32_t(bits.peek(length));
            if (code <= table.maxCode[std::size_t(length)]) {
                if (length > bits.count())
                    return false;
                const std::size_t index = std::size_t(table.valueOffset[std::size_t(length)] + code);
                if (index >= table.symbols.size())
                    return false;
                const std::uint8_t value = table.symbols[index];
                const int extra = value & 15;
                advance = extra != 0 ? (value >> 4) + 1 : (value >> 4) == 15 ? 16 : BlockEnd;
                return bits.drop(length + extra);
            }
        }
        return false;  // no code: libjpeg's "bad Huffman code"
    };
    unsigned restartNumber = 0;
    std::uint32_t toRestart = layout.restartInterval;
    for (std::uint64_t mcu = 0; mcu < layout.mcus; ++mcu) {
        if (layout.restartInterval != 0) {
            if (toRestart == 0) {
                std::uint8_t marker = 0;
                if (!bits.atMarkerAfterPadding(marker) || marker != 0xD0 + restartNumber)
                    return ScanReading::Unsure;
                bits.skipMarker();
                restartNumber = (restartNumber + 1) & 7;
                toRestart = layout.restartInterval;
            }
            --toRestart;
        }
        for (const HuffmanScanLayout::Block& block : layout.mcuBlocks) {
            // A DC code's symbol is the count of bits after it, which is
            // what an AC code's low four bits are.
            int advance = 0;
            if (!next(m_dc[std::size_t(block.dcTable)], advance))
                return ScanReading::Unsure;
            const Table& ac = m_ac[std::size_t(block.acTable)];
            for (int k = 1; k < BlockEnd;) {
                bits.fill();
                const Run run = ac.runs[bits.peek(LookupBits)];
                if (run.bits != 0 && k + run.advance < BlockEnd) {
                    if (!bits.drop(run.bits))
                        return ScanReading::Unsure;
                    if (run.endsBlock)
                        break;
                    k += run.advance;
                    continue;
                }
                if (!next(ac, advance))
                    return ScanReading::Unsure;
                k += advance;
            }
        }
    }
    std::uint8_t marker = 0;
    return bits.atMarkerAfterPadding(marker) && marker == 0xD9 ? ScanReading::Clean : ScanReading::Unsure;
}

}  // namespace pdfengine::image
