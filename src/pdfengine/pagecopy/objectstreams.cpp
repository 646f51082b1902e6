#include "pdfengine/pagecopy/objectstreams.h"

#include "pdfengine/stop.h"

#include <exception>
#include <memory>
#include <set>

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

void makeObjectStreamsStoppable(QPDF& q)
{
    std::set<int> streams;
    for (const auto& [object, entry] : q.getXRefTable())
        if (entry.getType() == 2)
            streams.insert(entry.getObjStreamNumber());
    if (streams.empty())
        return;
    // The copies live in a document of their own: a stream made in the
    // source would have libqpdf read every object of it first (it counts
    // them), object streams and all. A copy reads the stored bytes where
    // the source keeps them (libqpdf copies no data).
    auto holder = std::make_shared<QPDF>();
    holder->setSuppressWarnings(true);
    holder->emptyPDF();
    for (const int number : streams) {
        QPDFObjectHandle stream = q.getObjectByID(number, 0);
        if (!stream.isStream())
            continue;
        QPDFObjectHandle stored = holder->copyForeignObject(stream);
        stream.replaceStreamData(std::make_shared<StopCheckedDecode>(holder, stored), QPDFObjectHandle::newNull(),
                                 QPDFObjectHandle::newNull());
    }
}

}  // namespace pdfengine
