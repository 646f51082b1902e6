#include "pdfengine/output/plainwriter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <qpdf/Pipeline.hh>
#include <zlib.h>

#include "pdfengine/error.h"
#include "pdfengine/output/pdfsyntax.h"
#include "pdfengine/output/randombits.h"
#include "pdfengine/stop.h"

namespace pdfengine {

bool isPageTreeNode(QPDFObjectHandle object)
{
    if (!object.isDictionary())
        return false;
    QPDFObjectHandle type = object.getKey("/Type");
    return type.isNameAndEquals("/Page") || type.isNameAndEquals("/Pages");
}

namespace {

// Stream data up to this size gets a direct /Length; longer data is written
// as it comes.
constexpr std::size_t DirectLengthLimit = 1024 * 1024;
constexpr std::size_t DeflateChunk = 64 * 1024;
// Streams the document made whose data is up to this long are written once
// for all that equal them (see StreamMemo).
constexpr long long SharedStreamLimit = 4096;

// The failure of the write just made, with the system's reason.
Error outputWriteFailure() { return Error(errc::WriteFailed, "Writing the output file failed", failedCallError()); }

class Output {
public:
    explicit Output(const PlainWriterTarget& target) : m_target(target) {}
    void write(const char* data, std::size_t length)
    {
        if (length == 0)
            return;
        if (m_target.memory) {
            m_target.memory->append(data, length);
        } else if (std::fwrite(data, 1, length, m_target.file) != length) {
            throw outputWriteFailure();
        }
        m_offset += length;
        if (m_target.file && m_offset - m_writebackStart >= WritebackChunk)
            startWriteback();
    }
    void write(std::string_view text) { write(text.data(), text.size()); }
    std::uint64_t offset() const { return m_offset; }

private:
    // The finished file is synced before it replaces the target. Asking the
    // kernel to start writing each finished chunk back at once lets the disk
    // work while the rest is produced, so the final sync waits only for the
    // tail instead of the whole file. Only a hint: failures are ignored, and
    // the final fsync still decides.
    void startWriteback()
    {
        if (std::fflush(m_target.file) != 0)
            throw outputWriteFailure();
        ::sync_file_range(::fileno(m_target.file), static_cast<off_t>(m_writebackStart),
                          static_cast<off_t>(m_offset - m_writebackStart), SYNC_FILE_RANGE_WRITE);
        m_writebackStart = m_offset;
    }
    static constexpr std::uint64_t WritebackChunk = 8 * 1024 * 1024;
    PlainWriterTarget m_target;
    std::uint64_t m_offset = 0;
    std::uint64_t m_writebackStart = 0;
};

void appendNumber(std::string& out, long long value)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

// True when an object's body is nothing but "n g R": a reader takes such
// an object for the integer n followed by stray tokens, never for the value
// it was meant to hold.
bool isBareReference(std::string_view body)
{
    std::size_t at = 0;
    auto digits = [&] {
        const std::size_t start = at;
        while (at < body.size() && body[at] >= '0' && body[at] <= '9')
            ++at;
        return at > start;
    };
    auto blanks = [&] {
        const std::size_t start = at;
        while (at < body.size() && (body[at] == ' ' || body[at] == '\n' || body[at] == '\r'))
            ++at;
        return at > start;
    };
    blanks();
    if (!digits() || !blanks() || !digits() || !blanks() || at >= body.size() || body[at] != 'R')
        return false;
    ++at;
    blanks();
    return at == body.size();
}

// The writer found its own output inconsistent: the document fails rather
// than a damaged file replacing its target.
[[noreturn]] void failSelfCheck(const std::string& what)
{
    throw Error(errc::Internal, "The output document is inconsistent (" + what + ")");
}

// A real as readers take it; text that is no number (only code can make
// one) fails the document.
void appendReal(std::string& out, const std::string& text)
{
    try {
        appendPdfReal(out, text);
    } catch (const std::invalid_argument&) {
        failSelfCheck("a real number reads \"" + text.substr(0, 40) + "\"");
    }
}

class DocumentWriter;

// Where every object written is, by output number: its offset in the file,
// or the object stream it went in (by the stream's ordinal) and its index
// there. Four bytes each while offsets stay below 2 GiB and there are fewer
// than 2^23 object streams, eight beyond; the top bit marks an object in an
// object stream. Deques grow without copying what they hold.
class ObjectLocations {
public:
    // A cross-reference entry: type 1 (`field2` an offset) or type 2
    // (`field2` the object stream's number, `field3` the index in it).
    struct Entry {
        int type;
        std::uint64_t field2;
        unsigned field3;
    };
    // At most this many objects go in one object stream (the index is a byte).
    static constexpr unsigned MaxPerStream = 256;

    // Numbers the next object (from 1); its place is set when it is written.
    int add()
    {
        if (m_wide.empty())
            m_narrow.push_back(0);
        else
            m_wide.push_back(0);
        return static_cast<int>(size());
    }
    void set(int number, std::uint64_t offset)
    {
        if (offset >= NarrowPacked)
            widen();
        store(number, offset);
    }
    // Places `number` at `index` of the object stream being filled, whose
    // number streamWritten() gives once it is written.
    void setPacked(int number, unsigned index)
    {
        const std::uint64_t ordinal = m_streams.size();
        if (ordinal >= (NarrowPacked >> 8))
            widen();
        store(number, (m_wide.empty() ? NarrowPacked : WidePacked) | ordinal << 8 | index);
    }
    void streamWritten(int number) { m_streams.push_back(number); }
    std::size_t size() const { return m_wide.empty() ? m_narrow.size() : m_wide.size(); }
    // The first number given out but never written, or 0. Offset 0 holds
    // the file header, so no object is ever written there.
    int firstUnwritten() const
    {
        int number = 0;
        int unwritten = 0;
        forEachValue([&](std::uint64_t value) {
            ++number;
            if (value == 0 && unwritten == 0)
                unwritten = number;
        });
        return unwritten;
    }
    // Calls f(Entry) for objects 1 to size(); every one must be written.
    template <typename F>
    void forEach(F&& f) const
    {
        const std::uint64_t packed = m_wide.empty() ? NarrowPacked : WidePacked;
        forEachValue([&](std::uint64_t value) {
            if (value & packed) {
                value &= ~packed;
                f(Entry{2, static_cast<std::uint64_t>(m_streams.at(value >> 8)), static_cast<unsigned>(value & 0xFF)});
            } else {
                f(Entry{1, value, 0});
            }
        });
    }

private:
    static constexpr std::uint64_t NarrowPacked = std::uint64_t{1} << 31;
    static constexpr std::uint64_t WidePacked = std::uint64_t{1} << 63;

