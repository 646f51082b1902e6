#include "pdfengine/pagecopy/xrefstreams.h"

#include <algorithm>
#include <climits>
#include <map>
#include <cstdio>
#include <set>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

namespace pdfengine {

namespace {

// The rule for a predictor row of a cross-reference stream. Its data are the
// table itself: entries of the sum of /W bytes each, as many as /Index counts
// (or /Size). Writers put one entry in a row; a row may hold several, but
// never more than the whole table, so a row wider than the table cannot be
// right. Rows up to 4 KiB are let be whatever the table (libqpdf copes with
// a small mismatch at the cost of a few KiB), and none may pass 1 MiB
// whatever size the table claims (over 40 000 entries in one row), so that
// libqpdf's two row buffers stay within 2 MiB. A negative width cannot be
// right either. Nor can one given by reference be told: the stream is taken
// as damaged too (writers give these numbers directly).
constexpr long long MinRowLimit = 4 * 1024;
constexpr long long MaxRowLimit = 1024 * 1024;

// Where libqpdf 11.3 looks for the header and for startxref.
constexpr qpdf_offset_t HeaderWindow = 1024;
constexpr qpdf_offset_t StartxrefWindow = 1054;

constexpr size_t ChunkBytes = 64 * 1024;

long long saturatingProduct(long long a, long long b)
{
    long long product = 0;
    return __builtin_mul_overflow(a, b, &product) ? LLONG_MAX : product;
}

long long integerOr(QPDFObjectHandle dict, const char* key, long long fallback)
{
    QPDFObjectHandle value = dict.getKey(key);
    return value.isInteger() ? value.getIntValue() : fallback;
}

// The row a predictor of `parms` decodes by, in bytes (Columns x Colors x
// BitsPerComponent / 8, rounded up), as libqpdf's PNG and TIFF predictors
// size it, up to LLONG_MAX; negative where a factor is. None without a
// predictor.
std::optional<long long> predictorRowBytes(QPDFObjectHandle parms)
{
    if (!parms.isDictionary() || integerOr(parms, "/Predictor", 1) < 2)
        return std::nullopt;
    __extension__ using Wide = unsigned __int128;
    const long long factors[] = {integerOr(parms, "/Columns", 1), integerOr(parms, "/Colors", 1),
                                 integerOr(parms, "/BitsPerComponent", 8)};
    Wide bits = 1;
    bool negative = false;
    for (long long factor : factors) {
        negative = negative != (factor < 0);
        const Wide magnitude = factor < 0 ? Wide(0) - static_cast<Wide>(factor) : static_cast<Wide>(factor);
        if (__builtin_mul_overflow(bits, magnitude, &bits))
            bits = ~Wide(0);
    }
    const Wide bytes = std::min<Wide>(bits / 8 + (bits % 8 != 0 ? 1 : 0), LLONG_MAX);
    return negative ? -static_cast<long long>(bytes) : static_cast<long long>(bytes);
}

// The bytes of the table a cross-reference stream with `dict` holds.
long long tableBytes(QPDFObjectHandle dict)
{
    long long entryBytes = 0;
    QPDFObjectHandle widths = dict.getKey("/W");
    for (int i = 0, n = widths.isArray() ? widths.getArrayNItems() : 0; i < n; ++i) {
        QPDFObjectHandle width = widths.getArrayItem(i);
        if (width.isInteger() && width.getIntValue() > 0)
            entryBytes = std::min(entryBytes + width.getIntValue(), LLONG_MAX / 2);
    }
    long long entries = 0;
    QPDFObjectHandle index = dict.getKey("/Index");
    if (index.isArray()) {
        for (int i = 1, n = index.getArrayNItems(); i < n; i += 2) {
            QPDFObjectHandle count = index.getArrayItem(i);
            if (count.isInteger() && count.getIntValue() > 0)
                entries = std::min(entries + count.getIntValue(), LLONG_MAX / 2);
        }
    } else {
        entries = std::max(0LL, integerOr(dict, "/Size", 0));
    }
    return saturatingProduct(entries, entryBytes);
}

// What is wrong with the predictor rows of a cross-reference stream with
// `dict`, if anything: a row that cannot be right ("a row of N bytes"), or a
// row that cannot be told before libqpdf reads it, because something that
// sizes it is given by reference: libqpdf resolves that through the sections
// it read before, and sizes the rows by whatever it finds there.
std::optional<std::string> damagedRows(QPDFObjectHandle dict)
{
    const std::string byReference = "its predictor given by reference";
    const long long limit = std::clamp(tableBytes(dict), MinRowLimit, MaxRowLimit);
    QPDFObjectHandle parms = dict.getKey("/DecodeParms");
    if (parms.isIndirect())
        return byReference;
    std::vector<QPDFObjectHandle> each = parms.isArray() ? parms.getArrayAsVector() : std::vector{parms};
    for (QPDFObjectHandle item : each) {
        if (item.isIndirect())
            return byReference;
        if (item.isDictionary())
            for (const char* key : {"/Predictor", "/Columns", "/Colors", "/BitsPerComponent"})
                if (item.getKey(key).isIndirect())
                    return byReference;
        std::optional<long long> row = predictorRowBytes(item);
        if (row && (*row < 0 || *row > limit))
            return "a row of " + std::to_string(*row) + " bytes";
    }
    return std::nullopt;
}

std::string readAt(InputSource& input, qpdf_offset_t offset, size_t length)
{
    std::string bytes(length, '\0');
    input.seek(offset, SEEK_SET);
    bytes.resize(input.read(bytes.data(), length));
    return bytes;
}

// Reads the cross-reference sections of one file as libqpdf 11.3 finds them:
// at an offset, after white space, "xref" starts a table whose trailer
// dictionary follows the keyword "trailer"; anything else must be an object
// "n g obj". Each section is read once, and each byte of a table searched
// for its trailer at most once.
class SectionReader {
public:
    struct Section {
        QPDFObjectHandle dict;
        bool xrefStream = false;
    };

