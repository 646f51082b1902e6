/*
 * Finds the strips or tiles of the current TIFF directory whose stored offset and byte count the
 * file's size cannot satisfy, and words what was found. The constructor walks every strile once
 * through unreadableCause, keeping the indices of the failing ones in the order met and the cause
 * of the first. Because that order is increasing, contains can binary-search them. line and
 * refusal turn the result into a load's line or a page's refusal, saying strip or tile, rows or
 * pixels, by whether the directory is tiled.
 */
#include "pdfengine/image/tiffunreadable.h"

#include "pdfengine/image/sourcefile.h"

#include <algorithm>
#include <tiffio.h>

namespace pdfengine::image {

namespace {

// Why the file cannot give a strip's data; null when it can.
const char* unreadableCause(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize)
{
    if (length == 0)
        return "its byte count is 0";
    // An offset equal to the size already lies past the last byte, which is at size - 1.
    if (offset >= fileSize)
        return "its data begins past the file's end";
    // The subtraction cannot wrap, because offset < fileSize holds here. For example, offset 90,
    // length 20 and size 100 give 20 > 10, so the data runs past the end.
    if (length > fileSize - offset)
        return "its data runs past the file's end";
    return nullptr;
}

}  // namespace

UnreadableStriles::UnreadableStriles(TIFF* tif, const SourceFile& file)
    : m_tiled(TIFFIsTiled(tif) != 0), m_total(m_tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif))
{
    for (std::uint32_t s = 0; s < m_total; ++s) {
        const char* cause = unreadableCause(TIFFGetStrileOffset(tif, s), TIFFGetStrileByteCount(tif, s), file.size());
        if (!cause)
            continue;
        // Only the first cause is kept; both texts name the first unreadable strile alone.
        if (m_striles.empty())
            m_firstCause = cause;
        // s only grows, so m_striles stays sorted, as contains' binary search needs.
        m_striles.push_back(s);
    }
}

bool UnreadableStriles::contains(std::uint32_t strile) const
{
    return std::binary_search(m_striles.begin(), m_striles.end(), strile);
}

std::string UnreadableStriles::line() const
{
    if (m_striles.empty())
        return {};
    const std::string kind = m_tiled ? "tile" : "strip";
    const std::string drawn = m_tiled ? "pixels" : "rows";
    // Striles are counted from 1 in the text: index 1 of 3 reads "strip 2 of 3".
    const std::string first = kind + " " + std::to_string(m_striles.front() + 1);
    const std::string of = " of " + std::to_string(m_total);
    if (m_striles.size() == 1)
        return "TIFF " + first + of + " cannot be read (" + m_firstCause + "): its " + drawn + " drawn blank";
    // For example, striles 1 and 3 of 5 give "2 of 5 TIFF strips cannot be read (the first, strip
    // 2: ...)".
    return std::to_string(m_striles.size()) + of + " TIFF " + kind + "s cannot be read (the first, " + first + ": " +
           m_firstCause + "): their " + drawn + " drawn blank";
}

// Worded for a page none of whose striles can be read (all()); a single-strile page gets the
// shorter form.
std::string UnreadableStriles::refusal() const
{
    const std::string kind = m_tiled ? "tile" : "strip";
    if (m_total == 1)
        return "TIFF image data cannot be read: " + m_firstCause + " (its one " + kind + ")";
    return "TIFF image data cannot be read: none of its " + std::to_string(m_total) + " " + kind + "s (the first: " +
           m_firstCause + ")";
}

}  // namespace pdfengine::image
