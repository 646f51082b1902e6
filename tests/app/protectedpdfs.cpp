/*
 * Builds the protected PDFs used by the program's tests. protectedPdfKinds lists one file name for
 * each Protection kind. writeProtectedPdf builds a one-page document in memory with qpdf and
 * encrypts it with the settings for that kind. For the damaged kind it also edits the written
 * bytes before saving them to the path. Callers usually go through the list and write one file per
 * entry.
 */
#include "protectedpdfs.h"

#include "support/isolatedxdg.h"

#include <QFile>

#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace tamvero::test {

const std::vector<ProtectedPdf>& protectedPdfKinds()
{
    // A function-local static, so the list is built once on the first call and every caller gets
    // that same vector.
    static const std::vector<ProtectedPdf> kinds = {
        {"owner-r2.pdf", Protection::OwnerOnlyR2},         {"owner-r3.pdf", Protection::OwnerOnlyR3},
        {"owner-r6.pdf", Protection::OwnerOnlyR6},         {"user-and-owner.pdf", Protection::UserAndOwner},
        {"damaged-encrypt.pdf", Protection::DamagedEncrypt},
    };
    return kinds;
}

void writeProtectedPdf(const QString& path, Protection protection)
{
    QPDF pdf;
    pdf.emptyPDF();
    // The page is made an indirect object before its contents are attached and before it is added.
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
    page.replaceKey("/Contents", pdf.newStream("0 0 1 rg 10 10 100 100 re f"));
    QPDFPageDocumentHelper(pdf).addPage(page, false);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // A fixed document ID is used instead of one derived from time and content.
    writer.setStaticID(true);
    switch (protection) {
    case Protection::OwnerOnlyR2:
        // An empty user password with an owner password set means the file opens without asking,
        // but it still carries the owner's restrictions.
        writer.setR2EncryptionParametersInsecure("", "owner", true, false, false, false);
        break;
    case Protection::OwnerOnlyR3:
        writer.setR3EncryptionParametersInsecure("", "owner", true, false, false, false, false, false, qpdf_r3p_full);
        break;
    case Protection::OwnerOnlyR6:
        writer.setR6EncryptionParameters("", "owner", true, false, false, false, false, false, qpdf_r3p_full, true);
        break;
    case Protection::UserAndOwner:
        writer.setR6EncryptionParameters("user", "owner", true, false, false, false, false, false, qpdf_r3p_full,
                                         true);
        break;
    case Protection::DamagedEncrypt:
        writer.setR4EncryptionParametersInsecure("", "owner", true, false, false, false, false, false,
                                                 qpdf_r3p_full, true, true);
        break;
    }
    writer.write();
    const std::unique_ptr<Buffer> written(writer.getBuffer());
    QByteArray bytes(reinterpret_cast<const char*>(written->getBuffer()), qsizetype(written->getSize()));
    // The handler name is swapped for one of the same length, 9 bytes. The cross-reference offsets
    // qpdf wrote therefore still point at their objects, and the file stays readable apart from
    // its /Encrypt dictionary.
    if (protection == Protection::DamagedEncrypt) {
        // A security handler no reader knows, in place (the offsets stay).
        const qsizetype at = bytes.indexOf("/Standard");
        // A failed ASSERT returns from this void function, so no file is written.
        ASSERT_GE(at, 0);
        bytes.replace(at, 9, "/Standarx");
    }
    writeFile(path, bytes);
}

}  // namespace tamvero::test
