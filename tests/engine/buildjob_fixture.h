#pragma once
// Shared pieces of the build job tests: small image files written in code,
// a JobUi with scripted answers, and running a whole build to its end.
#include "engine/pdfconverterdialog.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <atomic>
#include <deque>
#include <vector>

namespace tamvero::test {

// A w x h 24-bit BMP (54 bytes of header, rows padded to 4 bytes).
inline QByteArray bmpBytes(int w, int h)
{
    const int row = (w * 3 + 3) & ~3;
    const int size = 54 + row * h;
    QByteArray b(size, '\0');
    auto put32 = [&b](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, quint32(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(w));
    put32(22, quint32(h));
    b[26] = 1;
    b[28] = 24;
    put32(34, quint32(row * h));
    // Noise, so that compression cannot shrink the image data.
    quint32 seed = 12345;
    for (int i = 54; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = char((seed >> 16) & 0xFF);
    }
    return b;
}

// A multipage RGB TIFF written with libtiff: page p (from 0) is 10 + p
// pixels wide and 8 high, of one grey level each. With thumbnails, each
// page is followed by a reduced-resolution copy of 4 x 3 pixels.
inline void writeRgbTiff(const QString& path, int pages, bool thumbnails = false)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tif, nullptr);
    for (int directory = 0; directory < pages * (thumbnails ? 2 : 1); ++directory) {
        const int p = thumbnails ? directory / 2 : directory;
        const bool thumbnail = thumbnails && directory % 2 == 1;
        if (thumbnail)
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        const uint32_t w = thumbnail ? 4 : 10 + uint32_t(p), h = thumbnail ? 3 : 8;  // each page its own width
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
        std::vector<unsigned char> row(w * 3, static_cast<unsigned char>(40 * p));
        for (uint32_t y = 0; y < h; ++y)
            TIFFWriteScanline(tif, row.data(), y, 0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

class ScriptedJobUi : public engine::JobUi {
public:
    // The worker reads the owner as it asks a message box.
    QObject* messageOwner() const override
    {
        ++questionsAsked;
        return nullptr;
    }
    engine::NewFileNameAnswer askNewFileName(const QString& name, bool overwriteDisabled) override
    {
        asked.push_back({name, overwriteDisabled});
        if (answers.empty())
            return {};
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void endBackgroundMode(bool restore) override { restored = restore; }
    void refreshFileList() override { ++refreshes; }
    void openDestination(const QString& path) override { opened = path; }
    void jobDone() override { done = true; }

    struct Ask {
        QString name;
        bool overwriteDisabled;
    };
    std::vector<Ask> asked;
    std::deque<engine::NewFileNameAnswer> answers;
    bool restored = false;
    int refreshes = 0;
    QString opened;
    std::atomic<bool> done{false};
    mutable std::atomic<int> questionsAsked{0};
};

inline const QString kAllTypes = QStringLiteral(".jpg .jpeg .jp2 .jpf .tif .tiff .bmp .png .gif .pdf ");
inline const QString kImageTypes = QStringLiteral(".jpg .jpeg .jp2 .jpf .tif .tiff .bmp .png .gif ");

class BuildJobTest : public IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        folder = m_dir.path();
        input.currentFolder = folder;
        input.jobTypes = kImageTypes;
    }

    QString addImage(const QString& name, int w = 8, int h = 8)
    {
        const QString path = folder + u'/' + name;
        writeFile(path, bmpBytes(w, h));
        input.sources.push_back({path, name, QFileInfo(path).size()});
        return path;
    }
    // A file already written in the folder, as the next source.
    QString addSource(const QString& name)
    {
        const QString path = folder + u'/' + name;
        input.sources.push_back({path, name, QFileInfo(path).size()});
        return path;
    }
    // Destinations go to the set folder "out" below the sources.
    QString useOutputFolder()
    {
        input.general.pathOption = 1;
        input.general.folder = folder + QStringLiteral("/out");
        QDir(folder).mkpath(QStringLiteral("out"));
        return input.general.folder;
    }
    QString addBroken(const QString& name)
    {
        const QString path = folder + u'/' + name;
        writeFile(path, QByteArray(200, 'x'));
        input.sources.push_back({path, name, 200});
        return path;
    }

    // Validates and runs the build to its end (boxes answered by `boxes`).
    bool runBuild(const std::function<void(engine::CPDFConverterDialog&)>& whileRunning = {})
    {
        job = std::make_unique<engine::CPDFConverterDialog>(input, std::move(settings), ui);
        if (!job->ValidateBuildSources())
            return false;
        return runValidatedBuild(whileRunning);
    }

    // A table case's fresh start in the folder `path`: the last case's
    // sources, boxes and end are gone.
    void startCaseIn(const QString& path)
    {
        folder = path;
        input = {};
        input.currentFolder = folder;
        input.jobTypes = kImageTypes;
        boxes.clear();
        ui.done = false;
    }

    // As runBuild, with the finished documents committed through `calls`.
    bool runBuildCommittingWith(sysfile::CommitCalls& calls, sysfile::CommitGroup::Limits limits)
    {
        job = std::make_unique<engine::CPDFConverterDialog>(input, std::move(settings), ui);
        job->setCommitCalls(calls, limits);
        return job->ValidateBuildSources() && runValidatedBuild();
    }

    // Starts the validated job and waits for its end.
    bool runValidatedBuild(const std::function<void(engine::CPDFConverterDialog&)>& whileRunning = {})
    {
        if (!job->StartBuildThread())
            return false;
        if (whileRunning)
            whileRunning(*job);
        QElapsedTimer timer;
        timer.start();
        while (!ui.done && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        job->Join();
        return ui.done;
    }

    QStringList pdfsInFolder() const
    {
        return QDir(folder).entryList({QStringLiteral("*.pdf"), QStringLiteral(".*")},
                                      QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir m_dir;
    QString folder;
    engine::BuildJobInput input;
    std::unique_ptr<engine::PDFJobSettings> settings;  // null: the settings' defaults
    ScriptedMessageBoxes boxes;
    ScriptedJobUi ui;
    std::unique_ptr<engine::CPDFConverterDialog> job;
};

}  // namespace tamvero::test
