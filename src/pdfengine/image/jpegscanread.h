#pragma once
// A quick read of the entropy-coded data of one sequential Huffman scan,
// which finds every code and skips every coefficient's bits without keeping
// a value: the check of a single-scan JPEG, where libjpeg would spend most
// of its time decoding coefficients nobody looks at.
//
// It answers only what it can be sure of. "Clean" means that libjpeg reads
// the scan to its last block and then meets the end-of-image marker without
// a warning: every code is in its table, every block ends within the data,
// restart markers come in their order right after the padding of their
// interval and the end-of-image marker right after the last one. Anything
// else (a code no table holds, data ending early, stray or fill bytes before
// a marker, any other marker) is "unsure": the caller then asks libjpeg,
// whose words the damage is told in.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdfengine::image {

// One Huffman table as the DHT marker gives it: the count of codes of each
// length 1 to 16 and the symbols in code order.
struct HuffmanTableSpec {
    std::array<std::uint8_t, 17> counts {};  // [1..16]
    std::vector<std::uint8_t> symbols;
};

struct HuffmanScanLayout {
    // The blocks of one MCU in coding order, each with its component's
    // place in the scan (for the DC prediction, which is not kept) and its
    // DC and AC table.
    struct Block {
        int dcTable = 0;
        int acTable = 0;
    };
    std::vector<Block> mcuBlocks;
    std::uint64_t mcus = 0;          // in the scan
    std::uint32_t restartInterval = 0;  // MCUs between restart markers; 0: none
};

enum class ScanReading { Clean, Unsure };

class HuffmanScanReader {
public:
    // `dc` and `ac`: the tables the scan's blocks name, by number (0 to 3);
    // a table a block names must be given. The tables must be valid (libjpeg
    // refuses the others before any data is read).
    HuffmanScanReader(const std::array<const HuffmanTableSpec*, 4>& dc, const std::array<const HuffmanTableSpec*, 4>& ac);

    // Reads the data from its first byte after the scan header to the end
    // of what is given.
    ScanReading read(const std::uint8_t* data, std::size_t size, const HuffmanScanLayout& layout) const;

private:
    // A code's entry in the lookup by its first LookupBits bits: the bits
    // the code and the coefficient after it take, and how far it moves
    // along the block (64: the block ends). Length 0: the code is longer.
    static constexpr int LookupBits = 12;
    struct Entry {
        std::uint8_t bits = 0;
        std::uint8_t advance = 0;
    };
    // The lookup of AC codes by their first LookupBits bits that takes as
    // many codes as those bits hold whole within the block: the bits they
    // take, how far along the block the codes before the last move, and
    // whether the last one ends the block.
    struct Run {
        std::uint8_t bits = 0;
        std::uint8_t advance = 0;
        bool endsBlock = false;
    };
    struct Table {
        std::vector<Entry> lookup;
        std::vector<Run> runs;  // AC tables only
        // Codes longer than the lookup, as libjpeg's canonical decode
        // finds them: the largest code of each length and where its
        // symbols start.
        std::array<std::int32_t, 18> maxCode {};
        std::array<std::int32_t, 17> valueOffset {};
        std::vector<std::uint8_t> symbols;
        bool present = false;
    };
    static Table build(const HuffmanTableSpec& spec, bool dc);
    std::array<Table, 4> m_dc;
    std::array<Table, 4> m_ac;
};

}  // namespace pdfengine::image
