#pragma once
// Flate compression of the plain writer's streams, as qpdf Pipelines.
//
// A Deflater compresses one stream at a time (start ... write ... finish)
// into the Pipeline given to start(), and keeps its zlib states from one
// stream to the next: a document makes its states once, not per stream.
// Resetting a zlib state clears its hash table, which for the usual settings
// costs far more than compressing a page's few hundred bytes of operators;
// data that ends within SmallInput therefore goes through a state with a
// small window and hash, and only longer data through the full one.
//
// Short data is not compressed (see ShortData). A stream whose data may go
// unfiltered (page contents) passes data of up to TinyInput bytes (a page
// drawing one imported page) on as it came (wroteRaw), saving the Flate
// format's own bytes and the /Filter entry too. Otherwise (object streams,
// the cross-reference stream) data of up to StoredInput bytes is stored in
// the Flate format: zlib codes any block with Huffman trees it builds for
// it, some 100 000 instructions whatever the block's length, which for the
// few hundred bytes of a small document's one object stream is a third of
// all the work the document costs beyond its image, to save about 170
// bytes. Page contents of a few hundred bytes, one a page, stay compressed.
// The same input always gives the same bytes.
//
// The zlib states outlive the Deflater that used them: each thread keeps
// one spare of each kind, which the next Deflater on it takes. A thread
// that writes many small documents (one PDF per image) would otherwise make
// and free a state, its hash and window and its output buffer for every
// document, and fault their pages in again each time. A state is reset
// before every stream, so what it did before never shows in its output.
//
// A StringSink collects data whose length must be known before it is
// written (object streams and the cross-reference stream take a direct
// /Length).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/Pipeline.hh>
#include <zlib.h>

namespace pdfengine {

// One zlib deflate state, reset for every stream it compresses. Throws
// std::runtime_error when zlib fails.
class ZStream {
public:
    ZStream(int level, int windowBits, int memLevel);
    ~ZStream();
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
    void reset() { deflateReset(&m_z); }
    // Compresses `data` and passes what zlib produces to `target`; `flush`
    // is zlib's (Z_NO_FLUSH, or Z_FINISH to end the stream).
    void run(const unsigned char* data, size_t length, int flush, Pipeline& target);

private:
    static constexpr std::size_t Chunk = 64 * 1024;
    z_stream m_z{};
    std::unique_ptr<unsigned char[]> m_out;
};

class Deflater : public Pipeline {
public:
    Deflater() : Pipeline("deflate", nullptr) {}
    // Leaves its states to the calling thread's spares.
    ~Deflater() override;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // What becomes of short data (see above).
    enum class ShortData {
        Stored,  // up to StoredInput bytes stored in the Flate format
        Raw,     // up to TinyInput bytes passed on unfiltered
    };
    // Begins a stream whose compressed data goes to `target`.
    void start(Pipeline* target, ShortData shortData = ShortData::Stored)
    {
        m_next = target;
        m_input.clear();
        m_largeActive = false;
        m_finished = false;
        m_shortData = shortData;
        m_wroteRaw = false;
    }
    // Whether finish() passed the data on as it came, unfiltered.
    bool wroteRaw() const { return m_wroteRaw; }
    // Polls the job's stop (throws when it is asked).
    void write(unsigned char const* data, size_t length) override;
    // Ends the stream; a second call does nothing.
    void finish() override;

    // The longest short data (see ShortData).
    static constexpr size_t StoredInput = 512;
    static constexpr size_t TinyInput = 96;

private:
    static constexpr size_t SmallInput = 4096;  // the small state's window
    static_assert(TinyInput <= StoredInput && StoredInput < SmallInput);
    // The kinds of state, by their settings.
    enum Kind { Stored, Small, Large, Kinds };
    // Each state is taken (from the thread's spares, or made) on its first
    // use: a merge of small pages never needs the large one, whose window
    // and hash are the biggest.
    ZStream& state(Kind kind);
    ZStream& stored() { return state(Stored); }
    ZStream& small() { return state(Small); }
    ZStream& large() { return state(Large); }
    std::unique_ptr<ZStream> m_states[Kinds];
    // The states the thread keeps between Deflaters: at most one a kind.
    static thread_local std::unique_ptr<ZStream> s_spares[Kinds];
    std::vector<unsigned char> m_input;
    Pipeline* m_next = nullptr;
    bool m_largeActive = false;
    bool m_finished = false;
    ShortData m_shortData = ShortData::Stored;
    bool m_wroteRaw = false;
};

class StringSink : public Pipeline {
public:
    // Appends what it is given to `target`.
    explicit StringSink(std::string& target) : Pipeline("collected data", nullptr), m_target(target) {}
    void write(unsigned char const* data, size_t length) override
    {
        m_target.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

private:
    std::string& m_target;
};

}  // namespace pdfengine
