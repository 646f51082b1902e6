#include "image_testsupport.h"

#include <gtest/gtest.h>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/Buffer.hh>
#include "pdfengine/memoryinput.h"

namespace pdfengine::test {

ImageDocument::ImageDocument(const std::string& compatibility, double width, double height)
{
    m_context.setParameter("imagewarning", "false");
    m_context.setParameter("compatibility", compatibility);
    EXPECT_EQ(m_context.beginDocument("", ""), 1) << m_context.errmsg();
    m_context.beginPage(width, height);
}

int ImageDocument::load(const std::string& type, const std::string& path, const std::string& options)
{
    return m_context.loadImage(type, path, options);
}

std::unique_ptr<QPDF> ImageDocument::finish()
{
    m_context.endPage();
    m_context.close();
    auto pdf = std::make_unique<QPDF>();
    const std::string& bytes = m_context.buffer();
    // The reader keeps its own copy: callers use the document after this
    // ImageDocument (and the Context holding the bytes) is gone.
    pdf->processInputSource(pdfengine::makeMemoryInput("out.pdf", bytes));
    return pdf;
}

QPDFObjectHandle firstPageXObject(QPDF& pdf)
{
    auto pages = pdf.getAllPages();
    if (pages.empty())
        return QPDFObjectHandle::newNull();
    auto xobjects = pages[0].getKey("/Resources").getKey("/XObject");
    if (!xobjects.isDictionary() || xobjects.getKeys().empty())
        return QPDFObjectHandle::newNull();
    return xobjects.getKey(*xobjects.getKeys().begin());
}

QPDFObjectHandle firstPageImage(QPDF& pdf)
{
    auto x = firstPageXObject(pdf);
    if (x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
        return x.getDict().getKey("/Resources").getKey("/XObject").getKey("/Im0");
    return x;
}

std::string firstPageContent(QPDF& pdf)
{
    auto pages = pdf.getAllPages();
    std::string all;
    for (auto& part : QPDFPageObjectHelper(pages.at(0)).getPageContents()) {
        auto buffer = part.getStreamData(qpdf_dl_generalized);
        all.append(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    }
    return all;
}

std::string rawData(QPDFObjectHandle stream)
{
    auto buffer = stream.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::string pngImageData(const std::string& png)
{
    std::string out;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length = (std::size_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        if (png.compare(at + 4, 4, "IDAT") == 0)
            out += png.substr(at + 8, length);
        at += 12 + length;
    }
    return out;
}

}  // namespace pdfengine::test
