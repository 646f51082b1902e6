#pragma once
// libqpdf decodes an object stream whole the first time it needs one of its
// objects, in a pipeline of its own that nothing outside it can stop: a
// stream of a few KB filtered with Flate twice inflates to a gigabyte, which
// takes libqpdf tens of seconds. So each object stream of a source is read
// through a pipe that asks the stop check (stop.h) as the decoded data come:
// libqpdf's own decode of the stream as stored -- its filters, its damage
// and what it says of them as before -- stopped within a chunk of its output.
class QPDF;

namespace pdfengine {

// Once a source is open, before its objects are read: an object stream
// read before (while the file was opened) keeps what libqpdf read of it.
void makeObjectStreamsStoppable(QPDF& q);

}  // namespace pdfengine
