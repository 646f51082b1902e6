#pragma once
// Shared by the benchmark programs that generate folders of small files:
// the process's peak memory and the generated documents.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <sys/resource.h>

namespace tamvero::bench {

// Peak resident memory of this process so far, in KB.
inline long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A one-page PDF with a title and an author in its document information,
// with a proper cross-reference table (a read never needs repair).
inline QByteArray smallPdf(const QByteArray& title)
{
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Title (" + title + ") /Author (Bench) >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QByteArray xref = "xref\n0 5\n0000000000 65535 f \n";
    int number = 1;
    for (const QByteArray& object : objects) {
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(number++) + " 0 obj\n" + object + "\nendobj\n";
    }
    const QByteArray start = QByteArray::number(pdf.size());
    return pdf + xref + "trailer\n<< /Root 1 0 R /Info 4 0 R /Size 5 >>\nstartxref\n" + start + "\n%%EOF\n";
}

// A tiny JPEG-looking file: the lists go by the name, never the content.
inline QByteArray tinyJpeg() { return QByteArray("\xff\xd8\xff\xd9", 4); }

// `files` files named scan_NNNNNN in one folder, every (files / pdfs)-th a
// PDF (at most `pdfs` of them), the others JPEGs. Returns 0, or 1 when a
// file cannot be written.
inline int writeScanFolder(const QString& folder, int files, int pdfs)
{
    QDir().mkpath(folder);
    const int step = pdfs > 0 ? std::max(1, files / pdfs) : files + 1;
    for (int i = 0; i < files; ++i) {
        const bool pdf = pdfs > 0 && i % step == 0 && i / step < pdfs;
        QFile file(QStringLiteral("%1/scan_%2.%3")
                       .arg(folder)
                       .arg(i, 6, 10, QLatin1Char('0'))
                       .arg(pdf ? QStringLiteral("pdf") : QStringLiteral("jpg")));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(pdf ? smallPdf("Document " + QByteArray::number(i)) : tinyJpeg());
    }
    return 0;
}

}  // namespace tamvero::bench
