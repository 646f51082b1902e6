#include "pdfengine/output/plainwriter.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdfengine/error.h"
#include "pdfengine/output/crossreference.h"
#include "pdfengine/output/deflater.h"
#include "pdfengine/output/objectlocations.h"
#include "pdfengine/output/objectstreampacker.h"
#include "pdfengine/output/pagetreewriter.h"
#include "pdfengine/output/pdfsyntax.h"
#include "pdfengine/output/streamdatasink.h"
#include "pdfengine/output/streammemo.h"

namespace pdfengine {

bool isPageTreeNode(QPDFObjectHandle object)
{
    if (!object.isDictionary())
        return false;
    QPDFObjectHandle type = object.getKey("/Type");
    return type.isNameAndEquals("/Page") || type.isNameAndEquals("/Pages");
}

namespace {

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

class DocumentWriter {
public:
    DocumentWriter(QPDF& document, const PlainWriterTarget& target, bool objectStreams)
        : m_document(document), m_out(target), m_packer(m_out, m_locations, m_collectedStreams, objectStreams)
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
        const int number = numberOf(page, documentOwnerOf(page));
        writePending();
        m_pageTreeWriter.addPage(number);
        m_pageMark = NoPage;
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

    void writeQueued()
    {
        if (m_pageMark != NoPage)
            throw std::logic_error("objects are written between pages");
        writePending();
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
        m_packer.flush();
        checkComplete();
        if (m_packer.packs())
            writeCrossReferenceStream(m_out, m_locations, m_collectedStreams, {rootNumber, infoNumber});
        else
            writeCrossReferenceTable(m_out, m_locations, {rootNumber, infoNumber});
        m_out.setVersionDigit(static_cast<char>('0' + std::clamp(minor, 0, 9)));
    }

    int reserveNumber() { return m_locations.add(); }

    void beginPage()
    {
        m_pageMark = static_cast<int>(m_locations.size());
        m_pendingAtMark = !m_pending.empty();
        m_metSubstitutes.clear();
        m_metBodies.clear();
    }

