// An open source PDF's pages, read once, and the warnings libqpdf keeps of
// reading it.
#include "pdfengine/pagecopy/sourcepdf.h"

#include <algorithm>

namespace pdfengine {

void dropSourceWarnings(SourcePdf& source) { source.unreadableNames.take(*source.qpdf, *source.input); }

bool SourceObjectSet::insert(QPDFObjGen object)
{
    const int number = object.getObj();
    if (object.getGen() != 0 || number < 0 || number >= MaxBitNumber)
        return m_rest.insert(object).second;
    const auto bit = static_cast<size_t>(number);
    if (bit >= m_bits.size())
        m_bits.resize(std::min(std::max(bit + 1, m_bits.size() * 2), static_cast<size_t>(MaxBitNumber)));
    if (m_bits[bit])
        return false;
    m_bits[bit] = true;
    return true;
}

PageGeometry sourcePageGeometry(SourcePdf& source, int index)
{
    if (!source.lastGeometry || source.lastGeometry->first != index)
        source.lastGeometry.emplace(index, pageGeometry(sourcePages(source).at(static_cast<size_t>(index))));
    return source.lastGeometry->second;
}

const SourcePageList& sourcePages(SourcePdf& source)
{
    if (!source.pages) {
        StoppableObjectStreams* streams = source.objectStreams.get();
        source.pages = readPageTree(*source.qpdf, [streams](QPDFObjGen object) {
            if (streams)
                streams->beforeRead(object);
        });
        // The catalog and the page tree are read: the other objects are
        // read as libqpdf finds them, each object stream stopped alike.
        if (streams)
            streams->readyAll();
        source.pagesWarning = source.pages->warning();
        dropSourceWarnings(source);
    }
    return *source.pages;
}

void addLine(std::string& lines, const std::string& line)
{
    if (!line.empty())
        lines += (lines.empty() ? "" : "; ") + line;
}

}  // namespace pdfengine
