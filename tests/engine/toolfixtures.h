#pragma once
// Source PDFs for the tool tests, made with libqpdf: every page carries a
// marker text "<tag>-p<n>" in its content stream, so that an output can be
// checked page by page; and the reading back of those markers.
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace tamvero::test {

// Writes a PDF of `pages` pages (page n shows "<tag>-p<n>"; page sizes
// alternate between A4 and Letter). With an owner password the file is
// encrypted (AES-128) with an empty user password: it opens, but pages can
// be imported only with the owner password.
void writeMarkedPdf(const QString& path, const std::string& tag, int pages,
                    const std::string& ownerPassword = {});

// Writes a PDF of `pages` marked pages (as writeMarkedPdf) whose page tree
// announces `announced` pages in its /Count, and whose every page lists, after
// a Square, two annotations that cannot be read: a link with a /URI but no
// /Rect, and a number.
void writeDamagedPdf(const QString& path, const std::string& tag, int pages, int announced);

// Writes a PDF of `pages` marked pages (as writeMarkedPdf) whose every page
// links to every page, itself included: link k of a page (k from 1) goes to
// page k, by /Dest on odd k and by a GoTo action on even k.
void writeLinkedPdf(const QString& path, const std::string& tag, int pages);

// The link annotations of each page of the PDF at path, in page order.
std::vector<int> linkCounts(const QString& path);

// The marker of each page of the PDF at path, in page order ("" for a page
// without one). Follows form XObjects, as imported pages are placed.
QStringList pageMarkers(const QString& path);

// Page sizes (width x height in points, rounded) of each page.
QStringList pageSizes(const QString& path);

// "<tag>-p<from>" ... for each number given.
QStringList markers(const std::string& tag, std::initializer_list<int> pages);
QStringList markerRange(const std::string& tag, int from, int to);

}  // namespace tamvero::test
