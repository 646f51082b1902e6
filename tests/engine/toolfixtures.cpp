/*
 * Builds and inspects small PDFs for the engine tests with libqpdf. writeMarkedPdf is the base:
 * every page draws the text "<tag>-p<n>" in Helvetica, odd pages are 595 x 842 and even pages 612
 * x 792, and an owner password, if given, adds R4 encryption with an empty user password.
 * writeDamagedPdf and writeLinkedPdf first write such a file, then edit it and save it back
 * through rewriteInPlace. linkCounts, pageMarkers and pageSizes read every page back in document
 * order, and markers and markerRange build the expected lists to compare with them. Static IDs
 * keep the written bytes the same from run to run.
 */
#include "toolfixtures.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <functional>
#include <regex>
#include <set>

namespace tamvero::test {

namespace {

// Writes `pdf`, read from the file at `path`, over that file (through a
// file beside it: libqpdf may read the source while it writes).
void rewriteInPlace(QPDF& pdf, const QString& path)
{
    // The edited document is written to a file beside the source before the source is removed,
    // since `pdf` may still read objects from the source while the writer runs. The new file then
    // takes the source's name.
    const QByteArray written = QFile::encodeName(path + u".tmp");
    QPDFWriter writer(pdf, written.constData());
    writer.setStaticID(true);
    writer.write();
    QFile::remove(path);
    QFile::rename(path + u".tmp", path);
}

}  // namespace

void writeMarkedPdf(const QString& path, const std::string& tag, int pages, const std::string& ownerPassword)
{
    QPDF pdf;
    pdf.emptyPDF();
    // A single indirect font object is shared as /F1 by the resources of every page.
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFPageDocumentHelper helper(pdf);
    for (int n = 1; n <= pages; ++n) {
        // Even pages get 612 x 792 and odd pages 595 x 842. For three pages, pageSizes reports
        // "595x842", "612x792", "595x842".
        const bool letter = n % 2 == 0;
        const std::string content =
            "BT /F1 24 Tf 72 700 Td (" + tag + "-p" + std::to_string(n) + ") Tj ET\n";
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, content);
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", font);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            std::string("<< /Type /Page /MediaBox [0 0 ") + (letter ? "612 792" : "595 842") + "] >>"));
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", stream);
        // Passing false appends the page after those already added, so page order matches n.
        helper.addPage(QPDFPageObjectHelper(page), false);
    }
    QPDFWriter writer(pdf, QFile::encodeName(path).constData());
    writer.setStaticID(true);
    // An empty owner password leaves the file unencrypted. Otherwise the empty user password lets
    // the file open without a password, and the owner password is set to the one given.
    if (!ownerPassword.empty())
        writer.setR4EncryptionParametersInsecure("", ownerPassword.c_str(), true, true, true, true, true,
                                                 true, qpdf_r3p_full, true, true);
    writer.write();
}

void writeDamagedPdf(const QString& path, const std::string& tag, int pages, int announced)
{
    const QByteArray name = QFile::encodeName(path);
    writeMarkedPdf(path, tag, pages);
    QPDF pdf;
    pdf.processFile(name.constData());
    // Each page gets a square annotation, a URI link and a bare integer as array entries. The
    // integer is an entry that is no annotation dictionary.
    for (QPDFObjectHandle page : pdf.getAllPages())
        page.replaceKey("/Annots", QPDFObjectHandle::parse(
                                       "[<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] >> "
                                       "<< /Type /Annot /Subtype /Link /A << /S /URI /URI (https://example.com/) >> >> "
                                       "17]"));
    // The page tree's /Count is set to `announced`, which may differ from the real number of
    // pages.
    pdf.getRoot().getKey("/Pages").replaceKey("/Count", QPDFObjectHandle::newInteger(announced));
    rewriteInPlace(pdf, path);
}

