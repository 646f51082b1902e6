#pragma once
// Type-ahead in a list of names: the characters typed within a short pause
// of each other make one prefix, and the list moves to the first name (from
// the current row on, wrapping) that begins with it, case ignored. Typing
// one character again and again ("d", "d", "d") steps through the names
// with that initial instead, as file managers do. A pause longer than the
// interval starts a new prefix.
#include <QString>
#include <QStringView>

#include <functional>

namespace tamvero::browser {

class TypeAheadSearch {
public:
    explicit TypeAheadSearch(int intervalMs = 1000) : m_intervalMs(intervalMs) {}

    void setInterval(int intervalMs) { m_intervalMs = intervalMs; }
    // Forgets the typed text.
    void reset() { m_typed.clear(); }
    const QString& typed() const { return m_typed; }

    // Adds `text`, typed at `nowMs`, and answers the row to go to, or -1
    // when no name matches (the current row then stays). `current` is the
    // current row or -1; `nameOf` gives a row's name.
    int type(QStringView text, qint64 nowMs, int current, int rowCount,
             const std::function<QString(int)>& nameOf);

private:
    int m_intervalMs;
    qint64 m_lastMs = 0;
    QString m_typed;
};

}  // namespace tamvero::browser
