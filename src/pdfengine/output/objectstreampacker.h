#pragma once
// Where the plain writer puts an object other than a stream: for a document
// of PDF 1.5 and later, in object streams of up to ObjectsPerStream objects
// (or TextLimit bytes of text), each compressed and written as it fills, so
// that only one object stream's text is ever held; for an older one, on its
// own as "n 0 obj ... endobj". Either way ObjectLocations learns where the
// object went.
//
// A CollectedStreamWriter writes a stream whose Flate data is collected
// whole first, to give it a direct /Length: the object streams and the
// cross-reference stream.
#include <cstddef>
#include <string>
#include <string_view>

#include "pdfengine/output/deflater.h"
#include "pdfengine/output/objectlocations.h"
#include "pdfengine/output/outputsink.h"

namespace pdfengine {

class CollectedStreamWriter {
public:
    CollectedStreamWriter(OutputSink& out, ObjectLocations& locations, Deflater& deflater)
        : m_out(out), m_locations(locations), m_deflater(deflater)
    {
    }
    CollectedStreamWriter(const CollectedStreamWriter&) = delete;
    CollectedStreamWriter& operator=(const CollectedStreamWriter&) = delete;
    // Starts a stream: its data goes to the Deflater answered, which
    // collects the compressed bytes until end().
    Deflater& begin();
    // Writes object `number`, the stream begun, whose dictionary text
    // without its closing >> is `header` ("n 0 obj\n<< ...").
    void end(int number, std::string header);

private:
    OutputSink& m_out;
    ObjectLocations& m_locations;
    Deflater& m_deflater;
    std::string m_collected;  // the compressed data; its capacity is reused
    StringSink m_collector{m_collected};
};

class ObjectStreamPacker {
public:
    static constexpr unsigned ObjectsPerStream = 200;
    static constexpr std::size_t TextLimit = 256 * 1024;
    static_assert(ObjectsPerStream <= ObjectLocations::MaxPerStream);

    // `objectStreams`: objects go in object streams (PDF 1.5 and later).
    ObjectStreamPacker(OutputSink& out, ObjectLocations& locations, CollectedStreamWriter& streams,
                       bool objectStreams)
        : m_out(out), m_locations(locations), m_streams(streams), m_objectStreams(objectStreams)
    {
    }
    ObjectStreamPacker(const ObjectStreamPacker&) = delete;
    ObjectStreamPacker& operator=(const ObjectStreamPacker&) = delete;

    bool packs() const { return m_objectStreams; }
    // Writes object `number`, whose text is `body`: in the object stream
    // being filled (written once full), or on its own.
    void place(int number, std::string_view body);
    // Writes the objects collected, if any, as one object stream. Call it
    // before the cross-reference section.
    void flush();

private:
    OutputSink& m_out;
    ObjectLocations& m_locations;
    CollectedStreamWriter& m_streams;
    const bool m_objectStreams;
    // The object stream being filled: its "number offset" pairs and the
    // objects after them.
    std::string m_pairs;
    std::string m_objects;
    unsigned m_count = 0;
};

}  // namespace pdfengine