    void store(int number, std::uint64_t value)
    {
        const auto at = static_cast<std::size_t>(number - 1);
        if (m_wide.empty())
            m_narrow[at] = static_cast<std::uint32_t>(value);
        else
            m_wide[at] = value;
    }
    void widen()
    {
        if (!m_wide.empty())
            return;
        for (std::uint32_t value : m_narrow)
            m_wide.push_back(value & NarrowPacked ? WidePacked | (value & ~NarrowPacked) : value);
        std::deque<std::uint32_t>().swap(m_narrow);
    }
    template <typename F>
    void forEachValue(F&& f) const
    {
        for (std::uint32_t value : m_narrow)
            f(std::uint64_t{value});
        for (std::uint64_t value : m_wide)
            f(value);
    }

    std::deque<std::uint32_t> m_narrow;
    std::deque<std::uint64_t> m_wide;
    std::vector<int> m_streams;  // the object streams' numbers, by ordinal
};

// Receives one stream's (possibly compressed) data: keeps it while it fits
// the buffer, else starts the stream with an indirect /Length and forwards.
class StreamSink : public Pipeline {
public:
    // The buffer grows to the longest data collected and is then reused.
    explicit StreamSink(DocumentWriter& writer) : Pipeline("stream data", nullptr), m_writer(writer) {}
    // `header` makes the "n 0 obj\n<< ..." text without /Length and the
    // closing >>; it is called once the data has begun or ended, because
    // providers may set dictionary entries (a font's /Length1) as they run.
    void start(std::function<std::string()> header)
    {
        m_header = std::move(header);
        m_buffer.clear();
        m_streaming = false;
        m_length = 0;
        m_lengthObject = 0;
    }
    void write(unsigned char const* data, size_t length) override;
    void finish() override {}
    // Ends the stream; answers the object number of an indirect /Length, or 0.
    int end();
    std::uint64_t length() const { return m_length; }

private:
    DocumentWriter& m_writer;
    std::function<std::string()> m_header;
    std::string m_buffer;
    bool m_streaming = false;
    std::uint64_t m_length = 0;
    int m_lengthObject = 0;
};

// One zlib deflate state, reset for every stream it compresses.
class ZStream {
public:
    // The output buffer is left uninitialised: only what zlib writes into it
    // is ever touched.
    ZStream(int level, int windowBits, int memLevel) : m_out(new unsigned char[DeflateChunk])
    {
        if (deflateInit2(&m_z, level, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib cannot be initialised");
    }
    ~ZStream() { deflateEnd(&m_z); }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
    void reset() { deflateReset(&m_z); }
    void run(const unsigned char* data, size_t length, int flush, Pipeline& target)
    {
        do {
            // zlib counts in uInt: feed very long writes in parts.
            const size_t part = std::min<size_t>(length, 1u << 30);
            m_z.next_in = const_cast<unsigned char*>(data);
            m_z.avail_in = static_cast<uInt>(part);
            data += part;
            length -= part;
            const int mode = length == 0 ? flush : Z_NO_FLUSH;
            for (;;) {
                m_z.next_out = m_out.get();
                m_z.avail_out = static_cast<uInt>(DeflateChunk);
                int rc = deflate(&m_z, mode);
                if (rc == Z_STREAM_ERROR)
                    throw std::runtime_error("zlib compression failed");
                size_t produced = DeflateChunk - m_z.avail_out;
                if (produced)
                    target.write(m_out.get(), produced);
                if (mode == Z_FINISH ? rc == Z_STREAM_END : (m_z.avail_in == 0 && m_z.avail_out != 0))
                    break;
            }
        } while (length > 0);
    }

private:
    z_stream m_z{};
    std::unique_ptr<unsigned char[]> m_out;
};

// Flate compression for every stream of the document. Resetting a zlib
// state clears its hash table, which for the usual settings costs far more
// than compressing a page's few hundred bytes of operators; data that ends
// within SmallInput therefore goes through a state with a small window and
// hash, and only longer data through the full one. Data of a few dozen
// bytes (a page drawing one imported page) is not compressed: building
// Huffman codes for it costs more than a page's other work, and would save
// no bytes. Where its stream may go unfiltered (`rawWhenTiny`), it goes so
// (wroteRaw), and saves the Flate format's own bytes and the /Filter entry
// too; else it is stored in the Flate format uncompressed.
class Deflater : public Pipeline {
public:
    Deflater() : Pipeline("deflate", nullptr) {}
    void start(Pipeline* target, bool rawWhenTiny = false)
    {
        m_next = target;
        m_input.clear();
        m_largeActive = false;
        m_finished = false;
        m_rawWhenTiny = rawWhenTiny;
        m_wroteRaw = false;
    }
    // Whether finish() passed the data on as it came, unfiltered.
    bool wroteRaw() const { return m_wroteRaw; }
    void write(unsigned char const* data, size_t length) override
    {
        pollStop();
        if (!m_largeActive && m_input.size() + length <= SmallInput) {
            m_input.insert(m_input.end(), data, data + length);
            return;
        }
        if (!m_largeActive) {
            m_largeActive = true;
            large().reset();
            if (!m_input.empty())
                large().run(m_input.data(), m_input.size(), Z_NO_FLUSH, *m_next);
            m_input.clear();
        }
        large().run(data, length, Z_NO_FLUSH, *m_next);
    }
    void finish() override
    {
        if (m_finished)
            return;
        m_finished = true;
        if (m_largeActive) {
            large().run(nullptr, 0, Z_FINISH, *m_next);
        } else if (m_rawWhenTiny && m_input.size() <= TinyInput) {
            m_wroteRaw = true;
            m_next->write(m_input.data(), m_input.size());
        } else {
            ZStream& z = m_input.size() <= TinyInput ? tiny() : small();
            z.reset();
            z.run(m_input.data(), m_input.size(), Z_FINISH, *m_next);
        }
    }

private:
    static constexpr size_t TinyInput = 96;
    static constexpr size_t SmallInput = 4096;  // the small state's window
    // Each state is made on its first use: a merge of small pages never
    // needs the large one, whose window and hash are the biggest.
    ZStream& tiny() { return m_tiny ? *m_tiny : m_tiny.emplace(0, 9, 1); }
    ZStream& small() { return m_small ? *m_small : m_small.emplace(Z_DEFAULT_COMPRESSION, 12, 4); }
    ZStream& large() { return m_large ? *m_large : m_large.emplace(Z_DEFAULT_COMPRESSION, MAX_WBITS, 8); }
    std::optional<ZStream> m_tiny;
    std::optional<ZStream> m_small;
    std::optional<ZStream> m_large;
    std::vector<unsigned char> m_input;
    Pipeline* m_next = nullptr;
    bool m_largeActive = false;
    bool m_finished = false;
    bool m_rawWhenTiny = false;
    bool m_wroteRaw = false;
};

// Collects compressed data whose length must be known before it is written
// (object streams and the cross-reference stream take a direct /Length).
class StringSink : public Pipeline {
public:
    explicit StringSink(std::string& target) : Pipeline("collected data", nullptr), m_target(target) {}
    void write(unsigned char const* data, size_t length) override
    {
        m_target.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

private:
    std::string& m_target;
};

// The text of the object stream being filled: its "number offset" pairs and
// the objects after them. It is written once it holds ObjectsPerStream
// objects or TextLimit bytes, so one stream's text is all it ever holds.
class ObjectStreamText {
public:
    static constexpr unsigned ObjectsPerStream = 200;
    static constexpr std::size_t TextLimit = 256 * 1024;
    static_assert(ObjectsPerStream <= ObjectLocations::MaxPerStream);

    // Adds an object; answers its index in the stream.
    unsigned add(int number, std::string_view body)
    {
        appendNumber(m_pairs, number);
        m_pairs += ' ';
        appendNumber(m_pairs, static_cast<long long>(m_objects.size()));
        m_pairs += ' ';
        m_objects += body;
        m_objects += '\n';
        return m_count++;
    }
    bool full() const { return m_count >= ObjectsPerStream || m_objects.size() >= TextLimit; }
    unsigned count() const { return m_count; }
    const std::string& pairs() const { return m_pairs; }
    const std::string& objects() const { return m_objects; }
    void clear()
    {
        m_pairs.clear();
        m_objects.clear();
        m_count = 0;
    }

private:
    std::string m_pairs;
    std::string m_objects;
    unsigned m_count = 0;
};

// Streams the document made itself, by their text (header and data), with
// the output number of the first one met: an equal stream met later takes
// that number instead of being written again (the same clip before every
// sheet, the same watermark). Keys are compared whole, never by a hash
// alone: a page header is the user's text, and two that differ must stay
// two. The memo keeps at most KeyBytes of keys, dropping the one met
// longest ago, so a stream met on every page stays while streams met once
// (each page's own header) pass through.
class StreamMemo {
public:
    static constexpr std::size_t KeyBytes = 1024 * 1024;

    // The number of a stream whose key equals `key`, or 0.
    int find(const std::string& key)
    {
        auto found = m_index.find(key);
        if (found == m_index.end())
            return 0;
        m_order.splice(m_order.begin(), m_order, found->second);
        return found->second->number;
    }
    void add(std::string key, int number)
    {
        m_bytes += key.size();
        m_order.push_front(Entry{std::move(key), number});
        m_index.emplace(m_order.front().key, m_order.begin());
        while (m_bytes > KeyBytes && !m_order.empty()) {
            m_bytes -= m_order.back().key.size();
            m_index.erase(m_order.back().key);
            m_order.pop_back();
        }
    }

private:
    struct Entry {
        std::string key;
        int number;
    };
    std::list<Entry> m_order;  // met most recently first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> m_index;  // views of the keys in m_order
    std::size_t m_bytes = 0;
};

class DocumentWriter {
public:
    DocumentWriter(QPDF& document, const PlainWriterTarget& target, bool objectStreams)
        : m_document(document), m_target(target), m_objectStreams(objectStreams), m_out(target), m_sink(*this)
    {
        // The version digit is written now and set by finish(), when the
        // imported sources have had their say.
        m_out.write(std::string_view("%PDF-1.4\n%\xbf\xf7\xa2\xfe\n"));
    }

    void holdBack(QPDFObjectHandle object)
    {
        if (!object.isIndirect())
            return;
        auto [it, inserted] = m_owners[DocumentOwner].numbers.try_emplace(keyOf(object.getObjGen()), 0);
        if (inserted) {
            it->second = reserveNumber();
            m_deferred.push_back(object);
        }
    }

    void substitute(QPDFObjectHandle placeholder, QPDF& owner, QPDFObjectHandle foreign,
                    std::shared_ptr<void> keepAlive)
    {
        if (!placeholder.isIndirect())
            throw std::logic_error("a substitute needs an indirect placeholder");
        const Owner source = &owner == &m_document ? DocumentOwner : ownerOf(owner, false);
        if (source != DocumentOwner && keepAlive)
            track(m_owners.at(source), keepAlive);
        m_substitutes[{documentOwnerOf(placeholder), keyOf(placeholder.getObjGen())}] =
            Substitute{std::move(foreign), source, std::move(keepAlive)};
    }

    void writeAs(QPDF& owner, QPDFObjectHandle foreign, QPDFObjectHandle body)
    {
        if (!foreign.isIndirect() || body.isIndirect() || &owner == &m_document)
            throw std::logic_error("a source's object is written as a direct value");
        const Owner source = ownerOf(owner, false);
        const unsigned long long key = keyOf(foreign.getObjGen());
        if (m_owners.at(source).numbers.count(key))
            throw std::logic_error("the source's object is numbered already");
        m_bodies[{source, key}] = std::move(body);
    }

    void writePage(QPDFObjectHandle page)
    {
        dropFinishedSources();
        m_pageNumbers.push_back(numberOf(page, documentOwnerOf(page)));
        writePending();
        // Written objects (and those that took an equal stream's number) are
        // needed only as numbers from now on: replacing them with a small
        // placeholder frees their contents (and stream data providers) while
        // every handle keeps its object number. Not null: qpdf drops
        // dictionary entries whose value is null, and later pages may still
        // name these objects.
        for (const QPDFObjGen& og : m_writtenDocumentObjects)
            m_document.replaceObject(og, QPDFObjectHandle::newInteger(0));
        m_writtenDocumentObjects.clear();
    }

    int writtenNumber(QPDFObjectHandle& object)
    {
        if (!object.isIndirect())
            return 0;
        const OwnerState& state = m_owners.at(documentOwnerOf(object));
        auto found = state.numbers.find(keyOf(object.getObjGen()));
        return found == state.numbers.end() ? 0 : found->second;
    }

    void alias(QPDFObjectHandle& placeholder, int number)
    {
        if (!placeholder.isIndirect() || number <= 0 || static_cast<std::size_t>(number) > m_locations.size())
            throw std::logic_error("an alias needs an indirect placeholder and a written object");
        m_owners.at(documentOwnerOf(placeholder)).numbers[keyOf(placeholder.getObjGen())] = number;
    }

    int numberNow(QPDFObjectHandle& object)
    {
        if (!object.isIndirect())
            throw std::logic_error("only an indirect object gets a number");
        return numberOf(object, documentOwnerOf(object));
    }

    void writeReserved(int number, QPDFObjectHandle& object)
    {
        if (!object.isIndirect() || number <= 0 || static_cast<std::size_t>(number) > m_locations.size())
            throw std::logic_error("a reserved number needs an indirect object");
        const Owner owner = documentOwnerOf(object);
        if (!m_owners.at(owner).numbers.try_emplace(keyOf(object.getObjGen()), number).second)
            throw std::logic_error("the object has a number already");
        m_pending.push_back(Pending{object, owner, {}, DocumentOwner});
    }

    void documentSide(const std::shared_ptr<QPDF>& objects)
    {
        OwnerState& state = m_owners.at(ownerOf(*objects, true));
        track(state, objects);
    }

    void releaseObjects(QPDF& objects)
    {
        auto found = m_ownerIds.find(objects.getUniqueId());
        if (found != m_ownerIds.end() && found->second != DocumentOwner)
            dropOwner(found->second);
    }

    void finish(int minor)
    {
        QPDFObjectHandle trailer = m_document.getTrailer();
        QPDFObjectHandle root = trailer.getKey("/Root");
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!root.isIndirect())
            throw std::logic_error("the document has no catalog");
        if (QPDFObjectHandle tree = root.getKey("/Pages"); tree.isIndirect())
            m_pageTree = keyOf(tree.getObjGen());
        int rootNumber = numberOf(root, DocumentOwner);
        int infoNumber = info.isIndirect() && info.isDictionary() ? numberOf(info, DocumentOwner) : 0;
        for (auto& object : m_deferred)
            m_pending.push_back(Pending{std::move(object), DocumentOwner, {}, DocumentOwner});
        m_deferred.clear();
        writePending();
        m_writtenDocumentObjects.clear();
        writeObjectStream();
        checkComplete();
        if (m_objectStreams)
            writeCrossReferenceStream(rootNumber, infoNumber);
        else
            writeCrossReferenceTable(rootNumber, infoNumber);
        setVersion(minor);
    }

    // Called by the sink when a stream outgrows the buffer.
    int reserveNumber()
    {
        return m_locations.add();
    }
    Output& out() { return m_out; }

private:
    // Every number given out was written, and nothing names a number beyond
    // them: a reference to an object that is not there reads as null.
    void checkComplete() const
    {
        if (const int unwritten = m_locations.firstUnwritten())
            failSelfCheck("object " + std::to_string(unwritten) + " is never written");
        if (static_cast<std::size_t>(m_highestReference) > m_locations.size())
            failSelfCheck("object " + std::to_string(m_highestReference) + " is named but never numbered");
    }

    void noteReference(int number) { m_highestReference = std::max(m_highestReference, number); }

    // Objects are numbered per owner: the document itself, a set of one
    // page's own objects (see releaseObjects), or a source PDF whose objects
    // are written straight from it (see substitute).
    using Owner = std::size_t;
    static constexpr Owner DocumentOwner = 0;
    struct OwnerState {
        // (obj << 32 | gen) -> output number (0: written as null).
        std::unordered_map<unsigned long long, int> numbers;
        // The document's side (the document and its pages' objects) or a
        // source's; a source's page objects are written as null.
        bool documentSide = true;
        // What keeps a source (or an image's own objects) open; once gone,
        // no object of it can be met again.
        std::weak_ptr<void> alive;
        bool tracked = false;  // listed in m_liveSources
        unsigned long long uniqueId = 0;  // of its QPDF
    };
    struct Pending {
        QPDFObjectHandle object;
        Owner owner;
        // For a placeholder: the foreign object written under its number.
        QPDFObjectHandle body;
        Owner bodyOwner = DocumentOwner;
    };
    struct Substitute {
        QPDFObjectHandle foreign;
        Owner owner;
        std::shared_ptr<void> keepAlive;
    };

    static unsigned long long keyOf(QPDFObjGen og)
    {
        return (static_cast<unsigned long long>(static_cast<unsigned>(og.getObj())) << 32) |
               static_cast<unsigned>(og.getGen());
    }

    // Owners are told apart by qpdf's unique id, which no later QPDF reuses
    // (an address could be).
    Owner ownerOf(QPDF& qpdf, bool documentSide)
    {
        auto [it, inserted] = m_ownerIds.try_emplace(qpdf.getUniqueId(), m_nextOwner);
        if (inserted) {
            OwnerState& state = m_owners[m_nextOwner++];
            state.documentSide = documentSide;
            state.uniqueId = qpdf.getUniqueId();
        }
        return it->second;
    }

    // The owner of an object of the document's side: the document or the
    // objects of one page.
    Owner documentOwnerOf(QPDFObjectHandle& object)
    {
        QPDF* qpdf = object.getOwningQPDF();
        return !qpdf || qpdf == &m_document ? DocumentOwner : ownerOf(*qpdf, true);
    }

    // An owner that nothing keeps any more (a source closed after its last
    // page, an image closed) gives up its numbers: no later page can reach
    // its objects.
    void dropFinishedSources()
    {
        std::erase_if(m_liveSources, [this](Owner owner) {
            auto found = m_owners.find(owner);
            if (found == m_owners.end())
                return true;
            if (!found->second.alive.expired())
                return false;
            dropOwner(owner);
            return true;
        });
    }

    // Keeps the numbers of an owner while `alive` lives.
    void track(OwnerState& state, const std::shared_ptr<void>& alive)
    {
        state.alive = alive;
        if (!state.tracked) {
            state.tracked = true;
            m_liveSources.push_back(m_ownerIds.at(state.uniqueId));
        }
    }

    void dropOwner(Owner owner)
    {
        if (auto found = m_owners.find(owner); found != m_owners.end()) {
            m_ownerIds.erase(found->second.uniqueId);
            m_owners.erase(found);
        }
        m_substitutes.erase(m_substitutes.lower_bound({owner, 0}), m_substitutes.lower_bound({owner + 1, 0}));
        m_bodies.erase(m_bodies.lower_bound({owner, 0}), m_bodies.lower_bound({owner + 1, 0}));
    }

    void writePending()
    {
        while (!m_pending.empty()) {
            Pending next = std::move(m_pending.front());
            m_pending.pop_front();
            writeObject(next);
            if (next.owner == DocumentOwner)
                m_writtenDocumentObjects.push_back(next.object.getObjGen());
        }
        // What the substitutes reached is written: their owners may go.
        m_liveOwners.clear();
    }

    // The number of an indirect object of `owner` in the output; met for the
    // first time, it is queued for writing. 0 when it is written as null.
    // `mayShare`: the object is met as a reference from an object being
    // written, so it is as final as that object, and a stream the document
    // made may take the number of an equal one (see StreamMemo). An object
    // numbered by the caller (numberNow) may still change: never shared.
    int numberOf(QPDFObjectHandle& object, Owner owner, bool mayShare = false)
    {
        OwnerState& state = m_owners.at(owner);
        auto [it, inserted] = state.numbers.try_emplace(keyOf(object.getObjGen()), 0);
        if (!inserted)
            return it->second;
        if (state.documentSide && mayShare && object.isStream() && !m_substitutes.count({owner, it->first}))
            return numberStream(object, owner);
        if (state.documentSide) {
            if (auto found = m_substitutes.find({owner, it->first}); found != m_substitutes.end()) {
                Substitute substitute = std::move(found->second);
                m_substitutes.erase(found);
                m_liveOwners.push_back(std::move(substitute.keepAlive));
                if (substitute.foreign.isIndirect()) {
                    // Shares the foreign object's number with everything
                    // else that reaches it.
                    int number = numberOf(substitute.foreign, substitute.owner);
                    m_owners.at(owner).numbers[keyOf(object.getObjGen())] = number;
                    return number;
                }
                it->second = reserveNumber();
                m_pending.push_back(Pending{object, owner, std::move(substitute.foreign), substitute.owner});
                return it->second;
            }
        } else if (isPageTreeNode(object)) {
            return 0;
        } else if (auto found = m_bodies.find({owner, it->first}); found != m_bodies.end()) {
            it->second = reserveNumber();
            m_pending.push_back(Pending{object, owner, std::move(found->second), owner});
            m_bodies.erase(found);
            return it->second;
        }
        it->second = reserveNumber();
        m_pending.push_back(Pending{object, owner, {}, DocumentOwner});
        return it->second;
    }

    // `stream`, met for the first time with a number 0 in `owner`'s
    // numbers: the number of an equal stream written before, or a new one.
    int numberStream(QPDFObjectHandle& stream, Owner owner)
    {
        std::optional<std::string> key = sharingKey(stream, owner);
        // Spelling the key numbered what the dictionary names: look again.
        int& number = m_owners.at(owner).numbers.at(keyOf(stream.getObjGen()));
        if (key) {
            if (const int shared = m_sharedStreams.find(*key)) {
                number = shared;
                if (owner == DocumentOwner)
                    m_writtenDocumentObjects.push_back(stream.getObjGen());
                return shared;
            }
        }
        number = reserveNumber();
        if (key)
            m_sharedStreams.add(std::move(*key), number);
        m_pending.push_back(Pending{stream, owner, {}, DocumentOwner});
        return number;
    }

    // The text a stream the document made itself is known by in the memo:
    // its header as written and its data. Nothing for long data or data not
    // in memory: qpdf keeps the /Length of a stream given its data as bytes
    // and drops it for data from a provider (an image as it decodes, a
    // source's stream copied), which is never run here.
    std::optional<std::string> sharingKey(QPDFObjectHandle& stream, Owner owner)
    {
        QPDFObjectHandle length = stream.getDict().getKey("/Length");
        if (!length.isInteger() || length.getIntValue() < 0 || length.getIntValue() > SharedStreamLimit)
            return std::nullopt;
        const std::shared_ptr<Buffer> data = stream.getRawStreamData();
        if (data->getSize() > static_cast<std::size_t>(SharedStreamLimit))
            return std::nullopt;
        // What the header names is numbered as it will be written; a stream
        // among those is not looked up itself (no recursion through streams).
        m_spellingKey = true;
        std::string header;
        try {
            header = streamHeader(stream, owner);
        } catch (...) {
            m_spellingKey = false;
            throw;
        }
        m_spellingKey = false;
        std::string key;
        appendNumber(key, static_cast<long long>(header.size()));
        key += ' ';
        key += header;
        key.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        return key;
    }

    void appendValue(std::string& text, QPDFObjectHandle value, bool topLevel, Owner owner)
    {
        if (!topLevel && value.isIndirect()) {
            // The document's objects and a page's own may refer to each other.
            const Owner referenced = m_owners.at(owner).documentSide ? documentOwnerOf(value) : owner;
            if (int number = numberOf(value, referenced, !m_spellingKey)) {
                noteReference(number);
                appendNumber(text, number);
                text += " 0 R";
            } else {
                text += "null";
            }
            return;
        }
        switch (value.getTypeCode()) {
        case ::ot_integer:
            appendNumber(text, value.getIntValue());
            break;
        case ::ot_name:
            appendPdfName(text, value.getName());
            break;
        case ::ot_string:
            appendPdfString(text, value.getStringValue());
            break;
        case ::ot_real:
            appendReal(text, value.getRealValue());
            break;
        case ::ot_boolean:
            text += value.getBoolValue() ? "true" : "false";
            break;
        case ::ot_array: {
            text += '[';
            bool first = true;
            for (auto& item : value.getArrayAsVector()) {
                if (!first)
                    text += ' ';
                first = false;
                appendValue(text, item, false, owner);
            }
            text += ']';
            break;
        }
        case ::ot_dictionary:
            appendDictionary(text, value, nullptr, owner);
            break;
        case ::ot_stream:
            throw std::logic_error("a stream inside another object");
        case ::ot_null:
        case ::ot_uninitialized:
            text += "null";
            break;
        default:
            // A content operator, an inline image, a reserved object never
            // replaced: no parse of a file makes one a value, so code put it
            // there, and no value written for it would be the one meant.
            failSelfCheck("a value of type " + std::string(value.getTypeName()) + " is no object");
        }
    }

    // "<< /Key value ... " with the closing >> unless `open` is set (streams
    // add /Length first). Keys whose value is null are left out, as PDF reads
    // them as absent anyway.
    void appendDictionary(std::string& text, QPDFObjectHandle dict, const std::vector<std::string>* skip,
                          Owner owner, bool open = false)
    {
        text += "<<";
        for (auto& [key, value] : dict.getDictAsMap()) {
            if (skip && std::find(skip->begin(), skip->end(), key) != skip->end())
                continue;
            if (value.isNull())
                continue;
            text += ' ';
            appendPdfName(text, key);
            text += ' ';
            appendValue(text, value, false, owner);
        }
        if (!open)
            text += " >>";
    }

    void writeObject(Pending& entry)
    {
        const unsigned long long key = keyOf(entry.object.getObjGen());
        int number = m_owners.at(entry.owner).numbers.at(key);
        Owner owner = entry.owner;
        QPDFObjectHandle& object = entry.body.isInitialized() ? entry.body : entry.object;
        if (entry.body.isInitialized())
            owner = entry.bodyOwner;
        if (object.isStream()) {
            writeStream(number, object, owner);
            return;
        }
        if (owner == DocumentOwner && key == m_pageTree && object.isDictionary()) {
            writePageTree(number, object);
            return;
        }
        std::string body;
        appendValue(body, object, true, owner);
        if (isBareReference(body))
            failSelfCheck("object " + std::to_string(number) + " holds nothing but a reference");
        placeObject(number, body);
    }

    // Writes an object other than a stream: in the object stream being
    // filled, or on its own.
    void placeObject(int number, std::string_view body)
    {
        if (m_objectStreams) {
            m_locations.setPacked(number, m_packed.add(number, body));
            if (m_packed.full())
                writeObjectStream();
            return;
        }
        std::string text;
        appendNumber(text, number);
        text += " 0 obj\n";
        text += body;
        text += "\nendobj\n";
        m_locations.set(number, m_out.offset());
        m_out.write(text);
    }

    // Writes the objects collected for an object stream, if any, as one.
    void writeObjectStream()
    {
        if (m_packed.count() == 0)
            return;
        m_collected.clear();
        m_deflater.start(&m_collector);
        m_deflater.write(reinterpret_cast<const unsigned char*>(m_packed.pairs().data()), m_packed.pairs().size());
        m_deflater.write(reinterpret_cast<const unsigned char*>(m_packed.objects().data()),
                         m_packed.objects().size());
        m_deflater.finish();
        const int number = reserveNumber();
        std::string header;
        appendNumber(header, number);
        header += " 0 obj\n<< /Type /ObjStm /N ";
        appendNumber(header, m_packed.count());
        header += " /First ";
        appendNumber(header, static_cast<long long>(m_packed.pairs().size()));
        writeCollected(number, std::move(header));
        m_locations.streamWritten(number);
        m_packed.clear();
    }

    // Writes object `number`, a stream whose header (without its closing
    // >>) is `header` and whose Flate data is m_collected.
    void writeCollected(int number, std::string header)
    {
        header += " /Filter /FlateDecode /Length ";
        appendNumber(header, static_cast<long long>(m_collected.size()));
        header += " >>\nstream\n";
        m_locations.set(number, m_out.offset());
        m_out.write(header);
        m_out.write(m_collected);
        m_out.write("\nendstream\nendobj\n");
    }

    // The page tree: its /Kids are the pages written, in order, and no
    // handle of them is kept. On its own, a long list goes out in parts; in
    // an object stream, its text is kept whole until the stream is written.
    void writePageTree(int number, QPDFObjectHandle& tree)
    {
        static const std::vector<std::string> skip{"/Kids", "/Count"};
        std::string text;
        if (!m_objectStreams) {
            appendNumber(text, number);
            text += " 0 obj\n";
            m_locations.set(number, m_out.offset());
        }
        appendDictionary(text, tree, &skip, DocumentOwner, true);
        text += " /Count ";
        appendNumber(text, static_cast<long long>(m_pageNumbers.size()));
        text += " /Kids [";
        for (int page : m_pageNumbers) {
            if (!m_objectStreams && text.size() > 60'000) {
                m_out.write(text);
                text.clear();
            }
            noteReference(page);
            appendNumber(text, page);
            text += " 0 R ";
        }
        text += "] >>";
        if (m_objectStreams) {
            placeObject(number, text);
        } else {
            text += "\nendobj\n";
            m_out.write(text);
        }
    }

    // Whether the writer compresses a stream's data: unfiltered data whose
    // filtering is not switched off.
    static bool compressedOnWrite(QPDFObjectHandle& stream)
    {
        return stream.getFilterOnWrite() && stream.getDict().getKey("/Filter").isNull();
    }

    // A stream's dictionary as written, without /Length and the closing >>;
    // data the writer compresses gets /FlateDecode in place of its filters
    // (none where it went `raw`, too short to compress: Deflater::wroteRaw).
    std::string streamHeader(QPDFObjectHandle& stream, Owner owner, bool raw = false)
    {
        static const std::vector<std::string> keepFilter{"/Length"};
        static const std::vector<std::string> replaceFilter{"/Length", "/Filter", "/DecodeParms"};
        const bool compress = compressedOnWrite(stream);
        std::string header;
        appendDictionary(header, stream.getDict(), compress ? &replaceFilter : &keepFilter, owner, true);
        if (compress && !raw)
            header += " /Filter /FlateDecode";
        return header;
    }

    void writeStream(int number, QPDFObjectHandle& stream, Owner owner)
    {
        const bool compress = compressedOnWrite(stream);
        m_locations.set(number, m_out.offset());
        m_sink.start([this, stream, owner, number]() mutable {
            std::string header;
            appendNumber(header, number);
            header += " 0 obj\n";
            header += streamHeader(stream, owner, m_deflater.wroteRaw());
            return header;
        });
        // Data that cannot be read (a source file changed or damaged since
        // it was opened) fails the document: never a stream cut short.
        bool filtered = false;
        bool read = false;
        if (compress) {
            m_deflater.start(&m_sink, true);
            read = stream.pipeStreamData(&m_deflater, &filtered, 0, qpdf_dl_none, true, false);
            m_deflater.finish();
        } else {
            read = stream.pipeStreamData(&m_sink, &filtered, 0, qpdf_dl_none, true, false);
        }
        if (!read)
            throw std::runtime_error("the data of a stream cannot be read");
        if (const int lengthObject = m_sink.end()) {
            std::string length;
            appendNumber(length, static_cast<long long>(m_sink.length()));
            placeObject(lengthObject, length);
        }
    }

    // The file identifier, the same for both halves of /ID.
    static std::string documentId()
    {
        static constexpr char digits[] = "0123456789abcdef";
        const std::uint64_t bits[2] = {randomBits(), randomBits()};
        std::string id;
        for (int i = 0; i < 16; ++i) {
            unsigned byte = static_cast<unsigned>(bits[i / 8] >> (8 * (i % 8))) & 0xFF;
            id += digits[byte >> 4];
            id += digits[byte & 15];
        }
        return "[<" + id + "><" + id + ">]";
    }

    // The trailer's entries that both kinds of cross-reference section name.
    void appendTrailerEntries(std::string& text, int rootNumber, int infoNumber)
    {
        text += " /Size ";
        appendNumber(text, static_cast<long long>(m_locations.size() + 1));
        text += " /Root ";
        appendNumber(text, rootNumber);
        text += " 0 R";
        if (infoNumber) {
            text += " /Info ";
            appendNumber(text, infoNumber);
            text += " 0 R";
        }
        text += " /ID ";
        text += documentId();
    }

    void writeFileEnd(std::string text, std::uint64_t xrefOffset)
    {
        text += "startxref\n";
        appendNumber(text, static_cast<long long>(xrefOffset));
        text += "\n%%EOF\n";
        m_out.write(text);
    }

    void writeCrossReferenceTable(int rootNumber, int infoNumber)
    {
        const std::uint64_t xrefOffset = m_out.offset();
        std::string text = "xref\n0 ";
        appendNumber(text, static_cast<long long>(m_locations.size() + 1));
        text += "\n0000000000 65535 f \n";
        // In parts: the table of a long document would be a copy of the
        // offsets in text, twenty bytes each.
        m_locations.forEach([&](const ObjectLocations::Entry& entry) {
            if (text.size() > 60'000) {
                m_out.write(text);
                text.clear();
            }
            char line[32];
            std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(entry.field2));
            text += line;
        });
        text += "trailer\n<<";
        appendTrailerEntries(text, rootNumber, infoNumber);
        text += " >>\n";
        writeFileEnd(std::move(text), xrefOffset);
    }

    // The cross-reference stream that ends a document with object streams:
    // rows of type, offset or object stream, and generation or index, in
    // the fewest bytes that hold the largest, each row stored as its
    // difference from the row above (PNG "Up"), which leaves mostly zeros
    // for Flate. The compressed rows are held for the direct /Length: a
    // byte or two an object, less than the locations themselves.
    void writeCrossReferenceStream(int rootNumber, int infoNumber)
    {
        const int number = reserveNumber();
        const std::uint64_t xrefOffset = m_out.offset();
        m_locations.set(number, xrefOffset);
        // Every offset is below this one and every stream number below the count.
        const std::uint64_t largest = std::max<std::uint64_t>(xrefOffset, m_locations.size());
        int width = 1;
        while (width < 8 && (largest >> (8 * width)) != 0)
            ++width;
        const std::size_t columns = static_cast<std::size_t>(width) + 2;
        std::string row(columns, '\0');
        std::string above(columns, '\0');
        std::string rows;
        m_collected.clear();
        m_deflater.start(&m_collector);
        auto addRow = [&](int type, std::uint64_t field2, unsigned field3) {
            row[0] = static_cast<char>(type);
            for (int i = 0; i < width; ++i)
                row[static_cast<std::size_t>(width - i)] = static_cast<char>((field2 >> (8 * i)) & 0xFF);
            row[columns - 1] = static_cast<char>(field3);
            rows += '\x02';  // the row's PNG filter: Up
            for (std::size_t i = 0; i < columns; ++i)
                rows += static_cast<char>(row[i] - above[i]);
            row.swap(above);
            if (rows.size() > 60'000) {
                m_deflater.write(reinterpret_cast<const unsigned char*>(rows.data()), rows.size());
                rows.clear();
            }
        };
        addRow(0, 0, 0);  // object 0, the head of the (empty) list of free objects
        m_locations.forEach(
            [&](const ObjectLocations::Entry& entry) { addRow(entry.type, entry.field2, entry.field3); });
        m_deflater.write(reinterpret_cast<const unsigned char*>(rows.data()), rows.size());
        m_deflater.finish();

        std::string header;
        appendNumber(header, number);
        header += " 0 obj\n<< /Type /XRef";
        appendTrailerEntries(header, rootNumber, infoNumber);
        header += " /W [1 ";
        appendNumber(header, width);
        header += " 1] /DecodeParms << /Columns ";
        appendNumber(header, static_cast<long long>(columns));
        header += " /Predictor 12 >>";
        writeCollected(number, std::move(header));
        writeFileEnd({}, xrefOffset);
    }

    void setVersion(int minor)
    {
        const char digit = static_cast<char>('0' + std::clamp(minor, 0, 9));
        constexpr std::size_t at = 7;  // "%PDF-1." precedes the digit
        if (m_target.memory) {
            (*m_target.memory)[at] = digit;
            return;
        }
        errno = 0;  // a short write sets none
        if (std::fflush(m_target.file) != 0 || ::pwrite(::fileno(m_target.file), &digit, 1, at) != 1)
            throw outputWriteFailure();
    }

    QPDF& m_document;
    PlainWriterTarget m_target;
    // Objects other than streams go in object streams, and the file ends
    // with a cross-reference stream (PDF 1.5 and later).
    const bool m_objectStreams;
    Output m_out;
    StreamSink m_sink;
    Deflater m_deflater;
    ObjectStreamText m_packed;  // the object stream being filled
    std::string m_collected;  // compressed data written with a direct /Length
    StringSink m_collector{m_collected};
    StreamMemo m_sharedStreams;
    bool m_spellingKey = false;  // while sharingKey() spells a stream's header
    // Objects of the document written (or that took an equal stream's
    // number) since the last page: freed once it is written.
    std::vector<QPDFObjGen> m_writtenDocumentObjects;
    std::unordered_map<Owner, OwnerState> m_owners{{DocumentOwner, OwnerState{}}};
    std::unordered_map<unsigned long long, Owner> m_ownerIds;  // QPDF unique id -> owner
    Owner m_nextOwner = DocumentOwner + 1;
    std::vector<Owner> m_liveSources;  // sources whose numbers are kept
    // By the placeholder's owner and (obj << 32 | gen).
    std::map<std::pair<Owner, unsigned long long>, Substitute> m_substitutes;
    // Objects of sources written as another value (see writeAs), by owner and object.
    std::map<std::pair<Owner, unsigned long long>, QPDFObjectHandle> m_bodies;
    std::vector<std::shared_ptr<void>> m_liveOwners;  // of substitutes met and not yet written
    ObjectLocations m_locations;
    std::deque<int> m_pageNumbers;  // output numbers of the pages written, in order
    unsigned long long m_pageTree = ~0ull;  // the page tree's (obj << 32 | gen)
    std::deque<Pending> m_pending;
    std::vector<QPDFObjectHandle> m_deferred;  // held back until finish()
    int m_highestReference = 0;  // the highest number any written object names
};

void StreamSink::write(unsigned char const* data, size_t length)
{
    pollStop();
    m_length += length;
    if (!m_streaming && m_buffer.size() + length <= DirectLengthLimit) {
        m_buffer.append(reinterpret_cast<const char*>(data), length);
        return;
    }
    if (!m_streaming) {
        m_streaming = true;
        m_lengthObject = m_writer.reserveNumber();
        std::string header = m_header();
        header += " /Length ";
        appendNumber(header, m_lengthObject);
        header += " 0 R >>\nstream\n";
        m_writer.out().write(header);
        m_writer.out().write(m_buffer);
        m_buffer.clear();
    }
    m_writer.out().write(reinterpret_cast<const char*>(data), length);
}

int StreamSink::end()
{
    if (!m_streaming) {
        std::string header = m_header();
        header += " /Length ";
        appendNumber(header, static_cast<long long>(m_length));
        header += " >>\nstream\n";
        m_writer.out().write(header);
        m_writer.out().write(m_buffer);
        m_buffer.clear();
    }
    m_writer.out().write("\nendstream\nendobj\n");
    return m_lengthObject;
}

}  // namespace

struct PlainDocumentWriter::Impl : DocumentWriter {
    using DocumentWriter::DocumentWriter;
};

PlainDocumentWriter::PlainDocumentWriter(QPDF& document, const PlainWriterTarget& target, bool objectStreams)
    : m_writer(std::make_unique<Impl>(document, target, objectStreams))
{
}

PlainDocumentWriter::~PlainDocumentWriter() = default;

void PlainDocumentWriter::holdBack(QPDFObjectHandle object) { m_writer->holdBack(std::move(object)); }

void PlainDocumentWriter::substitute(QPDFObjectHandle placeholder, QPDF& owner, QPDFObjectHandle foreign,
                                     std::shared_ptr<void> keepAlive)
{
    m_writer->substitute(std::move(placeholder), owner, std::move(foreign), std::move(keepAlive));
}

void PlainDocumentWriter::writeAs(QPDF& owner, QPDFObjectHandle foreign, QPDFObjectHandle body)
{
    m_writer->writeAs(owner, std::move(foreign), std::move(body));
}

void PlainDocumentWriter::writePage(QPDFObjectHandle page) { m_writer->writePage(std::move(page)); }

void PlainDocumentWriter::releaseObjects(QPDF& objects) { m_writer->releaseObjects(objects); }

void PlainDocumentWriter::documentSide(const std::shared_ptr<QPDF>& objects) { m_writer->documentSide(objects); }

int PlainDocumentWriter::writtenNumber(QPDFObjectHandle object) { return m_writer->writtenNumber(object); }

void PlainDocumentWriter::alias(QPDFObjectHandle placeholder, int number)
{
    m_writer->alias(placeholder, number);
}

int PlainDocumentWriter::numberNow(QPDFObjectHandle object) { return m_writer->numberNow(object); }

int PlainDocumentWriter::reserveNumber() { return m_writer->reserveNumber(); }

void PlainDocumentWriter::writeReserved(int number, QPDFObjectHandle object)
{
    m_writer->writeReserved(number, object);
}

void PlainDocumentWriter::finish(int minor) { m_writer->finish(minor); }

}  // namespace pdfengine
