#pragma once
// How much decoded content the reading of a source's content may cost, and
// what a replay or a closing may add to a page. Private to the page copy.

#include <algorithm>
#include <cstdint>

namespace pdfengine {

// Decoded content that the checks of one source (whether a part draws
// alone, partcheck.h; what closes a page's content) may read, in all: a
// floor, and some decoded bytes for each byte the source takes. However
// much its parts inflate (content compressed again and again, a part named
// by page after page), the checks then read a bounded multiple of the
// source. Once it is spent, a part is taken as not drawing alone: the page
// is written another way (joined, or as its form), never with less
// content. The reading of a source's content for the resources its pages
// use (resourceuse.h) has a smaller budget of its own: once that is
// spent, every resource stays.
class ContentReadBudget {
public:
    static constexpr std::uint64_t Floor = 64ull * 1024 * 1024;
    static constexpr std::uint64_t PerStoredByte = 64;
    static constexpr std::uint64_t NamesFloor = 8ull * 1024 * 1024;
    static constexpr std::uint64_t NamesPerStoredByte = 4;

    explicit ContentReadBudget(std::uint64_t bytes) : m_left(bytes) {}
    // The budgets of a source that takes `storedBytes`.
    static ContentReadBudget forSource(std::uint64_t storedBytes)
    {
        return ContentReadBudget(Floor + PerStoredByte * storedBytes);
    }
    static ContentReadBudget forResourceUse(std::uint64_t storedBytes)
    {
        return ContentReadBudget(NamesFloor + NamesPerStoredByte * storedBytes);
    }

    std::uint64_t left() const { return m_left; }
    std::uint64_t spent() const { return m_spent; }
    void spend(std::uint64_t bytes)
    {
        m_spent += bytes;
        m_left -= std::min(bytes, m_left);
    }

private:
    std::uint64_t m_left;
    std::uint64_t m_spent = 0;
};

// What a replay or a closing may add for content of `storedBytes` (the
// bytes its streams take as stored): it goes out with every page that
// draws the content, so it costs no more than the content itself, give or
// take a few operators.
inline std::uint64_t addedBytesBudget(std::uint64_t storedBytes)
{
    constexpr std::uint64_t Floor = 256;
    return storedBytes + Floor;
}

}  // namespace pdfengine
