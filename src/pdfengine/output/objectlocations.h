#pragma once
// Where every object the plain writer wrote is, by output number: its offset
// in the file, or the object stream it went in (by the stream's ordinal) and
// its index there; what the cross-reference section tells a reader. Numbers
// are given out densely from 1 (add) and placed when their object is
// written (set, setPacked).
//
// Four bytes an object while offsets stay below 2 GiB and there are fewer
// than 2^23 object streams, eight beyond; the top bit marks an object in an
// object stream. Deques grow without copying what they hold.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace pdfengine {

class ObjectLocations {
public:
    // A cross-reference entry: type 1 (`field2` an offset) or type 2
    // (`field2` the object stream's number, `field3` the index in it).
    struct Entry {
        int type;
        std::uint64_t field2;
        unsigned field3;
    };
    // At most this many objects go in one object stream (the index is a byte).
    static constexpr unsigned MaxPerStream = 256;

    // Numbers the next object (from 1); its place is set when it is written.
    int add()
    {
        if (m_wide.empty())
            m_narrow.push_back(0);
        else
            m_wide.push_back(0);
        return static_cast<int>(size());
    }
    // Object `number` begins at `offset` of the file (never 0: the header
    // is there).
    void set(int number, std::uint64_t offset);
    // Places `number` at `index` of the object stream being filled, whose
    // number streamWritten() gives once it is written.
    void setPacked(int number, unsigned index);
    void streamWritten(int number) { m_streams.push_back(number); }
    // Whether `number` was placed (set or setPacked) since it was numbered.
    bool written(int number) const;
    std::size_t size() const { return m_wide.empty() ? m_narrow.size() : m_wide.size(); }
    // The first number given out but never written, or 0.
    int firstUnwritten() const;
    // Calls f(Entry) for objects 1 to size(); every one must be written.
    template <typename F>
    void forEach(F&& f) const
    {
        const std::uint64_t packed = m_wide.empty() ? NarrowPacked : WidePacked;
        forEachValue([&](std::uint64_t value) {
            if (value & packed) {
                value &= ~packed;
                f(Entry{2, static_cast<std::uint64_t>(m_streams.at(value >> 8)), static_cast<unsigned>(value & 0xFF)});
            } else {
                f(Entry{1, value, 0});
            }
        });
    }

private:
    static constexpr std::uint64_t NarrowPacked = std::uint64_t{1} << 31;
    static constexpr std::uint64_t WidePacked = std::uint64_t{1} << 63;

    void store(int number, std::uint64_t value);
    void widen();
    template <typename F>
    void forEachValue(F&& f) const
    {
        for (std::uint32_t value : m_narrow)
            f(std::uint64_t{value});
        for (std::uint64_t value : m_wide)
            f(value);
    }

    std::deque<std::uint32_t> m_narrow;
    std::deque<std::uint64_t> m_wide;
    std::vector<int> m_streams;  // the object streams' numbers, by ordinal
};

}  // namespace pdfengine
