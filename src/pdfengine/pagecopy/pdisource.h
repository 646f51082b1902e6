#pragma once
// The handle of an open source PDF of a Context (page import and queries):
// the file and what the content copy keeps of it (content/contentsource.h),
// what the importers keep of it, and how it is opened (pdisource.cpp). Its
// pages drawn: content/pageform.h, content/storedpage.h; its document
// information: sourceinfo.h. Private to the engine.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/contentsource.h"
#include "pdfengine/pagecopy/destinations.h"
#include "pdfengine/pagecopy/formfields.h"
#include "pdfengine/pagecopy/safefileinput.h"

namespace pdfengine {

// The handle of an open source PDF: the file and what the content copy
// keeps of it (contentsource.h), and what the importers keep of it.
struct SourceDocument : ContentSource {
    unsigned serial = 0;  // tells the sources of a Context apart; never reused
    bool infoMode = false;
    std::string openWarning;              // what opening it lost (its cross-reference stream)
    std::optional<std::map<std::string, std::string>> xmp;  // read on first need

    // Annotations (annotationimport.h): whether any page has some (read on
    // first need), the named destinations of its name tree by their UTF-8
    // text, each with its key as the tree holds it (read on first need,
    // destinations.h), every named destination that goes to one of its
    // pages (read on first need), which pages any output document of the
    // context placed, what its form says of its widgets (read on first
    // need), and what the source gave the output document's form
    // (ContextImpl::documentSerial).
    std::optional<bool> hasAnnotations;
    std::optional<std::map<std::string, std::pair<QPDFObjectHandle, QPDFObjectHandle>>> destinationNames;
    std::optional<SourceNamedDestinations> namedDestinations;
    std::vector<bool> pagesPlaced;
    SourceFormIndex formIndex;
    unsigned fieldsForDocument = 0;
    SourceFields fields;
};

struct ImportState {
    // At most this many source files keep a descriptor open at once.
    std::shared_ptr<DescriptorBudget> budget = std::make_shared<DescriptorBudget>(32);
};

// Opens a source PDF from the input `makeInput` makes, with the options of
// openPdi ("infomode"), and answers its handle in ctx.sources; -1 with the
// error recorded (ContextImpl::recordError) when it cannot be opened, is
// protected, or (but in information mode) has no page that can be read.
int openSource(ContextImpl& ctx, const std::function<std::shared_ptr<InputSource>()>& makeInput,
               std::string_view options, std::string_view password);

}  // namespace pdfengine
