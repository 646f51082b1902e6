#pragma once
// A one-page in-memory document to load images into, and helpers to find
// the image XObjects of the result.
#include <memory>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/context.h"

namespace pdfengine::test {

class ImageDocument {
public:
    explicit ImageDocument(const std::string& compatibility = "1.7", double width = 595, double height = 842);
    Context& context() { return m_context; }
    int load(const std::string& type, const std::string& path, const std::string& options = "");
    // Ends the page and the document and parses the result.
    std::unique_ptr<QPDF> finish();

private:
    Context m_context;
};

// The image XObject drawn on the first page (through an orientation form
// when there is one); a null handle when there is none.
QPDFObjectHandle firstPageImage(QPDF& pdf);
// The /XObject entry drawn on the first page.
QPDFObjectHandle firstPageXObject(QPDF& pdf);
// The page's content as text.
std::string firstPageContent(QPDF& pdf);
// Raw (still encoded) stream bytes.
std::string rawData(QPDFObjectHandle stream);
// The concatenated IDAT chunk data of a PNG file.
std::string pngImageData(const std::string& pngBytes);

}  // namespace pdfengine::test