    explicit SectionReader(std::shared_ptr<InputSource> input) : m_input(std::move(input))
    {
        m_scratch.setSuppressWarnings(true);
        m_scratch.emptyPDF();
    }

    // The offsets in the file count from its header, as libqpdf counts them.
    void countFrom(qpdf_offset_t header) { m_header = header; }

    // The section at `offset`, unless it was read before or is none.
    std::optional<Section> at(qpdf_offset_t offset)
    {
        if (offset < 0 || offset > LLONG_MAX - m_header)
            return std::nullopt;
        m_input->seek(m_header + offset, SEEK_SET);
        char ch = 0;
        while (m_input->read(&ch, 1) == 1 && QUtil::is_space(ch)) {
        }
        const qpdf_offset_t start = m_input->tell() - 1;
        if (!m_visited.insert(start).second)
            return std::nullopt;
        char keyword[5] = {};
        m_input->seek(start, SEEK_SET);
        if (m_input->read(keyword, sizeof keyword) == sizeof keyword && std::string_view(keyword, 4) == "xref" &&
            QUtil::is_space(keyword[4])) {
            std::optional<qpdf_offset_t> trailer = trailerAfter(m_input->tell());
            if (!trailer)
                return std::nullopt;
            m_input->seek(*trailer, SEEK_SET);
            return Section{parseObject(), false};
        }
        m_input->seek(start, SEEK_SET);
        if (!readToken().isInteger() || !readToken().isInteger() || !readToken().isWord("obj"))
            return std::nullopt;
        Section section{parseObject(), false};
        section.xrefStream = section.dict.isDictionary() && section.dict.getKey("/Type").isNameAndEquals("/XRef") &&
                             readToken().isWord("stream");
        return section;
    }

private:
    QPDFTokenizer::Token readToken() { return m_tokenizer.readToken(m_input, "cross-reference section", true); }

    QPDFObjectHandle parseObject()
    {
        bool empty = false;
        try {
            return QPDFObjectHandle::parse(m_input, "cross-reference section", m_tokenizer, empty, nullptr,
                                           &m_scratch);
        } catch (const std::exception&) {
            return QPDFObjectHandle::newNull();
        }
    }

