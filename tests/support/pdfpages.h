#pragma once
// Page counts of written PDFs as libqpdf reads them: the check for tests that
// run the built program and look at what it wrote.
#include <QString>

namespace tamvero::test {

// The number of pages libqpdf enumerates in the PDF at path, read strictly
// (no repair: a file the program wrote must not need one); -1 when the file
// is missing, is not a PDF or needs repair.
int pdfPageCount(const QString& path);

}  // namespace tamvero::test
