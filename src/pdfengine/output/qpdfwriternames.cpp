/*
 * Probes once how the installed libqpdf spells a name holding "#" or NUL. When it does not already
 * escape "#" as "#23", it walks every indirect object and then the trailer, rewriting each name
 * and dictionary key holding either byte into the NUL "23" spelling. NameRespelling keeps a stack
 * of direct arrays and dictionaries still to visit, so deep nesting costs heap rather than
 * recursion. Indirect values are left for their own turn in the walk. Under an Unknown spelling,
 * the first name that needs respelling throws.
 */
#include "pdfengine/output/qpdfwriternames.h"

#include <string>
#include <string_view>
#include <vector>

#include "pdfengine/error.h"

namespace pdfengine {

namespace {

// Three bytes. The length is given because the literal begins with NUL, and a plain char-pointer
// view would stop there, leaving it empty.
constexpr std::string_view RespelledHash{"\0" "23", 3};

// The explicit length makes the set both "#" and NUL, not "#" alone.
bool needsRespelling(std::string_view name) { return name.find_first_of(std::string_view("#\0", 2)) != name.npos; }

// Each "#" and NUL of `name` as NUL "23". A NUL already followed by "23" is
// a respelled one (a source's stray "#" is never followed by two hex
// digits, or it would have been an escape), so a value met twice through
// a shared handle comes out the same.
std::string respelled(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 8);
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (name[at] == '#') {
            out += RespelledHash;
        } else if (name[at] == '\0') {
            out += RespelledHash;
            // Skips the "23" that RespelledHash already wrote. For example, a, NUL, "23", b comes
            // out unchanged rather than as NUL "23" "23", so respelling twice gives the same
            // bytes.
            if (name.substr(at + 1, 2) == "23")
                at += 2;
        } else {
            out += name[at];
        }
    }
    return out;
}

class NameRespelling {
public:
    explicit NameRespelling(bool canRespell) : m_canRespell(canRespell) {}

    // An indirect object or the trailer, and the direct values it holds.
    void object(QPDFObjectHandle object)
    {
        // A stream's names live in its dictionary; its data is left alone.
        if (object.isStream())
            object = object.getDict();
        if (object.isArray() || object.isDictionary())
            m_open.push_back(object);
        while (!m_open.empty()) {
            // Moved out before pop_back, and what array() or dictionary() pushes goes on top, so
            // the walk is depth first.
            QPDFObjectHandle next = std::move(m_open.back());
            m_open.pop_back();
            if (next.isArray())
                array(next);
            else
                dictionary(next);
        }
    }

private:
    // Direct containers are walked; indirect ones are objects of their own.
    void push(QPDFObjectHandle value)
    {
        if (!value.isIndirect() && (value.isArray() || value.isDictionary()))
            m_open.push_back(value);
    }

    std::string name(std::string_view original)
    {
        // Reached only for a name that needs respelling, so an Unknown libqpdf fails only on
        // documents holding such a name.
        if (!m_canRespell)
            throw Error(errc::Internal, "The installed libqpdf writes names holding \"#\" in a way not known");
        return respelled(original);
    }

    void array(QPDFObjectHandle& array)
    {
        // Loops over a copy of the items, so setArrayItem keeps the indices valid. A replacement
        // name is a leaf and is never pushed.
        std::vector<QPDFObjectHandle> items = array.getArrayAsVector();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].isName() && needsRespelling(items[i].getName()))
                array.setArrayItem(static_cast<int>(i), QPDFObjectHandle::newName(name(items[i].getName())));
            else
                push(items[i]);
        }
    }

    void dictionary(QPDFObjectHandle& dictionary)
    {
        // getDictAsMap returns a map by value, so removing and replacing keys inside the loop
        // leaves the iteration intact.
        for (auto& [key, value] : dictionary.getDictAsMap()) {
            QPDFObjectHandle written = value;
            if (value.isName() && needsRespelling(value.getName()))
                written = QPDFObjectHandle::newName(name(value.getName()));
            else
                push(value);
            if (needsRespelling(key)) {
                // The old spelling is removed first so it does not stay beside the respelled key.
                // A key already in NUL "23" form respells to itself and is simply put back.
                dictionary.removeKey(key);
                dictionary.replaceKey(name(key), written);
            } else if (!written.isSameObjectAs(value)) {
                dictionary.replaceKey(key, written);
            }
        }
    }

    bool m_canRespell;
    std::vector<QPDFObjectHandle> m_open;
};

}  // namespace

QpdfNameSpelling installedQpdfNameSpelling()
{
    // Initialized once per process, even when the first calls come from several threads at once.
    static const QpdfNameSpelling spelling = [] {
        if (QPDFObjectHandle::newName("/#").unparse() == "/#23")
            return QpdfNameSpelling::Escapes;
        if (QPDFObjectHandle::newName("/" + std::string(RespelledHash)).unparse() == "/#23")
            return QpdfNameSpelling::NulAsHash;
        return QpdfNameSpelling::Unknown;
    }();
    return spelling;
}

void prepareNamesForQpdfWriter(QPDF& document)
{
    const QpdfNameSpelling spelling = installedQpdfNameSpelling();
    if (spelling == QpdfNameSpelling::Escapes)
        return;
    NameRespelling respelling(spelling == QpdfNameSpelling::NulAsHash);
    // The trailer is walked after the indirect objects, through the same respelling, whose stack
    // is empty between calls.
    for (QPDFObjectHandle& object : document.getAllObjects())
        respelling.object(object);
    respelling.object(document.getTrailer());
}

}  // namespace pdfengine