    bool abandonPage()
    {
        if (m_pageMark == NoPage || m_pendingAtMark || (m_writing != 0 && m_writing <= m_pageMark))
            return false;
        const int mark = m_pageMark;
        for (const Pending& pending : m_pending)
            if (m_owners.at(pending.owner).numbers.at(keyOf(pending.object.getObjGen())) <= mark)
                return false;
        m_pending.clear();
        for (auto& [owner, state] : m_owners)
            std::erase_if(state.numbers, [mark](const auto& entry) { return entry.second > mark; });
        // What the page's objects took is there again for whatever meets it
        // next; an owner dropped since has nothing that can meet it.
        const auto unnumbered = [this](Owner owner, unsigned long long key) {
            auto found = m_owners.find(owner);
            return found != m_owners.end() && !found->second.numbers.count(key);
        };
        for (auto& [key, met] : m_metSubstitutes)
            if (unnumbered(key.first, key.second))
                m_substitutes.insert_or_assign(key, std::move(met));
        for (auto& [key, body] : m_metBodies)
            if (unnumbered(key.first, key.second))
                m_bodies.insert_or_assign(key, std::move(body));
        m_metSubstitutes.clear();
        m_metBodies.clear();
        const auto dropped = [&](const QPDFObjGen& og) { return unnumbered(DocumentOwner, keyOf(og)); };
        std::erase_if(m_deferred, [&](const QPDFObjectHandle& object) { return dropped(object.getObjGen()); });
        std::erase_if(m_writtenDocumentObjects, dropped);
        m_liveOwners.clear();
        m_sharedStreams.forgetAbove(mark);
        for (int number = mark + 1; static_cast<std::size_t>(number) <= m_locations.size(); ++number)
            if (number == m_writing || !m_locations.written(number))
                m_packer.place(number, "null");
        m_writing = 0;
        m_pageMark = NoPage;
        return true;
    }

private:
    static constexpr int NoPage = -1;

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
            m_writing = 0;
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
                if (m_pageMark != NoPage)
                    m_metSubstitutes.emplace_back(found->first, found->second);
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
            if (m_pageMark != NoPage)
                m_metBodies.emplace_back(found->first, found->second);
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
        if (!length.isInteger() || length.getIntValue() < 0 || length.getIntValue() > StreamMemo::DataLimit)
            return std::nullopt;
        const std::shared_ptr<Buffer> data = stream.getRawStreamData();
        if (data->getSize() > static_cast<std::size_t>(StreamMemo::DataLimit))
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
        appendPdfInteger(key, static_cast<long long>(header.size()));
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
                appendPdfInteger(text, number);
                text += " 0 R";
            } else {
                text += "null";
            }
            return;
        }
        switch (value.getTypeCode()) {
        case ::ot_integer:
            appendPdfInteger(text, value.getIntValue());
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
        m_writing = number;
        Owner owner = entry.owner;
        QPDFObjectHandle& object = entry.body.isInitialized() ? entry.body : entry.object;
        if (entry.body.isInitialized())
            owner = entry.bodyOwner;
        if (object.isStream()) {
            writeStream(number, object, owner);
            return;
        }
        if (owner == DocumentOwner && key == m_pageTree && object.isDictionary()) {
            // Its /Kids are the pages written (see PageTreeWriter).
            static const std::vector<std::string> skip{"/Kids", "/Count"};
            std::string dictionary;
            appendDictionary(dictionary, object, &skip, DocumentOwner, true);
            noteReference(m_pageTreeWriter.write(number, std::move(dictionary)));
            return;
        }
        std::string body;
        appendValue(body, object, true, owner);
        if (isBareReference(body))
            failSelfCheck("object " + std::to_string(number) + " holds nothing but a reference");
        m_packer.place(number, body);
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
            appendPdfInteger(header, number);
            header += " 0 obj\n";
            header += streamHeader(stream, owner, m_deflater.wroteRaw());
            return header;
        });
        // Data that cannot be read (a source file changed or damaged since
        // it was opened) fails the document: never a stream cut short.
        bool filtered = false;
        bool read = false;
        if (compress) {
            m_deflater.start(&m_sink, Deflater::ShortData::Raw);
            read = stream.pipeStreamData(&m_deflater, &filtered, 0, qpdf_dl_none, true, false);
            m_deflater.finish();
        } else {
            read = stream.pipeStreamData(&m_sink, &filtered, 0, qpdf_dl_none, true, false);
        }
        if (!read)
            throw std::runtime_error("the data of a stream cannot be read");
        if (const int lengthObject = m_sink.end()) {
            std::string length;
            appendPdfInteger(length, static_cast<long long>(m_sink.length()));
            m_packer.place(lengthObject, length);
        }
    }

    QPDF& m_document;
    OutputSink m_out;
    ObjectLocations m_locations;
    Deflater m_deflater;
    StreamDataSink m_sink{m_out, m_locations};
    CollectedStreamWriter m_collectedStreams{m_out, m_locations, m_deflater};
    // Objects other than streams go in object streams, and the file ends
    // with a cross-reference stream (PDF 1.5 and later), or not.
    ObjectStreamPacker m_packer;
    PageTreeWriter m_pageTreeWriter{m_out, m_locations, m_packer};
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
    unsigned long long m_pageTree = ~0ull;  // the page tree's (obj << 32 | gen)
    std::deque<Pending> m_pending;
    std::vector<QPDFObjectHandle> m_deferred;  // held back until finish()
    int m_highestReference = 0;  // the highest number any written object names
    // The page begun (beginPage): the highest number given out before it,
    // or NoPage between a page's writing and the next page.
    int m_pageMark = NoPage;
    bool m_pendingAtMark = false;  // objects numbered before the page were still to be written
    // The substitutes and bodies that objects numbered since the mark took,
    // by their key: given back when the page is left out.
    std::vector<std::pair<std::pair<Owner, unsigned long long>, Substitute>> m_metSubstitutes;
    std::vector<std::pair<std::pair<Owner, unsigned long long>, QPDFObjectHandle>> m_metBodies;
    int m_writing = 0;  // the object being written, until it is whole
};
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

void PlainDocumentWriter::beginPage() { m_writer->beginPage(); }

bool PlainDocumentWriter::abandonPage() { return m_writer->abandonPage(); }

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

void PlainDocumentWriter::writeQueued() { m_writer->writeQueued(); }

void PlainDocumentWriter::finish(int minor) { m_writer->finish(minor); }

}  // namespace pdfengine