#include "pdfengine/pagecopy/unreadablenames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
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

// How libqpdf 11 ends the warning of a read that ran out of memory
// (std::bad_alloc's what()), and its warnings of such reads: of the data of
// a stream it decodes ("error decoding stream data for object 6 0: ..."),
// and of an object ("object 5/0: error reading object: ...").
constexpr std::string_view OutOfMemory = "std::bad_alloc";

bool endsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The number of the object a warning's `detail` names after `before`, as
// "N/G" or "N G" followed by ": ".
std::optional<int> objectNamed(const std::string& detail, const char* before)
{
    const std::size_t at = detail.find(before);
    if (at == std::string::npos)
        return std::nullopt;
    int number = 0, generation = 0, consumed = 0;
    const char* rest = detail.c_str() + at + std::strlen(before);
    if (std::sscanf(rest, "%d%*[/ ]%d%n", &number, &generation, &consumed) != 2 || rest[consumed] != ':')
        return std::nullopt;
    return number;
}

// "5, 8, 9, 12, 14 and 3 more": the first of `numbers` (sorted).
std::string someNumbers(const std::vector<int>& numbers, std::size_t shown)
{
    std::string text;
    const std::size_t n = std::min(shown, numbers.size());
    for (std::size_t i = 0; i < n; ++i)
        text += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
    if (numbers.size() > n)
        text += " and " + std::to_string(numbers.size() - n) + " more";
    return text;
}

// The objects kept in object stream `stream`, by number.
std::vector<int> objectsKeptIn(QPDF& q, int stream)
{
    std::vector<int> objects;
    try {
        for (const auto& [og, entry] : q.getXRefTable())
            if (entry.getType() == 2 && entry.getObjStreamNumber() == stream)
                objects.push_back(og.getObj());
    } catch (const std::exception&) {
        objects.clear();
    }
    return objects;
}

// Where the object `number` is kept in an object stream, that stream.
std::optional<int> objectStreamOf(QPDF& q, int number)
{
    try {
        for (const auto& [og, entry] : q.getXRefTable())
            if (og.getObj() == number && entry.getType() == 2)
                return entry.getObjStreamNumber();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

constexpr const char* NeedsMore = "needs more memory than the process can get";

// What is lost with object stream `stream`: libqpdf gives up all of its
// objects at once (all but the first asked for become nulls unannounced).
std::string objectStreamLoss(const std::vector<int>& objects, int stream)
{
    const bool one = objects.size() == 1;
    return std::string(one ? "the object" : "the objects") + " of its object stream " + std::to_string(stream) +
           " (" + someNumbers(objects, UnreadableNames::MaxObjectsShown) + ") cannot be read: decoding it " +
           NeedsMore + "; what " + (one ? "it stands" : "they stand") + " for is lost";
}

// The sentence of a read of `q` that ran out of memory, by its warning's
// `detail`; `opening`: while libqpdf opened the file, when it decodes no
// stream but its cross-reference streams.
std::string memoryLoss(QPDF& q, const std::string& detail, bool opening)
{
    if (opening)
        return std::string("its cross-reference stream cannot be read: it ") + NeedsMore +
               "; the objects were found by a scan";
    if (std::optional<int> stream = objectNamed(detail, "error decoding stream data for object ")) {
        const std::vector<int> objects = objectsKeptIn(q, *stream);
        if (!objects.empty())
            return objectStreamLoss(objects, *stream);
        return "stream " + std::to_string(*stream) + " cannot be decoded: it " + NeedsMore;
    }
    if (std::optional<int> object = objectNamed(detail, "object ")) {
        if (std::optional<int> stream = objectStreamOf(q, *object))
            return objectStreamLoss(objectsKeptIn(q, *stream), *stream);
        return "object " + std::to_string(*object) + " cannot be read: it " + NeedsMore +
               "; what it stands for is lost";
    }
    return "a part of it cannot be read: it " + std::string(NeedsMore);
}

}  // namespace

void UnreadableNames::take(QPDF& q, InputSource& input, bool opening)
{
    if (q.numWarnings() == 0)
        return;
    take(q.getWarnings(), q, input, opening);
}

void UnreadableNames::take(const std::vector<QPDFExc>& warnings, QPDF& q, InputSource& input, bool opening)
{
    for (const QPDFExc& warning : warnings) {
        const std::string& detail = warning.getMessageDetail();
        if (endsWith(detail, OutOfMemory)) {
            // One read that runs out warns once; a stream given up once is
            // not decoded again, so each loss is said once.
            m_losses.push_back({count(), memoryLoss(q, detail, opening)});
            continue;
        }
        if (detail != NulInName)
            continue;
        ++m_count;
        if (m_written.size() < MaxShown)
            m_written.push_back(writtenNameAt(input, warning.getFilePosition()));
    }
}

bool UnreadableNames::outOfMemory(QPDF& q)
{
    for (const QPDFExc& warning : q.getWarnings())
        if (endsWith(warning.getMessageDetail(), OutOfMemory))
            return true;
    return false;
}

std::string UnreadableNames::line(std::size_t from) const
{
    std::string line;
    std::size_t lossesBefore = 0;
    for (const Loss& loss : m_losses) {
        if (loss.at < from)
            ++lossesBefore;
        else
            line += (line.empty() ? "" : "; ") + loss.what;
    }
    const std::size_t namesFrom = from - std::min(from, lossesBefore);
    if (m_count <= namesFrom)
        return line;
    const std::size_t n = m_count - namesFrom;
    std::string quoted;
    std::size_t shown = 0;
    for (std::size_t i = namesFrom; i < m_written.size(); ++i)
        if (!m_written[i].empty()) {
            quoted += (quoted.empty() ? ": " : ", ") + m_written[i];
            ++shown;
        }
    if (!quoted.empty() && shown < n)
        quoted += ", ...";
    const std::string names = (n == 1 ? std::string("a name that holds") : std::to_string(n) + " names that hold") +
                              " a NUL character (#00) cannot be read" + quoted + "; what " +
                              (n == 1 ? "it stands" : "they stand") + " for is lost";
    return names + (line.empty() ? "" : "; ") + line;
}

}  // namespace pdfengine
