#include "pdfengine/pagecopy/unreadablenames.h"

#include <cstdio>
#include <exception>
#include <string_view>

#include <qpdf/QPDFExc.hh>

namespace pdfengine {

namespace {

// libqpdf's warning of a name holding a NUL character (qpdf 11).
constexpr const char* NulInName = "null character not allowed in name token";

// The name the file writes at `offset`, if a name with #00 starts there.
std::string writtenNameAt(InputSource& input, qpdf_offset_t offset)
{
    if (offset <= 0)
        return {};
    const qpdf_offset_t was = input.tell();
    char bytes[UnreadableNames::MaxNameBytes + 1] = {};
    std::size_t read = 0;
    try {
        input.seek(offset, SEEK_SET);
        read = input.read(bytes, sizeof bytes);
        input.seek(was, SEEK_SET);
    } catch (const std::exception&) {
        return {};
    }
    std::string name;
    for (std::size_t i = 0; i < read; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const bool delimiter = std::string_view("()<>[]{}/%").find(static_cast<char>(c)) != std::string_view::npos;
        if (i > 0 && (c <= ' ' || c >= 127 || delimiter))
            break;
        name += static_cast<char>(c);
    }
    if (name.empty() || name.size() > UnreadableNames::MaxNameBytes || name.front() != '/' || name.find("#00") == std::string::npos)
        return {};
    return name;
}

}  // namespace

void UnreadableNames::take(QPDF& q, InputSource& input)
{
    if (q.numWarnings() == 0)
        return;
    for (const QPDFExc& warning : q.getWarnings()) {
        if (warning.getMessageDetail() != NulInName)
            continue;
        ++m_count;
        if (m_written.size() < MaxShown)
            m_written.push_back(writtenNameAt(input, warning.getFilePosition()));
    }
}

std::string UnreadableNames::line(std::size_t from) const
{
    if (m_count <= from)
        return {};
    const std::size_t n = m_count - from;
    std::string quoted;
    std::size_t shown = 0;
    for (std::size_t i = from; i < m_written.size(); ++i)
        if (!m_written[i].empty()) {
            quoted += (quoted.empty() ? ": " : ", ") + m_written[i];
            ++shown;
        }
    if (!quoted.empty() && shown < n)
        quoted += ", ...";
    return (n == 1 ? std::string("a name that holds") : std::to_string(n) + " names that hold") +
           " a NUL character (#00) cannot be read" + quoted + "; what " + (n == 1 ? "it stands" : "they stand") +
           " for is lost";
}

}  // namespace pdfengine
