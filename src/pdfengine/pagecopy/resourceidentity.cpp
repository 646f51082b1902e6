/*
 * Gives a resource value a key: a SHA-256 digest of a typed, length-prefixed text of the value, so
 * values equal in structure and stored data get the same key. of() first keys every indirect
 * object the value reaches, depth first on its own stack (keyObjectsBelow), and stores each key,
 * or its absence, in m_objects. keyOf then writes each indirect object below the value as that
 * stored key. Objects on a reference loop, optional-content dictionaries, unreadable stream data
 * and values of no resource type get no key, and neither does anything that refers to them.
 * Page-tree nodes are written as null.
 */
#include "pdfengine/pagecopy/resourceidentity.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <qpdf/Constants.h>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/Pl_Function.hh>
#include <qpdf/QPDFCryptoProvider.hh>

#include "pdfengine/output/plainwriter.h"
#include "pdfengine/stop.h"

namespace pdfengine {

namespace {

// A SHA-256 hash through qpdf's crypto provider; digest() finalizes it, so each instance gives one
// digest.
class Sha256 {
public:
    Sha256() : m_impl(QPDFCryptoProvider::getImpl()) { m_impl->SHA2_init(256); }
    void add(const unsigned char* data, std::size_t size) { m_impl->SHA2_update(data, size); }
    void add(const std::string& text) { add(reinterpret_cast<const unsigned char*>(text.data()), text.size()); }
    std::string digest()
    {
        m_impl->SHA2_finalize();
        return m_impl->SHA2_digest();
    }

private:
    std::shared_ptr<QPDFCryptoImpl> m_impl;
};

// The digest of a stream's data as stored; none when it cannot be read.
std::optional<std::string> dataDigest(QPDFObjectHandle stream)
{
    Sha256 hash;
    Pl_Discard end;
    Pl_Function sink("resource data", &end, [&hash](const unsigned char* data, std::size_t size) {
        // The stop check is polled for each chunk, so a huge stream can be stopped.
        pollStop();
        hash.add(data, size);
    });
    bool filtered = false;  // as stored: never
    // The raw bytes as stored, with no filter decoded (qpdf_dl_none, no encode flags) and warnings
    // suppressed; a failed read returns false, and the stream gets no key.
    if (!stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_none, true, false))
        return std::nullopt;
    return hash.digest();
}

// The items of an array or dictionary (a stream's: its dictionary's).
void pushItems(QPDFObjectHandle value, std::vector<QPDFObjectHandle>& into)
{
    // A stream's data is no item: only its dictionary's values are listed.
    if (value.isStream())
        value = value.getDict();
    if (value.isArray()) {
        for (QPDFObjectHandle& item : value.getArrayAsVector())
            into.push_back(item);
    } else if (value.isDictionary()) {
        for (auto& [key, item] : value.getDictAsMap())
            into.push_back(item);
    }
}

// The indirect objects `value`'s own direct values refer to; a page or
// page-tree node is none (the writer puts null in its place).
std::vector<QPDFObjectHandle> referencesOf(QPDFObjectHandle value)
{
    // Walks direct arrays and dictionaries on its own stack and stops at each indirect object,
    // which is keyed on its own, so only the nearest references are listed.
    std::vector<QPDFObjectHandle> found, pending;
    pushItems(value, pending);
    while (!pending.empty()) {
        QPDFObjectHandle item = std::move(pending.back());
        pending.pop_back();
        if (!item.isIndirect())
            pushItems(item, pending);
        else if (!isPageTreeNode(item))
            found.push_back(item);
    }
    return found;
}

// Optional content gets no key, so two such dictionaries never share one, even where they are
// written alike.
bool isOptionalContent(QPDFObjectHandle dictionary)
{
    QPDFObjectHandle type = dictionary.getKey("/Type");
    return dictionary.hasKey("/OC") || type.isNameAndEquals("/OCG") || type.isNameAndEquals("/OCMD");
}

// "<length>:<bytes>": no text a longer or shorter one begins with.
std::string counted(const std::string& bytes) { return std::to_string(bytes.size()) + ":" + bytes; }

}  // namespace

