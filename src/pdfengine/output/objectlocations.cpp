/*
 * Records each numbered object's place in the file, as a plain offset or as a packed value holding
 * a stream ordinal and an index, switching from four-byte to eight-byte storage the first time a
 * value would not fit.
 */
#include "pdfengine/output/objectlocations.h"

namespace pdfengine {

void ObjectLocations::set(int number, std::uint64_t offset)
{
    // Bit 31 marks a packed entry in narrow storage, so an offset of 2 GiB or more needs the wide
    // form.
    if (offset >= NarrowPacked)
        widen();
    store(number, offset);
}

void ObjectLocations::setPacked(int number, unsigned index)
{
    const std::uint64_t ordinal = m_streams.size();
    if (ordinal >= (NarrowPacked >> 8))
        widen();
    // The ordinal is that of the stream still being filled, since streamWritten has not yet added
    // it; ordinal 3 and index 5 store 0x80000305 when narrow.
    store(number, (m_wide.empty() ? NarrowPacked : WidePacked) | ordinal << 8 | index);
}

bool ObjectLocations::written(int number) const
{
    const auto at = static_cast<std::size_t>(number - 1);
    return m_wide.empty() ? m_narrow.at(at) != 0 : m_wide.at(at) != 0;
}

// Offset 0 holds the file header, so a value 0 is an object never written.
int ObjectLocations::firstUnwritten() const
{
    int number = 0;
    int unwritten = 0;
    forEachValue([&](std::uint64_t value) {
        ++number;
        if (value == 0 && unwritten == 0)
            unwritten = number;
    });
    return unwritten;
}

void ObjectLocations::store(int number, std::uint64_t value)
{
    const auto at = static_cast<std::size_t>(number - 1);
    if (m_wide.empty())
        m_narrow[at] = static_cast<std::uint32_t>(value);
    else
        m_wide[at] = value;
}

void ObjectLocations::widen()
{
    if (!m_wide.empty())
        return;
    for (std::uint32_t value : m_narrow)
        m_wide.push_back(value & NarrowPacked ? WidePacked | (value & ~NarrowPacked) : value);
    std::deque<std::uint32_t>().swap(m_narrow);
}

}  // namespace pdfengine
