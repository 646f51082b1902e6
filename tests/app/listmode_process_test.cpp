// Round trip of the file-manager menu: the extension's list writer names
// the selected images, the built program reads the list in a list-mode
// start, builds hidden and ends; the PDFs it wrote are checked.
#include "shellext/handofflist.h"
#include "support/isolatedxdg.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ListModeRoundTripTest : public tamvero::test::IsolatedXdgTest {
protected:
    QString folder() const { return homeDir() + QStringLiteral("/photos"); }

    // Writes n small PNG images and answers their paths.
    std::vector<std::string> writeImages(int n)
    {
        QDir().mkpath(folder());
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 60 % 360, 200, 200));
            const QString path = folder() + QStringLiteral("/page %1.png").arg(i + 1);
            EXPECT_TRUE(image.save(path));
            paths.push_back(QFile::encodeName(path).toStdString());
        }
        return paths;
    }

    QString writeList(tamvero::shellext::BuildMode mode, const std::vector<std::string>& paths)
    {
        const QString list = homeDir() + QStringLiteral("/tamextshl-test.out");
        std::string error;
        EXPECT_TRUE(tamvero::shellext::writeNewPrivateFile(
            QFile::encodeName(list).toStdString(), tamvero::shellext::formatHandOffList(mode, paths),
            error))
            << error;
        return list;
    }

    int runProgram(const QStringList& arguments, QByteArray* err)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), homeDir());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root() + QStringLiteral("/runtime"));
        process.setProcessEnvironment(env);
        process.start(QString::fromUtf8(TAMVERO_MANAGER_EXE), arguments);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end by itself";
            return -1;
        }
        *err = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    static int pageCount(const QString& pdf)
    {
        QFile file(pdf);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = file.readAll();
        if (!bytes.startsWith("%PDF-"))
            return -1;
        return int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page ")
                   + bytes.count("/Type/Page/") + bytes.count("/Type /Page/")
                   + bytes.count("/Type/Page\n") + bytes.count("/Type/Page "));
    }

    QStringList pdfsInFolder() const
    {
        return QDir(folder()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
};

TEST_F(ListModeRoundTripTest, AllToOneBuildsOneDocumentNamedByTheListAndEndsWithZero)
{
    const std::vector<std::string> images = writeImages(3);
    const QString list = writeList(tamvero::shellext::BuildMode::AllToOne, images);
    QByteArray err;
    EXPECT_EQ(runProgram({QStringLiteral("TamveroExt_ShlInvoke_FileList_AllToOne"), list}, &err), 0)
        << err.toStdString();
    // The extension names the document after the first file.
    EXPECT_EQ(pdfsInFolder(), QStringList{QStringLiteral("page 1.pdf")});
    EXPECT_EQ(pageCount(folder() + QStringLiteral("/page 1.pdf")), 3);
    // No provisional or temporary file is left beside it.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
}

TEST_F(ListModeRoundTripTest, OneToOneBuildsOneDocumentPerImage)
{
    const std::vector<std::string> images = writeImages(2);
    const QString list = writeList(tamvero::shellext::BuildMode::OneToOne, images);
    QByteArray err;
    EXPECT_EQ(runProgram({QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne"), list}, &err), 0)
        << err.toStdString();
    EXPECT_EQ(pdfsInFolder(),
              (QStringList{QStringLiteral("page 1.pdf"), QStringLiteral("page 2.pdf")}));
    EXPECT_EQ(pageCount(folder() + QStringLiteral("/page 2.pdf")), 1);
}

}  // namespace
