/*
 * Keeps the memo newest first in a list, with a map of string_views into the list's own keys. List
 * nodes never move, so the views and iterators stay valid across splices and the erasure of other
 * nodes.
 */
#include "pdfengine/output/streammemo.h"

#include <utility>

namespace pdfengine {

int StreamMemo::find(const std::string& key)
{
    auto found = m_index.find(key);
    if (found == m_index.end())
        return 0;
    // splice relinks the node without copying, so the view and iterator in m_index still hold.
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->number;
}

void StreamMemo::add(std::string key, int number)
{
    m_bytes += key.size();
    m_order.push_front(Entry{std::move(key), number});
    // The view points into the node's own key, not the moved-from parameter.
    m_index.emplace(m_order.front().key, m_order.begin());
    // A single key longer than KeyBytes evicts everything, itself included, leaving the memo
    // empty.
    while (m_bytes > KeyBytes && !m_order.empty()) {
        m_bytes -= m_order.back().key.size();
        m_index.erase(m_order.back().key);
        m_order.pop_back();
    }
}

void StreamMemo::forgetAbove(int number)
{
    for (auto it = m_order.begin(); it != m_order.end();) {
        if (it->number <= number) {
            ++it;
            continue;
        }
        m_bytes -= it->key.size();
        // The index entry goes before the node whose key it views.
        m_index.erase(it->key);
        it = m_order.erase(it);
    }
}

}  // namespace pdfengine