// Nullopt for an indirect page-tree node, for anything left without a key, and on any exception
// met while reading.
std::optional<std::string> ResourceIdentities::of(QPDFObjectHandle value)
{
    try {
        if (value.isIndirect() && isPageTreeNode(value))
            return std::nullopt;
        // Every indirect object below must be keyed first, since keyOf gives no key where a
        // reference has none.
        keyObjectsBelow(value);
        if (!value.isIndirect())
            return keyOf(value);
        auto found = m_objects.find(value.getObjGen());
        // An indirect value is keyed as a root of keyObjectsBelow, unless an earlier call keyed it
        // already.
        return found == m_objects.end() ? std::nullopt : found->second;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ResourceIdentities::keyObjectsBelow(QPDFObjectHandle value)
{
    // Depth first, each object keyed once all it refers to is: an object
    // met again while it is still open closes a loop, and nothing on the
    // loop gets a key (each object above it refers to one without).
    struct Open {
        QPDFObjectHandle object;
        std::vector<QPDFObjectHandle> references;
        std::size_t next = 0;
        bool closesLoop = false;
    };
    std::vector<Open> stack;
    std::set<QPDFObjGen> open;
    // The object being entered: if reading its references throws, it still gets no key.
    std::optional<QPDFObjGen> entering;
    const auto enter = [&](QPDFObjectHandle object) {
        pollStop();
        entering = object.getObjGen();
        stack.push_back({object, referencesOf(object)});
        open.insert(*entering);
        entering.reset();
    };
    try {
        // An indirect value is its own root; a direct one is never stored, so its references are
        // the roots.
        for (QPDFObjectHandle& root : value.isIndirect() ? std::vector{value} : referencesOf(value)) {
            if (m_objects.count(root.getObjGen()))
                continue;
            enter(root);
            while (!stack.empty()) {
                Open& top = stack.back();
                if (top.next < top.references.size()) {
                    QPDFObjectHandle next = top.references[top.next++];
                    // A reference to an open object closes a loop. The referring object gets no
                    // key, and each open object above it on the stack then gets none either,
                    // because keyOf reaches a reference without a key.
                    if (open.count(next.getObjGen()))
                        top.closesLoop = true;
                    else if (!m_objects.count(next.getObjGen()))
                        enter(next);
                    continue;
                }
                const QPDFObjGen object = top.object.getObjGen();
                // Popped only after all its references are keyed, so keyOf finds each of them in
                // m_objects.
                m_objects[object] = top.closesLoop ? std::nullopt : keyOf(top.object);
                open.erase(object);
                stack.pop_back();
            }
        }
    } catch (const std::exception&) {
        // Damage: what was open has no key (the rest is keyed already), so
        // nothing is read twice.
        for (const Open& left : stack)
            m_objects[left.object.getObjGen()] = std::nullopt;
        if (entering)
            m_objects[*entering] = std::nullopt;
        // of() turns the exception into no key.
        throw;
    }
}

std::optional<std::string> ResourceIdentities::keyOf(QPDFObjectHandle value) const
{
    std::string text;
    std::optional<std::string> data;
    // What is left to write: a value, or (uninitialized) the text beside it.
    std::vector<std::pair<QPDFObjectHandle, std::string>> pending{{value, {}}};
    bool top = true;
    while (!pending.empty()) {
        auto [item, literal] = std::move(pending.back());
        pending.pop_back();
        if (!item.isInitialized()) {
            text += literal;
            continue;
        }
        // The top value is written out even when it is indirect. Below it, an indirect object is
        // written as its stored key, a digest of fixed length, so the text never goes into it.
        if (item.isIndirect() && !top) {
            // Written as null, as the writer writes it.
            if (isPageTreeNode(item)) {
                text += 'n';
                continue;
            }
            auto found = m_objects.find(item.getObjGen());
            if (found == m_objects.end() || !found->second)
                return std::nullopt;
            text += 'R' + *found->second;
            continue;
        }
        top = false;
        switch (item.getTypeCode()) {
        case ::ot_null:
            text += 'n';
            break;
        case ::ot_boolean:
            text += item.getBoolValue() ? "t" : "f";
            break;
        case ::ot_integer:
            // For example, 12 gives "i12;": the ';' ends the digits, so no longer number reads the
            // same.
            text += 'i' + std::to_string(item.getIntValue()) + ';';
            break;
        case ::ot_real:
            text += 'r' + counted(item.getRealValue());
            break;
        case ::ot_name:
            // getName includes the slash, so /F1 gives "/3:/F1".
            text += '/' + counted(item.getName());
            break;
        case ::ot_string:
            text += 's' + counted(item.getStringValue());
            break;
        case ::ot_array: {
            const std::vector<QPDFObjectHandle> items = item.getArrayAsVector();
            text += '[' + std::to_string(items.size()) + ';';
            // Pushed in reverse so they pop, and are written, in order.
            for (auto at = items.rbegin(); at != items.rend(); ++at)
                pending.emplace_back(*at, std::string());
            break;
        }
        case ::ot_stream:
            // Streams are always indirect objects, so only the top value sets data; its digest is
            // hashed after the text.
            data = dataDigest(item);
            if (!data)
                return std::nullopt;
            text += 'S';
            item = item.getDict();
            // Its dictionary is then written like any other.
            [[fallthrough]];
        case ::ot_dictionary: {
            if (isOptionalContent(item))
                return std::nullopt;
            const std::map<std::string, QPDFObjectHandle> entries = item.getDictAsMap();
            text += '<' + std::to_string(entries.size()) + ';';
            // Each key's literal is pushed after its value, so it pops first: <</A 1>> gives
            // "<1;/2:/Ai1;".
            for (auto at = entries.rbegin(); at != entries.rend(); ++at) {
                pending.emplace_back(at->second, std::string());
                pending.emplace_back(QPDFObjectHandle(), '/' + counted(at->first));
            }
            break;
        }
        default:
            return std::nullopt;  // no value a resource holds
        }
    }
    Sha256 hash;
    hash.add(text);
    if (data)
        hash.add(*data);
    return hash.digest();
}

}  // namespace pdfengine
