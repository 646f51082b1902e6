#pragma once
// The document part of a Context: settings gathered by parameter calls and
// the file the document goes to. Private to the engine.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/output/documentsettings.h"
#include "pdfengine/output/outputfile.h"
#include "pdfengine/output/plainwriter.h"

namespace pdfengine {

struct ContextImpl::Document {
    // Settings that outlive one document (set before beginDocument).
    SecuritySettings security;
    ViewerSettings viewer;
    std::string baseUri;
    std::string transition;            // PDF name of the page transition (open and new pages), or empty
    std::optional<double> duration;    // /Dur of the open and new pages

    // The document being written.
    bool inMemory = false;
    OutputFile file;
    bool linearize = false;
    std::vector<std::pair<std::string, std::string>> info;  // key -> UTF-8 value, in order
    // Finished pages in order, for a document written at close; a document
    // written page by page keeps none (its writer numbers the kids).
    std::vector<QPDFObjectHandle> pages;
    std::size_t pageCount = 0;                                // pages finished
    QPDFObjectHandle firstPage;                               // kept for the open action
    QPDFObjectHandle firstMediaBox;                           // of the first page, kept for the open action
    std::unique_ptr<QPDF> firstPageObjects;                   // the first page's own objects (PageState::objects)
    std::string memoryResult;
    // Documents without security and linearization are written page by
    // page as they are built (plainwriter.h); memoryOutput collects an
    // in-memory document. writeError: a page could not be written, so
    // close() can only fail, with this error.
    std::unique_ptr<PlainDocumentWriter> writer;
    std::string memoryOutput;
    std::optional<Error> writeError;

    ~Document() { wipe(security.userPassword); wipe(security.masterPassword); }
};

}  // namespace pdfengine
