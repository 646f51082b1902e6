#pragma once
// What a resource of a source PDF holds, told in one key: two resources of
// any sources with the same key are written alike, so the output may name
// one for both (copies of one form merged share its default resources).
// Private to the engine.
//
// The key is a SHA-256 digest of the resource as the output writes it: its
// direct values (dictionary keys in order, numbers as written, strings and
// names as bytes), each object it refers to by that object's own key, a
// stream's data as stored (decrypted, still filtered) beside its
// dictionary, and a page or page-tree node as the null the writer puts in
// its place. A resource has no key where that cannot be told the same way
// for every source: it reaches a loop, an object that cannot be read, or
// an optional content group or membership (the output may mark a group
// apart from an equal one of another source, optionalcontent.h).

#include <map>
#include <optional>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

namespace pdfengine {

// The keys of one source's resources, each object read once however many
// resources and output documents name it.
class ResourceIdentities {
public:
    // The key of `value`, a value of this source; none when it has none (see
    // above). What cannot be read has no key; throws only Stopped (stop.h).
    std::optional<std::string> of(QPDFObjectHandle value);

private:
    // Keys every object `value` refers to, each after what it refers to
    // (without recursing: a long chain of references bounds nothing).
    void keyObjectsBelow(QPDFObjectHandle value);
    // The key of `value` once every object it refers to has its own.
    std::optional<std::string> keyOf(QPDFObjectHandle value) const;

    std::map<QPDFObjGen, std::optional<std::string>> m_objects;  // keyed, or found without a key
};

}  // namespace pdfengine
