#pragma once
// Open source PDFs of a Context (page import and queries). Private to the engine.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

#include "pdfengine/contextimpl.h"
#include "pdfengine/safefileinput.h"

namespace pdfengine {

// One page found in a source's page tree, with the attributes it inherits.
struct SourcePageInfo {
    QPDFObjectHandle page;
    QPDFObjectHandle resources;
    QPDFObjectHandle mediaBox;
    QPDFObjectHandle cropBox;
    QPDFObjectHandle rotate;
};

struct SourceDocument {
    std::shared_ptr<InputSource> input;
    std::unique_ptr<QPDF> qpdf;
    bool infoMode = false;
    std::optional<std::vector<SourcePageInfo>> pages;  // walked on first need
    std::optional<std::map<std::string, std::string>> xmp;  // read on first need
    // Form XObjects made for pages of this source in the output document
    // (ContextImpl::documentSerial), by page index. A form made among one
    // page's own objects (ContextImpl::pageObjectsSerial) is named by its
    // output number on later pages.
    struct Form {
        Placeable placeable;
        unsigned pageObjects = 0;
        int number = 0;  // once written: its output number
    };
    unsigned formsForDocument = 0;
    std::map<int, Form> forms;
    // Content streams already turned into forms: stream -> page index.
    std::map<QPDFObjGen, int> formStreams;
    // Objects reached from imported pages' resources that were read through
    // once already (see formForPage).
    std::set<QPDFObjGen> checkedObjects;
};

struct ImportState {
    // At most this many source files keep a descriptor open at once.
    std::shared_ptr<DescriptorBudget> budget = std::make_shared<DescriptorBudget>(32);
};

// The pages of a source: libqpdf's own enumeration after its repairs, each
// with the attributes it inherits. A tree that libqpdf cannot enumerate (a
// loop), an absurdly deep tree or one beyond the page-count limit throws
// Error(SourceUnreadable).
std::vector<SourcePageInfo>& sourcePages(SourceDocument& source);

// Makes (once per output document) the form XObject of page `index` of `source`.
const Placeable& formForPage(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, int index);

// Text of a PDF string object (PDFDocEncoding or UTF-16 with BOM, or UTF-8 with BOM) as UTF-8.
std::string textOf(QPDFObjectHandle string);

// dc:title, dc:creator, dc:subject and pdf:Keywords of an XMP packet, keyed
// "Title", "Author", "Subject", "Keywords".
std::map<std::string, std::string> readXmpInfo(std::string_view xml);

}  // namespace pdfengine
