#pragma once
// Receives one stream object's data, compressed or as it goes out, and
// writes the stream object around it. Data up to DirectLengthLimit is
// collected in one buffer, reused from stream to stream (it grows to the
// longest data collected), and the stream gets a direct /Length; longer
// data starts the stream with an indirect /Length, numbered at that moment,
// and goes to the output as it comes, so memory never grows with a stream's
// size. Polls the job's stop on every write.
#include <cstdint>
#include <functional>
#include <string>

#include <qpdf/Pipeline.hh>

#include "pdfengine/output/objectlocations.h"
#include "pdfengine/output/outputsink.h"

namespace pdfengine {

class StreamDataSink : public Pipeline {
public:
    static constexpr std::size_t DirectLengthLimit = 1024 * 1024;

    // An indirect /Length is numbered in `locations`.
    StreamDataSink(OutputSink& out, ObjectLocations& locations)
        : Pipeline("stream data", nullptr), m_out(out), m_locations(locations)
    {
    }
    // Begins a stream. `header` makes the "n 0 obj\n<< ..." text without
    // /Length and the closing >>; it is called once the data has begun or
    // ended, because providers may set dictionary entries (a font's
    // /Length1) as they run.
    void start(std::function<std::string()> header)
    {
        m_header = std::move(header);
        m_buffer.clear();
        m_streaming = false;
        m_length = 0;
        m_lengthObject = 0;
    }
    void write(unsigned char const* data, size_t length) override;
    void finish() override {}
    // Ends the stream; answers the object number of an indirect /Length,
    // which the caller writes (with length()), or 0.
    int end();
    std::uint64_t length() const { return m_length; }

private:
    OutputSink& m_out;
    ObjectLocations& m_locations;
    std::function<std::string()> m_header;
    std::string m_buffer;
    bool m_streaming = false;
    std::uint64_t m_length = 0;
    int m_lengthObject = 0;
};

}  // namespace pdfengine
