#pragma once
// libqpdf decodes an object stream whole the first time it needs one of its
// objects, in a pipeline of its own that nothing outside it can stop: a
// stream of a few KB filtered with Flate twice inflates to a gigabyte, which
// takes libqpdf tens of seconds. So each object stream of a source is read
// through a pipe that asks the stop check (stop.h) as the decoded data come:
// libqpdf's own decode of the stream as stored -- its filters, its damage
// and what it says of them as before -- stopped within a chunk of its output.
//
// A stream is readied so when the first object it holds is about to be
// read, as libqpdf would read it: the catalog and the page tree first, in
// their order, and the other streams after them. Reading a stream out of
// that order changes what libqpdf makes of a damaged file: the first stream
// whose entry in a damaged cross-reference stream cannot be read sets off
// libqpdf's reconstruction of the table, which can lose the catalog that
// had not been read yet.
#include <memory>
#include <utility>
#include <vector>

#include <qpdf/QPDFObjGen.hh>

class QPDF;

namespace pdfengine {

class StoppableObjectStreams {
public:
    // Of a source just opened (QPDF::processInputSource), whose objects
    // are not read yet but for those libqpdf read while it opened it (an
    // object stream read then keeps what libqpdf read of it).
    explicit StoppableObjectStreams(QPDF& q);
    // Before `object` is first read: readies the object stream that holds
    // it, if any.
    void beforeRead(QPDFObjGen object);
    // Readies every object stream not readied yet (once the catalog and the
    // page tree are read).
    void readyAll();

private:
    void ready(int stream);

    QPDF& m_q;
    std::vector<std::pair<int, int>> m_streamOf;  // object number (generation 0) to stream, sorted
    std::vector<int> m_streams;                   // not readied yet, sorted
    std::shared_ptr<QPDF> m_holder;               // of the copies read as stored
};

}  // namespace pdfengine
