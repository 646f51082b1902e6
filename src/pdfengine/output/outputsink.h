#pragma once
// Where the plain writer's bytes go: a file or a string in memory. The sink
// counts what it was given, which is the offset the next byte lands at (the
// cross-reference section names objects by it), and for a file starts the
// write-back of each finished chunk at once (see startWriteback). Every
// failure to write throws an Error of errc::WriteFailed.
//
// The file's first HeadLimit bytes are held until setVersionDigit, which
// sets the digit in them: a small document (one PDF per image) then goes
// out in one write, with no second write of one byte at its start.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pdfengine {

struct PlainWriterTarget {
    FILE* file = nullptr;          // write here, or
    std::string* memory = nullptr;  // append here
};

class OutputSink {
public:
    explicit OutputSink(const PlainWriterTarget& target) : m_target(target)
    {
        if (m_target.file)
            m_head.reserve(8 * 1024);
    }
    void write(const char* data, std::size_t length);
    void write(std::string_view text) { write(text.data(), text.size()); }
    // Bytes written so far: the offset of the next one.
    std::uint64_t offset() const { return m_offset; }
    // Replaces the digit of "%PDF-1.x" at the file's start, which is known
    // only once the imported sources have had their say, and passes on
    // what was held: the last call, after everything is written.
    void setVersionDigit(char digit);

private:
    static constexpr std::size_t HeadLimit = 64 * 1024;
    // Writes the bytes held to the file; from then on bytes go straight on.
    void releaseHead();
    void startWriteback();
    static constexpr std::uint64_t WritebackChunk = 8 * 1024 * 1024;
    PlainWriterTarget m_target;
    std::uint64_t m_offset = 0;
    std::uint64_t m_writebackStart = 0;
    std::string m_head;  // the file's first bytes, held (see above)
    bool m_holding = true;
};

}  // namespace pdfengine
