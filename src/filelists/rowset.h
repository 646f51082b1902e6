#pragma once
// A set of list rows to look records up in by address: a sorted copy of
// their pointers. For the hundred thousand rows of a large folder it is
// built and searched in a few milliseconds, where a hash set first makes
// a hundred thousand allocations.
#include <algorithm>
#include <vector>

#include "filelists/filelistitem.h"

namespace tamvero::filelists {

class RowSet {
public:
    RowSet() = default;
    template <class It>
    RowSet(It first, It last) : m_rows(first, last)
    {
        std::sort(m_rows.begin(), m_rows.end());
    }
    bool contains(const FileListItem* row) const { return std::binary_search(m_rows.begin(), m_rows.end(), row); }
    bool empty() const { return m_rows.empty(); }

private:
    std::vector<const FileListItem*> m_rows;
};

}  // namespace tamvero::filelists
