// Names respelled for libqpdf's QPDFWriter: written by it, a document reads
// back with every name and key as it held them, "#" and a source's stray
// "#" (libqpdf's NUL) included, also where one direct value is reached
// twice.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdfengine/output/qpdfwriternames.h"

using namespace pdfengine;

namespace {

std::string writtenByQpdf(QPDF& q)
{
    QPDFWriter writer(q);
    writer.setOutputMemory();
    writer.setLinearization(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

TEST(QpdfWriterNames, NamesAndKeysReadBackAsTheDocumentHeldThem)
{
    const std::string hash = "/A#B";
    const std::string stray("/C\0zz", 5);  // as libqpdf reads a source's "/C#zz"
    QPDF q;
    q.emptyPDF();
    q.setSuppressWarnings(true);
    QPDFObjectHandle page = q.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 100 100] /Resources << >> >>"));
    q.addPage(page, false);
    // One direct dictionary reached twice: respelled once, written twice.
    auto shared = QPDFObjectHandle::newDictionary();
    shared.replaceKey(hash, QPDFObjectHandle::newName(stray));
    shared.replaceKey("/List", QPDFObjectHandle::newArray({QPDFObjectHandle::newName(hash),
                                                            QPDFObjectHandle::newName("/Plain")}));
    page.replaceKey("/First", shared);
    page.replaceKey("/Second", QPDFObjectHandle::newArray({shared}));
    q.getTrailer().replaceKey("/Extra", QPDFObjectHandle::newName(hash));

    prepareNamesForQpdfWriter(q);
    const std::string pdf = writtenByQpdf(q);

    QPDF read;
    read.setSuppressWarnings(true);
    read.processMemoryFile("written", pdf.data(), pdf.size());
    EXPECT_FALSE(read.anyWarnings());
    QPDFObjectHandle readPage = read.getAllPages().at(0);
    for (QPDFObjectHandle dict : {readPage.getKey("/First"), readPage.getKey("/Second").getArrayItem(0)}) {
        ASSERT_TRUE(dict.isDictionary());
        EXPECT_EQ(dict.getKeys(), (std::set<std::string>{hash, "/List"}));
        EXPECT_EQ(dict.getKey(hash).getName(), "/C#zz");  // the stray "#" as the "#" it stood for
        EXPECT_EQ(dict.getKey("/List").getArrayItem(0).getName(), hash);
        EXPECT_EQ(dict.getKey("/List").getArrayItem(1).getName(), "/Plain");
    }
    EXPECT_EQ(read.getTrailer().getKey("/Extra").getName(), hash);
    EXPECT_EQ(pdf.find("/A#B"), std::string::npos) << "a bare # in the file";
}

}  // namespace
