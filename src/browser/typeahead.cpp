#include "browser/typeahead.h"

#include <algorithm>

namespace tamvero::browser {

namespace {

bool repeatsOneCharacter(const QString& text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [&](QChar c) { return c.toCaseFolded() == text[0].toCaseFolded(); });
}

}  // namespace

int TypeAheadSearch::type(QStringView text, qint64 nowMs, int current, int rowCount,
                          const std::function<QString(int)>& nameOf)
{
    if (text.isEmpty() || rowCount <= 0)
        return -1;
    if (m_typed.isEmpty() || nowMs - m_lastMs > m_intervalMs || nowMs < m_lastMs)
        m_typed.clear();
    m_lastMs = nowMs;
    m_typed.append(text);

    // One character, or the same one again: the next name with that initial.
    // A longer prefix: the current name still counts when it matches.
    const bool stepping = repeatsOneCharacter(m_typed);
    const QString prefix = stepping ? m_typed.left(1) : m_typed;
    const int start = current < 0 ? 0 : (stepping ? current + 1 : current);
    for (int step = 0; step < rowCount; ++step) {
        const int row = (start + step) % rowCount;
        if (nameOf(row).startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

}  // namespace tamvero::browser