void writeLinkedPdf(const QString& path, const std::string& tag, int pages)
{
    const QByteArray name = QFile::encodeName(path);
    writeMarkedPdf(path, tag, pages);
    QPDF pdf;
    pdf.processFile(name.constData());
    const std::vector<QPDFObjectHandle> all = pdf.getAllPages();
    for (QPDFObjectHandle page : all) {
        QPDFObjectHandle annots = QPDFObjectHandle::newArray();
        // Every page gets one link for each page of the file. Link k covers x from 10 + 20(k - 1)
        // to 15 more, with y from 10 to 25; for example, k = 3 gives [50 10 65 25]. Its
        // destination fits page k.
        for (int k = 1; k <= pages; ++k) {
            QPDFObjectHandle link = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Border [0 0 1] >>");
            const double x = 10 + 20 * (k - 1);
            link.replaceKey("/Rect", QPDFObjectHandle::parse("[" + std::to_string(x) + " 10 " + std::to_string(x + 15) +
                                                             " 25]"));
            QPDFObjectHandle destination = QPDFObjectHandle::newArray();
            destination.appendItem(all[std::size_t(k - 1)]);
            destination.appendItem(QPDFObjectHandle::newName("/Fit"));
            // Odd links point with /Dest and even links with a GoTo action's /D, so both ways of
            // targeting a page are present. For such a file, linkCounts gives `pages` for every
            // page.
            if (k % 2 == 1) {
                link.replaceKey("/Dest", destination);
            } else {
                QPDFObjectHandle action = QPDFObjectHandle::parse("<< /S /GoTo >>");
                action.replaceKey("/D", destination);
                link.replaceKey("/A", action);
            }
            annots.appendItem(pdf.makeIndirectObject(link));
        }
        page.replaceKey("/Annots", annots);
    }
    rewriteInPlace(pdf, path);
}

std::vector<int> linkCounts(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    std::vector<int> counts;
    // Counts only the annotations whose subtype is /Link, one count per page.
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
        counts.push_back(int(page.getAnnotations("/Link").size()));
    return counts;
}

namespace {

void collectText(QPDFObjectHandle resources, const std::string& data, std::string& out,
                 std::set<QPDFObjGen>& seen)
{
    // The given data is appended first. The resources' form XObjects are then searched, so that
    // text drawn inside forms is found as well.
    out += data;
    if (!resources.isDictionary())
        return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary())
        return;
    for (const std::string& key : xobjects.getKeys()) {
        QPDFObjectHandle x = xobjects.getKey(key);
        // `seen` holds the object ids already visited, so a form used twice, or one that refers
        // back to itself, is read only once and the recursion ends.
        if (!x.isStream() || !seen.insert(x.getObjGen()).second)
            continue;
        if (x.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
            std::shared_ptr<Buffer> buffer = x.getStreamData(qpdf_dl_generalized);
            collectText(x.getDict().getKey("/Resources"),
                        std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()), out,
                        seen);
        }
    }
}

}  // namespace

QStringList pageMarkers(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QStringList result;
    // Group 1 is the marker without its parentheses, such as "b-p2".
    const std::regex marker(R"(\(([A-Za-z0-9]+-p[0-9]+)\))");
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        std::string contents;
        for (QPDFObjectHandle& s : page.getPageContents()) {
            std::shared_ptr<Buffer> buffer = s.getStreamData(qpdf_dl_generalized);
            contents.append(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
        }
        std::string all;
        std::set<QPDFObjGen> seen;
        collectText(page.getObjectHandle().getKey("/Resources"), contents, all, seen);
        std::smatch m;
        // Gives one entry per page: the first marker found in its decoded content and forms, or an
        // empty QString when the page has none.
        result.append(std::regex_search(all, m, marker) ? QString::fromStdString(m[1].str()) : QString());
    }
    return result;
}

QStringList pageSizes(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QStringList result;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle box = page.getMediaBox();
        const double w = box.getArrayItem(2).getNumericValue() - box.getArrayItem(0).getNumericValue();
        const double h = box.getArrayItem(3).getNumericValue() - box.getArrayItem(1).getNumericValue();
        // The media box's width and height are rounded to whole points, giving for example
        // "595x842".
        result.append(QString::number(qRound(w)) + u'x' + QString::number(qRound(h)));
    }
    return result;
}

// markers("a", {1, 3}) gives "a-p1" and "a-p3", in the order the pages are given.
QStringList markers(const std::string& tag, std::initializer_list<int> pages)
{
    QStringList result;
    for (int p : pages)
        result.append(QString::fromStdString(tag + "-p" + std::to_string(p)));
    return result;
}

QStringList markerRange(const std::string& tag, int from, int to)
{
    QStringList result;
    // Counts up or down depending on which end is larger, both ends included. ("a", 3, 1) gives
    // a-p3, a-p2, a-p1, and equal ends give one marker.
    for (int p = from; from <= to ? p <= to : p >= to; p += from <= to ? 1 : -1)
        result.append(QString::fromStdString(tag + "-p" + std::to_string(p)));
    return result;
}

}  // namespace tamvero::test
