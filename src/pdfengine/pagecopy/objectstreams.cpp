#include "pdfengine/pagecopy/objectstreams.h"

#include "pdfengine/stop.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>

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

// Passes the decoded data on, asking the stop check before each chunk.
class StopCheckingPipe final : public Pipeline {
public:
    explicit StopCheckingPipe(Pipeline* destination) : Pipeline("object stream, stop checked", destination) {}

    void write(unsigned char const* data, size_t length) override
    {
        pollStop();
        try {
            getNext()->write(data, length);
        } catch (const std::exception&) {
            throw DestinationFailed{std::current_exception()};
        }
    }
    void finish() override
    {
        try {
            getNext()->finish();
        } catch (const std::exception&) {
            throw DestinationFailed{std::current_exception()};
        }
    }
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
            return m_stored.pipeStreamData(&pipe, 0, qpdf_dl_specialized, suppressWarnings, willRetry);
        } catch (const DestinationFailed& e) {
            std::rethrow_exception(e.failure);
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
