#pragma once
// The named destinations of the output document: those of the sources'
// placed pages, and the names that links (and other annotations' jumps) of
// imported pages go to, kept as names so that an address such as
// "file.pdf#name" still finds its place. Private to the engine.
//
// Every named destination of a placed page comes, and a link that names its
// destination keeps the name; the output document then says where the name
// goes: the destination its source gives it, moved with the placement of
// its page (the first, as links go there), under the catalog's /Dests for a
// name and in the /Names /Dests tree for a string, as the source holds it.
// A name whose page never comes is not written: the links that use it go
// with that page (pagelinks.h). Names of different sources that are spelled
// alike are told apart as form fields are ("name+1" for the second
// source's: the source whose page is placed first, or whose link names it
// first, keeps the name).

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

namespace pdfengine {

struct ContextImpl;

class DestinationNames {
public:
    // The name (a name or string object, as `name` is) by which the output
    // names what `name` of source `serial` names. Asked again, the same.
    // `added`, where given, tells whether this call gave it out.
    QPDFObjectHandle use(unsigned serial, QPDFObjectHandle name, bool* added = nullptr);
    // Whether the name of source `serial` that use() was asked for has a
    // destination already.
    bool resolved(unsigned serial, QPDFObjectHandle name) const;
    // `destination`, an explicit destination among the output document's
    // objects, is where that name goes; the first one given stays. Answers
    // whether this one was taken.
    bool resolve(unsigned serial, QPDFObjectHandle name, QPDFObjectHandle destination);
    // Takes back what a page left out gave the name: its destination, and
    // with `given` the name itself (use() gave it out for that page), whose
    // spelling is free again.
    void takeBack(unsigned serial, QPDFObjectHandle name, bool given);
    // Writes the names that have a destination into the output document's
    // catalog.
    void finish(ContextImpl& ctx);

private:
    // By source, whether it is a string (else a name), and its bytes.
    using Key = std::tuple<unsigned, bool, std::string>;
    struct Entry {
        std::string written;  // the bytes the output gives it
        QPDFObjectHandle destination;
    };
    static Key keyOf(unsigned serial, QPDFObjectHandle name);

    std::map<Key, Entry> m_entries;
    // The bytes given out, names and strings apart, and the last suffix
    // given to each name spelled alike.
    std::set<std::pair<bool, std::string>> m_taken;
    std::map<std::pair<bool, std::string>, int> m_nextSuffix;
};

}  // namespace pdfengine
