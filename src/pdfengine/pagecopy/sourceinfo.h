#pragma once
// Reading a source's document information: its text strings and its XMP
// packet. Private to the engine.

#include <map>
#include <string>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

namespace pdfengine {

// Text of a PDF string object (PDFDocEncoding or UTF-16 with BOM, or UTF-8
// with BOM) as UTF-8 (textstrings.cpp).
std::string textOf(QPDFObjectHandle string);

// dc:title, dc:creator, dc:subject and pdf:Keywords of an XMP packet, keyed
// "Title", "Author", "Subject", "Keywords" (xmpinfo.cpp).
std::map<std::string, std::string> readXmpInfo(std::string_view xml);

}  // namespace pdfengine
