#pragma once
// The output's page tree: one node whose /Kids are the pages written, in
// the order they were written, and whose /Count is their number. It keeps a
// page's output number only, never a handle of it. Written on its own, a
// long /Kids goes out in parts; in an object stream, its text is kept whole
// until the stream is written.
#include <deque>
#include <string>

#include "pdfengine/output/objectlocations.h"
#include "pdfengine/output/objectstreampacker.h"
#include "pdfengine/output/outputsink.h"

namespace pdfengine {

class PageTreeWriter {
public:
    PageTreeWriter(OutputSink& out, ObjectLocations& locations, ObjectStreamPacker& objects)
        : m_out(out), m_locations(locations), m_objects(objects)
    {
    }
    PageTreeWriter(const PageTreeWriter&) = delete;
    PageTreeWriter& operator=(const PageTreeWriter&) = delete;

    // The page written as object `number` is the next kid.
    void addPage(int number) { m_pageNumbers.push_back(number); }
    // Writes the tree as object `number`. `dictionary` is the node's other
    // entries as "<< /Key value ..." without the closing >> (any /Kids or
    // /Count of its own left out). Answers the highest number it names (0
    // with no page).
    int write(int number, std::string dictionary);

private:
    OutputSink& m_out;
    ObjectLocations& m_locations;
    ObjectStreamPacker& m_objects;
    std::deque<int> m_pageNumbers;  // output numbers of the pages written, in order
};

}  // namespace pdfengine
