/*
 * Buffers each stream's input until its length is known or exceeds SmallInput, then routes it to
 * one of three zlib states: unfiltered, stored at level 0, the small-window state, or the
 * full-window state for longer data. States are taken lazily from the thread's spares or made on
 * first use, reset before each stream, and handed back to the spares when the Deflater is
 * destroyed.
 */
#include "pdfengine/output/deflater.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "pdfengine/stop.h"

namespace pdfengine {

// The output buffer is left uninitialised: only what zlib writes into it is
// ever touched.
ZStream::ZStream(int level, int windowBits, int memLevel) : m_out(new unsigned char[Chunk])
{
    if (deflateInit2(&m_z, level, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot be initialised");
}

ZStream::~ZStream() { deflateEnd(&m_z); }

void ZStream::run(const unsigned char* data, size_t length, int flush, Pipeline& target)
{
    do {
        // zlib counts in uInt: feed very long writes in parts.
        const size_t part = std::min<size_t>(length, 1u << 30);
        m_z.next_in = const_cast<unsigned char*>(data);
        m_z.avail_in = static_cast<uInt>(part);
        data += part;
        length -= part;
        // Only the last part carries the caller's flush, so Z_FINISH is never issued while input
        // remains.
        const int mode = length == 0 ? flush : Z_NO_FLUSH;
        for (;;) {
            m_z.next_out = m_out.get();
            m_z.avail_out = static_cast<uInt>(Chunk);
            int rc = deflate(&m_z, mode);
            if (rc == Z_STREAM_ERROR)
                throw std::runtime_error("zlib compression failed");
            size_t produced = Chunk - m_z.avail_out;
            if (produced)
                target.write(m_out.get(), produced);
            // Without finishing, a full output buffer may mean zlib holds more output, so the loop
            // ends only once input is used up and the buffer was not filled.
            if (mode == Z_FINISH ? rc == Z_STREAM_END : (m_z.avail_in == 0 && m_z.avail_out != 0))
                break;
        }
    } while (length > 0);
}

thread_local std::unique_ptr<ZStream> Deflater::s_spares[Deflater::Kinds];

Deflater::~Deflater()
{
    // A thread keeps one spare per kind; if it already has one, this state is freed with the
    // Deflater.
    for (int kind = 0; kind < Kinds; ++kind)
        if (m_states[kind] && !s_spares[kind])
            s_spares[kind] = std::move(m_states[kind]);
}

ZStream& Deflater::state(Kind kind)
{
    std::unique_ptr<ZStream>& held = m_states[kind];
    if (held)
        return *held;
    if (s_spares[kind]) {
        held = std::move(s_spares[kind]);
        return *held;
    }
    switch (kind) {
    // Level 0 emits stored blocks, so a small window and memLevel 1 are enough.
    case Stored: held = std::make_unique<ZStream>(0, 9, 1); break;
    case Small: held = std::make_unique<ZStream>(Z_DEFAULT_COMPRESSION, 12, 4); break;
    default: held = std::make_unique<ZStream>(Z_DEFAULT_COMPRESSION, MAX_WBITS, 8); break;
    }
    return *held;
}

void Deflater::write(unsigned char const* data, size_t length)
{
    pollStop();
    // For example, 4000 buffered bytes plus a 200-byte write make 4200 > 4096, so the large state
    // starts and is fed the buffered 4000 first.
    if (!m_largeActive && m_input.size() + length <= SmallInput) {
        m_input.insert(m_input.end(), data, data + length);
        return;
    }
    if (!m_largeActive) {
        m_largeActive = true;
        large().reset();
        if (!m_input.empty())
            large().run(m_input.data(), m_input.size(), Z_NO_FLUSH, *m_next);
        m_input.clear();
    }
    large().run(data, length, Z_NO_FLUSH, *m_next);
}

void Deflater::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_largeActive) {
        large().run(nullptr, 0, Z_FINISH, *m_next);
    } else if (m_shortData == ShortData::Raw && m_input.size() <= TinyInput) {
        m_wroteRaw = true;
        m_next->write(m_input.data(), m_input.size());
    } else {
        // Raw data of 97 to 4096 bytes is neither passed on nor stored; it goes through the small
        // state.
        const bool store = m_shortData == ShortData::Stored && m_input.size() <= StoredInput;
        ZStream& z = store ? stored() : small();
        z.reset();
        z.run(m_input.data(), m_input.size(), Z_FINISH, *m_next);
    }
}

}  // namespace pdfengine
