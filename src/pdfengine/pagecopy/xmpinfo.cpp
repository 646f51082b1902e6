// Reads the document information that XMP metadata carries, for sources whose
// /Info dictionary lacks it.

#include <expat.h>

#include <cstring>
#include <vector>

#include "pdfengine/pagecopy/sourceinfo.h"

namespace pdfengine {

namespace {

constexpr size_t MaxFieldBytes = 64 * 1024;

// Namespaced names arrive as "<uri> <local>" (expat's separator is a blank).
constexpr std::string_view DcTitle = "http://purl.org/dc/elements/1.1/ title";
constexpr std::string_view DcCreator = "http://purl.org/dc/elements/1.1/ creator";
constexpr std::string_view DcSubject = "http://purl.org/dc/elements/1.1/ subject";
constexpr std::string_view PdfKeywords = "http://ns.adobe.com/pdf/1.3/ Keywords";
constexpr std::string_view RdfLi = "http://www.w3.org/1999/02/22-rdf-syntax-ns# li";
constexpr std::string_view RdfDescription = "http://www.w3.org/1999/02/22-rdf-syntax-ns# Description";
constexpr std::string_view XmlLang = "http://www.w3.org/XML/1998/namespace lang";

struct XmpState {
    XML_Parser parser = nullptr;
    std::string field;            // the field being read, or empty
    std::string separator;        // between list items
    int depth = 0;                // element depth inside the field's element
    bool inItem = false;
    bool itemIsDefault = false;   // xml:lang="x-default"
    std::string item;
    std::vector<std::string> items;
    std::string defaultItem;
    std::map<std::string, std::string> result;

    void addText(std::string_view text)
    {
        if (item.size() + text.size() <= MaxFieldBytes)
            item.append(text);
    }
};

std::string_view fieldFor(std::string_view name, std::string& separator)
{
    if (name == DcTitle) {
        separator = "";
        return "Title";
    }
    if (name == DcCreator) {
        separator = "; ";
        return "Author";
    }
    if (name == DcSubject) {
        separator = ", ";
        return "Subject";
    }
    if (name == PdfKeywords) {
        separator = ", ";
        return "Keywords";
    }
    return {};
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& s = *static_cast<XmpState*>(data);
    if (!s.field.empty()) {
        ++s.depth;
        if (RdfLi == name) {
            s.inItem = true;
            s.item.clear();
            s.itemIsDefault = false;
            for (int i = 0; attributes[i]; i += 2)
                if (XmlLang == attributes[i] && std::strcmp(attributes[i + 1], "x-default") == 0)
                    s.itemIsDefault = true;
        }
        return;
    }
    std::string separator;
    std::string_view field = fieldFor(name, separator);
    if (!field.empty()) {
        s.field = field;
        s.separator = separator;
        s.depth = 0;
        s.items.clear();
        s.item.clear();
        s.defaultItem.clear();
        return;
    }
    // Simple properties may also be written as attributes of rdf:Description.
    if (RdfDescription == name) {
        for (int i = 0; attributes[i]; i += 2) {
            std::string sep;
            std::string_view f = fieldFor(attributes[i], sep);
            if (!f.empty() && !s.result.count(std::string(f)) && std::strlen(attributes[i + 1]) <= MaxFieldBytes)
                s.result[std::string(f)] = attributes[i + 1];
        }
    }
}

void XMLCALL onEnd(void* data, const XML_Char*)
{
    auto& s = *static_cast<XmpState*>(data);
    if (s.field.empty())
        return;
    if (s.depth > 0) {
        if (s.inItem && s.depth >= 1) {
            if (s.itemIsDefault && s.defaultItem.empty())
                s.defaultItem = s.item;
            s.items.push_back(s.item);
            s.item.clear();
            s.inItem = false;
        }
        --s.depth;
        return;
    }
    std::string value;
    if (s.items.empty()) {
        value = s.item;  // a simple property
    } else if (s.field == "Title") {
        value = s.defaultItem.empty() ? s.items.front() : s.defaultItem;
    } else {
        for (auto& it : s.items) {
            if (!value.empty())
                value += s.separator;
            value += it;
        }
    }
    size_t a = value.find_first_not_of(" \t\r\n");
    value = a == std::string::npos ? std::string() : value.substr(a, value.find_last_not_of(" \t\r\n") - a + 1);
    if (!value.empty() && !s.result.count(s.field))
        s.result[s.field] = value;
    s.field.clear();
}

void XMLCALL onText(void* data, const XML_Char* text, int length)
{
    auto& s = *static_cast<XmpState*>(data);
    if (!s.field.empty() && length > 0)
        s.addText(std::string_view(text, static_cast<size_t>(length)));
}

// Documents that declare entities are refused: XMP never needs them, and they
// are the way to blow up a parser's memory.
void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*)
{
    auto& s = *static_cast<XmpState*>(data);
    XML_StopParser(s.parser, XML_FALSE);
}

}  // namespace

std::map<std::string, std::string> readXmpInfo(std::string_view xml)
{
    XmpState state;
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    if (!parser)
        return {};
    state.parser = parser;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetEntityDeclHandler(parser, onEntityDeclaration);
    XML_Status status = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    XML_ParserFree(parser);
    if (status != XML_STATUS_OK)
        state.result.erase(state.field);  // keep what was complete before the error
    return std::move(state.result);
}

}  // namespace pdfengine
