/*
 * Copies the PDF bytes into a qpdf Buffer and hands it to a BufferInputSource that owns it, so the
 * caller's string may go away while the QPDF still reads.
 */
#include "pdfengine/pagecopy/memoryinput.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>

#include <cstring>

namespace pdfengine {

std::shared_ptr<InputSource> makeMemoryInput(std::string description, const std::string& bytes)
{
    auto buffer = std::make_unique<Buffer>(bytes.size());
    // An empty Buffer may have no storage, and memcpy with a null pointer is undefined even for
    // length zero.
    if (!bytes.empty())
        std::memcpy(buffer->getBuffer(), bytes.data(), bytes.size());
    // The unique_ptr guards the Buffer until here; from then on the source deletes it
    // (own_memory).
    return std::make_shared<BufferInputSource>(std::move(description), buffer.release(),
                                               /*own_memory=*/true);
}

}  // namespace pdfengine
