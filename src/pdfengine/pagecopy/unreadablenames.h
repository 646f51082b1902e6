#pragma once
// Names of a source that libqpdf cannot read. Private to the engine.
//
// A name written with #00 holds a NUL character, which libqpdf refuses: it
// reads the name as no name at all, a null in its place where it is a value
// and a made-up key ("/QPDFFake1") where it is a dictionary's key, and
// warns. What the name stood for (a field's value, a resource a page names)
// is gone from the objects read before the output sees them, while readers
// that take such names still show it: the loss is said in a line.

#include <cstddef>
#include <string>
#include <vector>

#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>

namespace pdfengine {

class UnreadableNames {
public:
    // Takes libqpdf's warnings of `q`, which reads `input`, noting the names
    // it could not read among them.
    void take(QPDF& q, InputSource& input);
    // How many were noted so far.
    std::size_t count() const { return m_count; }
    // The line for the names noted after the first `from`; empty when none were.
    std::string line(std::size_t from = 0) const;

    static constexpr std::size_t MaxShown = 3;  // names a line quotes
    static constexpr std::size_t MaxNameBytes = 64;

private:
    std::size_t m_count = 0;
    // The first of them as the file writes them, where it holds them
    // (not inside a compressed object stream); "" elsewhere.
    std::vector<std::string> m_written;
};

}  // namespace pdfengine
