#pragma once
// The memo of streams written once: streams the document made itself (data
// in memory, at most DataLimit bytes: the clip before every sheet, the same
// watermark), by their text (header and data), with the output number of
// the first one met. An equal stream met later takes that number instead of
// being written again.
//
// Keys are compared whole, never by a hash alone: a page header is the
// user's text, and two that differ must stay two. The memo keeps at most
// KeyBytes of keys, dropping the one met longest ago, so a stream met on
// every page stays while streams met once (each page's own header) pass
// through.
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pdfengine {

class StreamMemo {
public:
    static constexpr std::size_t KeyBytes = 1024 * 1024;
    // Streams whose data is longer are never looked up.
    static constexpr long long DataLimit = 4096;

    // The number of a stream whose key equals `key`, or 0; a stream found
    // counts as met now.
    int find(const std::string& key);
    // Remembers `key` as written under `number`.
    void add(std::string key, int number);
    // Forgets every stream remembered under a number above `number` (their
    // objects were dropped unwritten with a page left out).
    void forgetAbove(int number);

private:
    struct Entry {
        std::string key;
        int number;
    };
    std::list<Entry> m_order;  // met most recently first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> m_index;  // views of the keys in m_order
    std::size_t m_bytes = 0;
};

}  // namespace pdfengine
