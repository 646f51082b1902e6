#include "pdfengine/image/faxscanread.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace pdfengine::image {

namespace {

// The run-length codes of T.4 (terminating codes 0-63, make-up codes of
// each colour, and the extended make-up codes both colours share), as bits
// most significant first.
struct RunCode {
    std::uint16_t run;
    const char* bits;
};

constexpr RunCode WhiteCodes[] = {
    {0, "00110101"}, {1, "000111"}, {2, "0111"}, {3, "1000"}, {4, "1011"}, {5, "1100"}, {6, "1110"},
    {7, "1111"}, {8, "10011"}, {9, "10100"}, {10, "00111"}, {11, "01000"}, {12, "001000"}, {13, "000011"},
    {14, "110100"}, {15, "110101"}, {16, "101010"}, {17, "101011"}, {18, "0100111"}, {19, "0001100"},
    {20, "0001000"}, {21, "0010111"}, {22, "0000011"}, {23, "0000100"}, {24, "0101000"}, {25, "0101011"},
    {26, "0010011"}, {27, "0100100"}, {28, "0011000"}, {29, "00000010"}, {30, "00000011"}, {31, "00011010"},
    {32, "00011011"}, {33, "00010010"}, {34, "00010011"}, {35, "00010100"}, {36, "00010101"}, {37, "00010110"},
    {38, "00010111"}, {39, "00101000"}, {40, "00101001"}, {41, "00101010"}, {42, "00101011"}, {43, "00101100"},
    {44, "00101101"}, {45, "00000100"}, {46, "00000101"}, {47, "00001010"}, {48, "00001011"}, {49, "01010010"},
    {50, "01010011"}, {51, "01010100"}, {52, "01010101"}, {53, "00100100"}, {54, "00100101"}, {55, "01011000"},
    {56, "01011001"}, {57, "01011010"}, {58, "01011011"}, {59, "01001010"}, {60, "01001011"}, {61, "00110010"},
    {62, "00110011"}, {63, "00110100"},
    {64, "11011"}, {128, "10010"}, {192, "010111"}, {256, "0110111"}, {320, "00110110"}, {384, "00110111"},
    {448, "01100100"}, {512, "01100101"}, {576, "01101000"}, {640, "01100111"}, {704, "011001100"},
    {768, "011001101"}, {832, "011010010"}, {896, "011010011"}, {960, "011010100"}, {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"}, {1344, "011011010"},
    {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"}, {1600, "010011010"}, {1664, "011000"},
    {1728, "010011011"},
};

constexpr RunCode BlackCodes[] = {
    {0, "0000110111"}, {1, "010"}, {2, "11"}, {3, "10"}, {4, "011"}, {5, "0011"}, {6, "0010"}, {7, "00011"},
    {8, "000101"}, {9, "000100"}, {10, "0000100"}, {11, "0000101"}, {12, "0000111"}, {13, "00000100"},
    {14, "00000111"}, {15, "000011000"}, {16, "0000010111"}, {17, "0000011000"}, {18, "0000001000"},
    {19, "00001100111"}, {20, "00001101000"}, {21, "00001101100"}, {22, "00000110111"}, {23, "00000101000"},
    {24, "00000010111"}, {25, "00000011000"}, {26, "000011001010"}, {27, "000011001011"}, {28, "000011001100"},
    {29, "000011001101"}, {30, "000001101000"}, {31, "000001101001"}, {32, "000001101010"}, {33, "000001101011"},
    {34, "000011010010"}, {35, "000011010011"}, {36, "000011010100"}, {37, "000011010101"}, {38, "000011010110"},
    {39, "000011010111"}, {40, "000001101100"}, {41, "000001101101"}, {42, "000011011010"}, {43, "000011011011"},
    {44, "000001010100"}, {45, "000001010101"}, {46, "000001010110"}, {47, "000001010111"}, {48, "000001100100"},
    {49, "000001100101"}, {50, "000001010010"}, {51, "000001010011"}, {52, "000000100100"}, {53, "000000110111"},
    {54, "000000111000"}, {55, "000000100111"}, {56, "000000101000"}, {57, "000001011000"}, {58, "000001011001"},
    {59, "000000101011"}, {60, "000000101100"}, {61, "000001011010"}, {62, "000001100110"}, {63, "000001100111"},
    {64, "0000001111"}, {128, "000011001000"}, {192, "000011001001"}, {256, "000001011011"},
    {320, "000000110011"}, {384, "000000110100"}, {448, "000000110101"}, {512, "0000001101100"},
    {576, "0000001101101"}, {640, "0000001001010"}, {704, "0000001001011"}, {768, "0000001001100"},
    {832, "0000001001101"}, {896, "0000001110010"}, {960, "0000001110011"}, {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"}, {1280, "0000001010010"},
    {1344, "0000001010011"}, {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
};

constexpr RunCode SharedMakeUpCodes[] = {
    {1792, "00000001000"}, {1856, "00000001100"}, {1920, "00000001101"}, {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

// One colour's codes looked up in two steps: by their first ShortBits bits
// (the codes of short runs, most of them), then, for the longer codes, by
// the first LongBits. Length 0: no code (an EOL, or bits no code begins
// with; in the short lookup: a longer code).
constexpr int ShortBits = 9;
constexpr int LongBits = 13;
struct RunEntry {
    std::uint16_t run = 0;
    std::uint8_t length = 0;
    bool makeUp = false;
};
struct RunTable {
    std::array<RunEntry, 1u << ShortBits> quick {};
    std::vector<RunEntry> full = std::vector<RunEntry>(std::size_t(1) << LongBits);
};

void addCode(RunTable& table, const RunCode& code)
{
    int length = 0;
    std::uint32_t value = 0;
    for (const char* b = code.bits; *b; ++b, ++length)
        value = (value << 1) | std::uint32_t(*b == '1');
    const RunEntry entry {code.run, std::uint8_t(length), code.run >= 64};
    for (std::uint32_t tail = 0; tail < (1u << (LongBits - length)); ++tail)
        table.full[(value << (LongBits - length)) | tail] = entry;
    if (length <= ShortBits) {
        for (std::uint32_t tail = 0; tail < (1u << (ShortBits - length)); ++tail)
            table.quick[(value << (ShortBits - length)) | tail] = entry;
    }
}

template <std::size_t N>
RunTable buildRunTable(const RunCode (&codes)[N])
{
    RunTable table;
    for (const RunCode& code : codes)
        addCode(table, code);
    for (const RunCode& code : SharedMakeUpCodes)
        addCode(table, code);
    return table;
}

const RunTable& whiteTable()
{
    static const RunTable table = buildRunTable(WhiteCodes);
    return table;
}

const RunTable& blackTable()
{
    static const RunTable table = buildRunTable(BlackCodes);
    return table;
}

// The mode codes of T.6 by their first 7 bits: vertical (offset of a1 from
// b1), pass and horizontal. Extensions and EOLs begin with six zeros and
// are none of these.
enum class Mode : std::uint8_t { None, Vertical, Pass, Horizontal };
struct ModeEntry {
    Mode mode = Mode::None;
    std::uint8_t length = 0;
    std::int8_t offset = 0;
};

constexpr std::array<ModeEntry, 128> modeTable()
{
    std::array<ModeEntry, 128> table {};
    struct Code {
        std::uint8_t bits, length;
        ModeEntry entry;
    };
    constexpr Code codes[] = {
        {0b1, 1, {Mode::Vertical, 1, 0}},        {0b011, 3, {Mode::Vertical, 3, 1}},
        {0b010, 3, {Mode::Vertical, 3, -1}},     {0b001, 3, {Mode::Horizontal, 3, 0}},
        {0b0001, 4, {Mode::Pass, 4, 0}},         {0b000011, 6, {Mode::Vertical, 6, 2}},
        {0b000010, 6, {Mode::Vertical, 6, -2}},  {0b0000011, 7, {Mode::Vertical, 7, 3}},
        {0b0000010, 7, {Mode::Vertical, 7, -3}},
    };
    for (const Code& c : codes) {
        const int free = 7 - c.length;
        for (int tail = 0; tail < (1 << free); ++tail)
            table[std::size_t((c.bits << free) | tail)] = c.entry;
    }
    return table;
}
constexpr std::array<ModeEntry, 128> Modes = modeTable();

// The coded bits, most significant first, 64 at a time. Past the data the
// register holds zeros; `available` tells how many of its bits are data.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) { refill(); }

    // At least 32 bits in the register, where the data has them.
    void refill()
    {
        if (m_available >= 32)
            return;
        if (m_size - m_pos >= 8) {
            std::uint64_t v = 0;
            for (int i = 0; i < 8; ++i)
                v = (v << 8) | m_data[m_pos + std::size_t(i)];
            m_bits |= v >> m_available;
            m_pos += std::size_t(63 - m_available) >> 3;
            m_available |= 56;
            return;
        }
        while (m_available <= 56 && m_pos < m_size) {
            m_bits |= std::uint64_t(m_data[m_pos++]) << (56 - m_available);
            m_available += 8;
        }
    }
    std::uint32_t peek(int n) const { return std::uint32_t(m_bits >> (64 - n)); }
    // How many one bits come first, of those that are data (at most 32
    // after a refill).
    int leadingOnes() const { return std::min(std::countl_one(m_bits), m_available); }
    // False where the code would take bits past the data.
    bool consume(int n)
    {
        if (n > m_available)
            return false;
        m_bits <<= n;
        m_available -= n;
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    std::uint64_t m_bits = 0;
    int m_available = 0;
};

// One run of horizontal mode: make-up codes, then a terminating code. False
// on a code no table holds, or a run longer than `most`.
bool readRun(BitReader& bits, const RunTable& table, std::int32_t most, std::int32_t& run)
{
    run = 0;
    for (;;) {
        bits.refill();
        const RunEntry* e = &table.quick[bits.peek(ShortBits)];
        if (e->length == 0)
            e = &table.full[bits.peek(LongBits)];
        if (e->length == 0 || !bits.consume(e->length))
            return false;
        run += e->run;
        if (run > most)
            return false;
        if (!e->makeUp)
            return true;
    }
}

}  // namespace

FaxReading readG4Rows(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0 || width > (1u << 30))
        return FaxReading::Unsure;
    const RunTable& white = whiteTable();
    const RunTable& black = blackTable();
    const std::int32_t w = std::int32_t(width);
    // Changing elements of the reference and coding lines from index 1 on:
    // positions strictly increasing below the width (only the row's end may
    // repeat it), then the width as the imaginary elements past the row's
    // end. Index 0 holds 0, where a vertical code against the first element
    // leaves the search for b1 (libtiff's decoder steps back there as well).
    // The line before the first is white. A row holds at most width + 2
    // elements (all but its last two strictly increasing below the width).
    constexpr std::size_t Pad = 4;
    std::vector<std::int32_t> ref(std::size_t(width) + 3 + Pad, w), cur(ref.size(), w);
    ref[0] = cur[0] = 0;
    BitReader bits(data, size);
    for (std::uint32_t row = 0; row < height; ++row) {
        // a0 is -1 before the row's first element: an element may then
        // be at 0.
        std::int32_t a0 = -1;
        std::size_t n = 1;  // where the next element goes; n - 1 elements coded, their parity a0's colour
        std::size_t j = 1;  // b1: the first element past a0 of the colour opposite a0's (j - n even)
        while (a0 < w) {
            while (ref[j] <= a0)
                j += 2;
            bits.refill();
            if (const int ones = bits.leadingOnes(); ones > 0) {
                // A series of V0 codes (a single bit each) takes the
                // reference line's elements from b1 on as they are: past a0
                // and in order, each the next one's b1, until the width.
                int taken = 0;
                while (taken < ones && a0 < w) {
                    a0 = ref[j++];
                    cur[n++] = a0;
                    ++taken;
                }
                bits.consume(taken);
                continue;
            }
            const ModeEntry& m = Modes[bits.peek(7)];
            if (m.mode == Mode::Vertical) {
                const std::int32_t a1 = ref[j] + m.offset;
                // a1 past a0 and within the row (one unsigned comparison).
                if (std::uint32_t(a1 - a0 - 1) >= std::uint32_t(w - a0) || !bits.consume(m.length))
                    return FaxReading::Unsure;
                cur[n++] = a1;
                a0 = a1;
                --j;
            } else if (m.mode == Mode::Pass) {
                const std::int32_t b2 = ref[j + 1];
                if (b2 >= w || !bits.consume(m.length))
                    return FaxReading::Unsure;
                a0 = b2;
                j += 2;
            } else if (m.mode == Mode::Horizontal) {
                if (!bits.consume(m.length))
                    return FaxReading::Unsure;
                const bool blackFirst = (n & 1) == 0;
                const std::int32_t start = a0 < 0 ? 0 : a0;
                std::int32_t first = 0, second = 0;
                if (!readRun(bits, blackFirst ? black : white, w - start, first) ||
                    !readRun(bits, blackFirst ? white : black, w - start - first, second))
                    return FaxReading::Unsure;
                // Empty runs only where the row begins white-to-black or
                // ends right after the first run.
                if ((first == 0 && a0 >= 0) || (second == 0 && start + first != w))
                    return FaxReading::Unsure;
                cur[n++] = start + first;
                cur[n++] = start + first + second;
                a0 = start + first + second;
            } else {
                return FaxReading::Unsure;
            }
        }
        // The search for b1 on the next row stops at the width before it
        // reaches what an earlier, longer row left past these.
        std::fill(cur.begin() + std::ptrdiff_t(n), cur.begin() + std::ptrdiff_t(n + Pad), w);
        ref.swap(cur);
    }
    return FaxReading::Clean;
}

}  // namespace pdfengine::image