    // Where the trailer dictionary of the table whose entries start at
    // `from` begins: after the first "trailer" from there (a table's
    // entries hold digits, "n" and "f" only). A search that reaches a part
    // of the file searched before takes what that search found, so that
    // each byte is searched once however many sections name the table.
    std::optional<qpdf_offset_t> trailerAfter(qpdf_offset_t from)
    {
        static constexpr std::string_view keyword = "trailer";
        auto next = m_tables.upper_bound(from);
        if (next != m_tables.begin()) {
            auto before = std::prev(next);
            if (from < before->second.end)
                return before->second.trailer;
        }
        const qpdf_offset_t limit = next == m_tables.end() ? LLONG_MAX : next->first;
        std::optional<qpdf_offset_t> trailer;
        std::string window;  // the bytes from `at`
        qpdf_offset_t at = from;
        for (;;) {
            const std::string chunk = readAt(*m_input, at + static_cast<qpdf_offset_t>(window.size()), ChunkBytes);
            window += chunk;
            if (const size_t found = window.find(keyword); found != std::string::npos) {
                if (at + static_cast<qpdf_offset_t>(found) < limit)
                    trailer = at + static_cast<qpdf_offset_t>(found + keyword.size());
                else
                    trailer = next->second.trailer;
                break;
            }
            if (chunk.empty())
                break;
            if (at + static_cast<qpdf_offset_t>(window.size()) >= limit) {
                trailer = next->second.trailer;
                break;
            }
            const size_t keep = std::min(window.size(), keyword.size() - 1);
            at += static_cast<qpdf_offset_t>(window.size() - keep);
            window.erase(0, window.size() - keep);
        }
        m_tables[from] = TableScan{std::min(limit, trailer.value_or(at + static_cast<qpdf_offset_t>(window.size()))),
                                   trailer};
        return trailer;
    }

    struct TableScan {
        qpdf_offset_t end;
        std::optional<qpdf_offset_t> trailer;
    };

