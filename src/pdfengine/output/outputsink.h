#pragma once
// Where the plain writer's bytes go: a file or a string in memory. The sink
// counts what it was given, which is the offset the next byte lands at (the
// cross-reference section names objects by it), and for a file starts the
// write-back of each finished chunk at once (see startWriteback). Every
// failure to write throws an Error of errc::WriteFailed.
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
    explicit OutputSink(const PlainWriterTarget& target) : m_target(target) {}
    void write(const char* data, std::size_t length);
    void write(std::string_view text) { write(text.data(), text.size()); }
    // Bytes written so far: the offset of the next one.
    std::uint64_t offset() const { return m_offset; }
    // Replaces the digit of "%PDF-1.x" at the file's start, which is known
    // only once the imported sources have had their say.
    void setVersionDigit(char digit);

private:
    void startWriteback();
    static constexpr std::uint64_t WritebackChunk = 8 * 1024 * 1024;
    PlainWriterTarget m_target;
    std::uint64_t m_offset = 0;
    std::uint64_t m_writebackStart = 0;
};

}  // namespace pdfengine
