#pragma once
// The strips (or tiles) of a TIFF page whose data the file cannot give: a
// byte count of 0, or data that begins or runs past the file's end. libtiff
// fails on each of them; its scanline reader then fails the page, and its
// RGBA reader draws the rows of the strip it read before (it reuses its
// buffer), a picture the file does not hold. The decoders draw them blank
// instead (stored samples of 0, as the rows a separate-plane strip cannot
// give), never asking libtiff for them, and the load's line names them.
#include <cstdint>
#include <string>
#include <vector>

struct tiff;

namespace pdfengine::image {

class SourceFile;

class UnreadableStriles {
public:
    // Looks at every strip (tile) of the current directory once: linear in
    // their count, with memory only for the unreadable ones.
    UnreadableStriles(struct tiff* tif, const SourceFile& file);

    bool contains(std::uint32_t strile) const;
    bool any() const { return !m_striles.empty(); }
    // Whether no strip (tile) can be read at all: nothing to draw.
    bool all() const { return m_striles.size() == m_total && m_total > 0; }
    // The line part that names them, e.g. "TIFF strip 2 of 3 cannot be read
    // (its data begins past the file's end): its rows drawn blank"; empty
    // when there are none.
    std::string line() const;
    // Why a page none of whose strips (tiles) can be read is refused.
    std::string refusal() const;

private:
    bool m_tiled = false;
    std::uint32_t m_total = 0;
    std::vector<std::uint32_t> m_striles;  // in increasing order
    std::string m_firstCause;
};

}  // namespace pdfengine::image
