#include "pdfengine/pagecopy/objectstreams.h"

#include "pdfengine/stop.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include <sys/mman.h>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pdfengine {

namespace {

// A failure where the decoded data go (libqpdf's buffer short of memory,
// say), carried past the handler of the decode, which would take it for
// damage to the stream and name the stored copy in its warning, to where
// libqpdf reads the object stream and says what that lost, as it did.
struct DestinationFailed {
    std::exception_ptr failure;
};

// The decoded data of one stream, in one mapping that grows by remapping its
// pages (mremap): no growth copies what came before. libqpdf's own buffer
// grows by copying what it holds into fresh memory, which takes a
// second and more on a loaded machine once it holds hundreds of megabytes,
// and nothing can stop a copy in progress.
class DecodedData {
public:
    DecodedData() = default;
    ~DecodedData() { release(); }
    DecodedData(const DecodedData&) = delete;
    DecodedData& operator=(const DecodedData&) = delete;

    // Throws std::bad_alloc where the process can map no more.
    void append(const unsigned char* data, size_t length)
    {
        if (length > m_capacity - m_size)
            reserve(std::max(m_size + length, std::max(m_capacity * 2, kFirstCapacity)));
        std::memcpy(static_cast<unsigned char*>(m_pages) + m_size, data, length);
        m_size += length;
    }
    // Hands the data to `to` in one write, then gives the pages back.
    void passTo(Pipeline& to)
    {
        if (m_size > 0) {
            // Only the data's pages stay mapped beside the copy `to` makes.
            reserve(m_size);
            to.write(static_cast<const unsigned char*>(m_pages), m_size);
        }
        release();
    }

private:
    static constexpr size_t kFirstCapacity = size_t(1) << 20;

    void reserve(size_t capacity)
    {
        const size_t rounded = (capacity + kGranule - 1) / kGranule * kGranule;
        void* pages = m_pages == nullptr
                          ? ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                          : ::mremap(m_pages, m_capacity, rounded, MREMAP_MAYMOVE);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        m_pages = pages;
        m_capacity = rounded;
    }
    void release()
    {
        if (m_pages != nullptr)
            ::munmap(m_pages, m_capacity);
        m_pages = nullptr;
        m_capacity = m_size = 0;
    }

    // Sizes are whole multiples of every page size Linux uses (4 to 64 KiB),
    // so the mapping's length is what the kernel maps.
    static constexpr size_t kGranule = size_t(1) << 16;
    void* m_pages = nullptr;
    size_t m_capacity = 0;
    size_t m_size = 0;
};

// Keeps the decoded data, asking the stop check before each chunk, and
// passes them on at the decode's end: a stop costs no more than the chunk
// in hand, however much was decoded.
class StopCheckingPipe final : public Pipeline {
public:
    explicit StopCheckingPipe(Pipeline* destination) : Pipeline("object stream, stop checked", destination) {}

    void write(unsigned char const* data, size_t length) override
    {
        pollStop();
        try {
            m_decoded.append(data, length);
        } catch (const std::exception&) {
            throw DestinationFailed{std::current_exception()};
        }
    }
    void finish() override
    {
        passOn();
        try {
            getNext()->finish();
        } catch (const std::exception&) {
            throw DestinationFailed{std::current_exception()};
        }
    }
    // What was decoded and not passed on yet goes on, as it would have gone
    // chunk by chunk: the decode ended without finishing the pipe.
    void passOn()
    {
        try {
            m_decoded.passTo(*getNext());
        } catch (const std::exception&) {
            throw DestinationFailed{std::current_exception()};
        }
    }

private:
    DecodedData m_decoded;
};

// The data of an object stream: libqpdf's decode of a copy of it as stored,
// kept in a document of its own (`holder`).
class StopCheckedDecode final : public QPDFObjectHandle::StreamDataProvider {
public:
    StopCheckedDecode(std::shared_ptr<QPDF> holder, QPDFObjectHandle stored)
        : StreamDataProvider(true), m_holder(std::move(holder)), m_stored(std::move(stored))
    {
    }

    bool provideStreamData(QPDFObjGen const&, Pipeline* out, bool suppressWarnings, bool willRetry) override
    {
        StopCheckingPipe pipe(out);
        try {
            const bool decoded = m_stored.pipeStreamData(&pipe, 0, qpdf_dl_specialized, suppressWarnings, willRetry);
            pipe.passOn();
            return decoded;
        } catch (const DestinationFailed& e) {
            std::rethrow_exception(e.failure);
        } catch (const std::exception&) {
            // A failure past libqpdf's handling: what was decoded goes on
            // before it, as it did chunk by chunk. A stop drops it.
            try {
                pipe.passOn();
            } catch (const DestinationFailed& e) {
                std::rethrow_exception(e.failure);
            }
            throw;
        }
    }

private:
    std::shared_ptr<QPDF> m_holder;
    QPDFObjectHandle m_stored;
};

}  // namespace

StoppableObjectStreams::StoppableObjectStreams(QPDF& q) : m_q(q)
{
    for (const auto& [object, entry] : q.getXRefTable())
        if (entry.getType() == 2 && object.getGen() == 0) {
            m_streamOf.emplace_back(object.getObj(), entry.getObjStreamNumber());
            m_streams.push_back(entry.getObjStreamNumber());
        }
    std::sort(m_streamOf.begin(), m_streamOf.end());
    std::sort(m_streams.begin(), m_streams.end());
    m_streams.erase(std::unique(m_streams.begin(), m_streams.end()), m_streams.end());
}

void StoppableObjectStreams::beforeRead(QPDFObjGen object)
{
    if (m_streams.empty() || object.getGen() != 0)
        return;
    const auto found = std::lower_bound(m_streamOf.begin(), m_streamOf.end(), std::make_pair(object.getObj(), INT_MIN));
    if (found != m_streamOf.end() && found->first == object.getObj())
        ready(found->second);
}

void StoppableObjectStreams::readyAll()
{
    const std::vector<int> streams = m_streams;
    for (const int number : streams)
        ready(number);
}

void StoppableObjectStreams::ready(int number)
{
    const auto pending = std::lower_bound(m_streams.begin(), m_streams.end(), number);
    if (pending == m_streams.end() || *pending != number)
        return;
    m_streams.erase(pending);
    QPDFObjectHandle stream = m_q.getObjectByID(number, 0);
    if (!stream.isStream())
        return;
    // The copies live in a document of their own: a stream made in the
    // source would have libqpdf read every object of it first (it counts
    // them), object streams and all. A copy reads the stored bytes where
    // the source keeps them (libqpdf copies no data).
    if (!m_holder) {
        m_holder = std::make_shared<QPDF>();
        m_holder->setSuppressWarnings(true);
        m_holder->emptyPDF();
    }
    QPDFObjectHandle stored = m_holder->copyForeignObject(stream);
    stream.replaceStreamData(std::make_shared<StopCheckedDecode>(m_holder, stored), QPDFObjectHandle::newNull(),
                             QPDFObjectHandle::newNull());
}

}  // namespace pdfengine
