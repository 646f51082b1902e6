/*
 * Reads the file strictly, with recovery off. Warnings are silenced but still recorded, so a
 * warned repair yields -1 just as an exception does.
 */
#include "support/pdfpages.h"

#include <QFile>

#include <qpdf/QPDF.hh>

#include <exception>

namespace tamvero::test {

int pdfPageCount(const QString& path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.setAttemptRecovery(false);
        pdf.processFile(QFile::encodeName(path).constData());
        const int pages = int(pdf.getAllPages().size());
        return pdf.anyWarnings() ? -1 : pages;
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace tamvero::test
