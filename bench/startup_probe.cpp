// Copies every page of PDF files into a new file with libqpdf alone, as
// `qpdf --empty --pages` does, for the start-up benchmark (bench/startup.sh):
//   bench_startup_<variant> <output.pdf> <source.pdf>...
//
// The same job is built several times, each variant linking one more layer of
// what our programs load at start-up, so that the difference of two
// variants' peak memory is what that layer costs a process:
//   qpdf        libqpdf and the C++ runtime only (the floor of any merge)
//   qtcore      + Qt Core, used (QString), with the libraries it loads
//   allocator   + the programs' allocator
//   libraries   + every library the job engine links (codecs, fonts, ...),
//                 loaded but unused by this job
// The job itself is the same in every variant and holds a few KiB.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#ifdef TAMVERO_PROBE_QTCORE
#include <QString>
#endif

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output.pdf> <source.pdf>...\n", argv[0]);
        return 2;
    }
#ifdef TAMVERO_PROBE_QTCORE
    // The output name goes through QString as our jobs' paths do, so that Qt
    // Core is loaded and initialised, not only named on the link line.
    const QByteArray outputPath = QString::fromLocal8Bit(argv[1]).toLocal8Bit();
    const char* output = outputPath.constData();
#else
    const char* output = argv[1];
#endif
    try {
        QPDF merged;
        merged.emptyPDF();
        QPDFPageDocumentHelper pages(merged);
        // Each source stays open until the output is written: its pages'
        // streams are read from it then.
        std::vector<std::unique_ptr<QPDF>> sources;
        for (int i = 2; i < argc; ++i) {
            sources.push_back(std::make_unique<QPDF>());
            sources.back()->processFile(argv[i]);
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*sources.back()).getAllPages())
                pages.addPage(page, false);
        }
        QPDFWriter writer(merged, output);
        writer.write();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