    std::shared_ptr<InputSource> m_input;
    QPDF m_scratch;  // the context the dictionaries' references are parsed in
    QPDFTokenizer m_tokenizer;
    qpdf_offset_t m_header = 0;
    std::set<qpdf_offset_t> m_visited;
    std::map<qpdf_offset_t, TableScan> m_tables;  // by where their entries start
};

// Where libqpdf takes the file to begin: its first header "%PDF-d.d" within
// its first 1024 bytes (0 where there is none).
qpdf_offset_t headerOffset(InputSource& input)
{
    const std::string head = readAt(input, 0, HeaderWindow + 16);
    for (size_t at = head.find("%PDF-"); at != std::string::npos && at < HeaderWindow;
         at = head.find("%PDF-", at + 1)) {
        size_t p = at + 5;
        const auto digits = [&] {
            const size_t first = p;
            while (p < head.size() && QUtil::is_digit(head[p]))
                ++p;
            return p > first;
        };
        if (digits() && p < head.size() && head[p] == '.' && (++p, digits()))
            return static_cast<qpdf_offset_t>(at);
    }
    return 0;
}

// The offset the last "startxref" of the file's end names, if any.
std::optional<qpdf_offset_t> startxref(InputSource& input, qpdf_offset_t header)
{
    input.seek(0, SEEK_END);
    const qpdf_offset_t end = input.tell();
    const qpdf_offset_t from = std::max(header, end - StartxrefWindow);
    const std::string tail = readAt(input, from, static_cast<size_t>(end - from));
    for (size_t at = tail.rfind("startxref"); at != std::string::npos;
         at = at == 0 ? std::string::npos : tail.rfind("startxref", at - 1)) {
        size_t p = at + 9;
        while (p < tail.size() && QUtil::is_space(tail[p]))
            ++p;
        const size_t first = p;
        while (p < tail.size() && QUtil::is_digit(tail[p]))
            ++p;
        if (p == first)
            continue;
        if (p - first > 18)
            return std::nullopt;
        return std::stoll(tail.substr(first, p - first));
    }
    return std::nullopt;
}

// The entries of an xref stream's dictionary that are the file's trailer,
// as a dictionary.
std::string trailerEntries(QPDFObjectHandle dict)
{
    QPDFObjectHandle entries = QPDFObjectHandle::newDictionary();
    for (const char* key : {"/Size", "/Root", "/Info", "/ID", "/Encrypt"})
        if (dict.hasKey(key))
            entries.replaceKey(key, dict.getKey(key));
    return entries.unparse();
}

}  // namespace

std::optional<DamagedXRefStream> findDamagedXRefStream(const std::shared_ptr<InputSource>& input)
{
    const qpdf_offset_t header = headerOffset(*input);
    std::optional<qpdf_offset_t> next = startxref(*input, header);
    SectionReader sections(input);
    sections.countFrom(header);
    std::string trailer;
    for (bool newest = true; next; newest = false) {
        const qpdf_offset_t offset = *next;
        std::optional<SectionReader::Section> section = sections.at(offset);
        if (!section || !section->dict.isDictionary())
            break;
        next.reset();
        if (section->dict.getKey("/Prev").isInteger())
            next = section->dict.getKey("/Prev").getIntValue();
        if (section->xrefStream) {
            if (newest)
                trailer = trailerEntries(section->dict);
            if (std::optional<std::string> damage = damagedRows(section->dict))
                return DamagedXRefStream{offset, *damage, trailer};
            continue;
        }
        // A hybrid file's table: libqpdf reads the stream /XRefStm names
        // too, and follows the table's /Prev, not the stream's.
        QPDFObjectHandle hybrid = section->dict.getKey("/XRefStm");
        if (!hybrid.isInteger())
            continue;
        std::optional<SectionReader::Section> stream = sections.at(hybrid.getIntValue());
        if (stream && stream->xrefStream)
            if (std::optional<std::string> damage = damagedRows(stream->dict))
                return DamagedXRefStream{hybrid.getIntValue(), *damage, trailer};
    }
    return std::nullopt;
}

std::string damagedXRefStreamProblem(const DamagedXRefStream& damaged)
{
    return "its cross-reference stream is damaged (" + damaged.damage + ")";
}

std::string damagedXRefStreamWarning(const DamagedXRefStream& damaged)
{
    return damagedXRefStreamProblem(damaged) + ": the objects were found by a scan";
}

namespace {

// libqpdf 11.3's warnings of its opening: those it gives of a damaged
// cross-reference stream start so, and it gives the one below as it sets
// out to find the objects by a scan instead.
constexpr std::string_view XRefStreamWarning = "Cross-reference stream";
constexpr std::string_view ScanWarning = "Attempting to reconstruct cross-reference table";

// The sizes libqpdf's warning `detail` of a stream's data gives: what they
// decode to against what its entries take ("...has the wrong size;
// expected = 42; actual = 7042").
struct DataSizes {
    unsigned long long expected = 0;
    unsigned long long actual = 0;
};
std::optional<DataSizes> dataSizes(const std::string& detail)
{
    const size_t at = detail.find("expected = ");
    DataSizes sizes;
    if (at == std::string::npos ||
        std::sscanf(detail.c_str() + at, "expected = %llu; actual = %llu", &sizes.expected, &sizes.actual) != 2)
        return std::nullopt;
    return sizes;
}

// Whether data of `sizes` that hold more than the entries of the stream at
// `offset` only fill its last predictor row: a row may hold several
// entries, and the last row of such a stream is whole past its last entry.
bool fillsLastRow(const std::shared_ptr<InputSource>& input, qpdf_offset_t offset, const DataSizes& sizes)
{
    SectionReader sections(input);
    sections.countFrom(headerOffset(*input));
    std::optional<SectionReader::Section> section = sections.at(offset);
    if (!section || !section->xrefStream)
        return false;
    QPDFObjectHandle parms = section->dict.getKey("/DecodeParms");
    if (parms.isArray())
        parms = parms.getArrayNItems() > 0 ? parms.getArrayItem(parms.getArrayNItems() - 1) : QPDFObjectHandle();
    const std::optional<long long> row = predictorRowBytes(parms);
    if (!row || *row <= 0)
        return false;
    const auto rowBytes = static_cast<unsigned long long>(*row);
    return sizes.actual > sizes.expected && sizes.actual % rowBytes == 0 && sizes.actual - sizes.expected < rowBytes;
}

}  // namespace

std::string repairedXRefStreamWarning(const std::vector<QPDFExc>& warnings, const std::shared_ptr<InputSource>& input)
{
    const QPDFExc* damage = nullptr;
    bool scanned = false;
    for (const QPDFExc& warning : warnings) {
        const std::string& detail = warning.getMessageDetail();
        if (!damage && detail.compare(0, XRefStreamWarning.size(), XRefStreamWarning) == 0)
            damage = &warning;
        scanned = scanned || detail == ScanWarning;
    }
    if (!damage)
        return {};
    const std::optional<DataSizes> sizes = dataSizes(damage->getMessageDetail());
    if (sizes && !scanned && fillsLastRow(input, damage->getFilePosition(), *sizes))
        return {};
    const std::string what = sizes ? "its data decodes to " + std::to_string(sizes->actual) +
                                         " bytes where its entries take " + std::to_string(sizes->expected)
                                   : "libqpdf: " + damage->getMessageDetail();
    // Without a scan libqpdf read on: it reads a stream's entries and no
    // further (data too short for them make it scan).
    return "its cross-reference stream is damaged (" + what + "): " +
           (scanned ? "the objects were found by a scan" : "the bytes past its entries were left out");
}

}  // namespace pdfengine
