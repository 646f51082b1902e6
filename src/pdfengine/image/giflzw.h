#pragma once
// The LZW image data of a GIF frame whose minimum code size is 9 to 11:
// well-formed by the format (codes stay within 12 bits) but beyond giflib,
// which reads at most 8. Indices of up to 11 bits come out; those beyond the
// palette are the caller's to replace.
#include <cstdint>
#include <vector>

namespace pdfengine::image {

class SourceFile;

class GifWideCodeDecoder {
public:
    // The data sub-blocks start at `dataStart`, just after the code size byte.
    GifWideCodeDecoder(const SourceFile& file, std::uint64_t dataStart, int minimumCodeSize);

    // Fills `indices` with the next pixels. Answers null, or why the data
    // could not give them all (the same reasons the giflib path gives).
    const char* read(std::vector<std::uint16_t>& indices);

    // The code sizes this decoder reads (giflib reads those below).
    static bool handles(int minimumCodeSize) { return minimumCodeSize >= 9 && minimumCodeSize <= 11; }

private:
    static constexpr int MaxCodes = 4096;  // 12-bit codes
    // The next code of the data, -1 at the end of the sub-blocks, -2 when the
    // file ends inside them.
    int nextCode();
    void resetTable();

    const SourceFile& m_file;
    std::uint64_t m_position;
    int m_minimumCodeSize;
    int m_clearCode;
    int m_codeSize = 0;
    int m_nextFree = 0;
    int m_previous = -1;
    std::uint32_t m_bits = 0;       // bits read ahead, least significant first
    int m_bitCount = 0;
    std::uint8_t m_block[255] = {};  // the current sub-block
    int m_blockAt = 0;
    int m_blockLength = 0;
    bool m_blocksEnded = false;
    std::uint16_t m_prefix[MaxCodes] = {};
    std::uint16_t m_suffix[MaxCodes] = {};
    std::uint16_t m_first[MaxCodes] = {};  // first index of each code's string
    std::vector<std::uint16_t> m_pending;  // a decoded string not yet handed out, reversed
};

}  // namespace pdfengine::image
