/*
 * Gives named destinations from several sources output names that do not clash, then writes them
 * into the output catalog. Each key of source serial, string-or-name and bytes gets one written
 * name on its first use; if another key took those bytes first, it gets a '+' and a number.
 * resolve attaches a destination to a key once, takeBack undoes a use, and finish writes every
 * resolved key, names to the catalog's /Dests dictionary and strings to a /Names /Dests tree, then
 * empties all state.
 */
#include "pdfengine/pagecopy/destinationnames.h"

#include <qpdf/QPDF.hh>

#include "pdfengine/output/contextimpl.h"

namespace pdfengine {

DestinationNames::Key DestinationNames::keyOf(unsigned serial, QPDFObjectHandle name)
{
    // Strings and names stay apart in keys and taken names, so a string and a name with the same
    // bytes never clash.
    const bool string = name.isString();
    return {serial, string, string ? name.getStringValue() : name.getName()};
}

QPDFObjectHandle DestinationNames::use(unsigned serial, QPDFObjectHandle name, bool* given)
{
    const Key key = keyOf(serial, name);
    const bool string = std::get<1>(key);
    auto [entry, added] = m_entries.try_emplace(key);
    // given reports whether this call made the entry, which is what takeBack must be handed to
    // undo it.
    if (given)
        *given = added;
    if (added) {
        // A name another source gave out already gets the first free
        // suffix, as a clashing field name does.
        const std::string& bytes = std::get<2>(key);
        std::string written = bytes;
        if (m_taken.count({string, bytes})) {
            // The counter is kept per original bytes and only grows: serial 1 using Intro writes
            // Intro, serial 2 gets Intro+1 and serial 3 Intro+2; a suffixed name already taken is
            // passed over.
            int& suffix = m_nextSuffix[{string, bytes}];
            do
                written = bytes + "+" + std::to_string(++suffix);
            while (m_taken.count({string, written}));
        }
        m_taken.insert({string, written});
        entry->second.written = std::move(written);
    }
    const std::string& written = entry->second.written;
    return string ? QPDFObjectHandle::newString(written) : QPDFObjectHandle::newName(written);
}

bool DestinationNames::resolved(unsigned serial, QPDFObjectHandle name) const
{
    auto found = m_entries.find(keyOf(serial, name));
    return found != m_entries.end() && found->second.destination.isInitialized();
}

bool DestinationNames::resolve(unsigned serial, QPDFObjectHandle name, QPDFObjectHandle destination)
{
    auto found = m_entries.find(keyOf(serial, name));
    // A destination is set once: a key never used, or one already resolved, gets false.
    if (found == m_entries.end() || found->second.destination.isInitialized())
        return false;
    found->second.destination = std::move(destination);
    return true;
}

void DestinationNames::takeBack(unsigned serial, QPDFObjectHandle name, bool given)
{
    const Key key = keyOf(serial, name);
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    // When the use being undone did not make the entry, only its destination is cleared and the
    // key keeps its written name.
    if (!given) {
        found->second.destination = QPDFObjectHandle();
        return;
    }
    // Erasing frees the written name for later keys; the suffix counter is not rewound.
    m_taken.erase({std::get<1>(key), found->second.written});
    m_entries.erase(found);
}

void DestinationNames::finish(ContextImpl& ctx)
{
    // Sorted by their bytes, as a name tree's leaves must be.
    std::map<std::string, QPDFObjectHandle> names, strings;
    for (auto& [key, entry] : m_entries)
        if (entry.destination.isInitialized())
            (std::get<1>(key) ? strings : names).emplace(entry.written, entry.destination);
    // Emptying the state here means any later use starts with no names taken.
    m_entries.clear();
    m_taken.clear();
    m_nextSuffix.clear();
    QPDF& document = ctx.output();
    QPDFObjectHandle root = document.getRoot();
    if (!names.empty()) {
        QPDFObjectHandle dests = document.makeIndirectObject(QPDFObjectHandle::newDictionary());
        for (auto& [name, destination] : names)
            dests.replaceKey(name, destination);
        root.replaceKey("/Dests", dests);
    }
    if (!strings.empty()) {
        // The tree is a single node whose /Names array holds string and destination pairs in the
        // map's byte order.
        auto leaves = QPDFObjectHandle::newArray();
        for (auto& [name, destination] : strings) {
            leaves.appendItem(QPDFObjectHandle::newString(name));
            leaves.appendItem(destination);
        }
        auto tree = QPDFObjectHandle::newDictionary();
        tree.replaceKey("/Names", leaves);
        auto catalogNames = QPDFObjectHandle::newDictionary();
        catalogNames.replaceKey("/Dests", document.makeIndirectObject(tree));
        root.replaceKey("/Names", catalogNames);
    }
}

}  // namespace pdfengine
