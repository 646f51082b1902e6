#pragma once
// What libqpdf cannot read of a source, taken from its warnings: names, and
// objects it could not read for want of memory. Private to the engine.
//
// A name written with #00 holds a NUL character, which libqpdf refuses: it
// reads the name as no name at all, a null in its place where it is a value
// and a made-up key ("/QPDFFake1") where it is a dictionary's key, and
// warns. What the name stood for (a field's value, a resource a page names)
// is gone from the objects read before the output sees them, while readers
// that take such names still show it: the loss is said in a line.
//
// An object libqpdf cannot read because the memory runs out (an object
// stream that decodes to gigabytes: libqpdf holds its data whole, twice
// over) becomes a null as well, and so does every other object of that
// object stream, without a further warning; a cross-reference stream that
// cannot be decoded so leaves libqpdf to find the objects by a scan. These
// are said in the same line, naming the objects lost.

#include <cstddef>
#include <string>
#include <vector>

#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>

namespace pdfengine {

class UnreadableNames {
public:
    // Takes libqpdf's warnings of `q`, which reads `input`, noting the names
    // it could not read among them, and the objects it could not read for
    // want of memory. `opening`: the warnings of libqpdf's opening of the
    // file, which decodes nothing but cross-reference streams.
    void take(QPDF& q, InputSource& input, bool opening = false);
    // The same for warnings taken from `q` already.
    void take(const std::vector<QPDFExc>& warnings, QPDF& q, InputSource& input, bool opening);
    // How many names and losses were noted so far.
    std::size_t count() const { return m_count + m_losses.size(); }
    // The line for what was noted after the first `from`; empty when nothing was.
    std::string line(std::size_t from = 0) const;

    // Whether a read ran out of memory.
    bool anyOutOfMemory() const { return !m_losses.empty(); }
    // Takes the warnings of `q` (a source refused as it opens) and answers
    // whether one of them says that a read ran out of memory.
    static bool outOfMemory(QPDF& q);

    static constexpr std::size_t MaxShown = 3;  // names a line quotes
    static constexpr std::size_t MaxNameBytes = 64;
    static constexpr std::size_t MaxObjectsShown = 5;  // objects a loss names

private:
    std::size_t m_count = 0;  // names
    // The first of them as the file writes them, where it holds them
    // (not inside a compressed object stream); "" elsewhere.
    std::vector<std::string> m_written;
    // What was lost for want of memory, one sentence each, with count()
    // when it was noted (names and losses share one count).
    struct Loss {
        std::size_t at;
        std::string what;
    };
    std::vector<Loss> m_losses;
};

}  // namespace pdfengine
