// Round trip of the file-manager menu: the extension's list writer names
// the selected images, the built program reads the list in a list-mode
// start, builds hidden and ends; the PDFs it wrote are checked.
#include "platform/dataprotection.h"
#include "platform/profilestore.h"
#include "protectedpdfs.h"
#include "shellext/handofflist.h"
#include "support/isolatedxdg.h"
#include "support/pdfpages.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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
        QFile::remove(list);  // the writer makes a new file only
        std::string error;
        EXPECT_TRUE(tamvero::shellext::writeNewPrivateFile(
            QFile::encodeName(list).toStdString(), tamvero::shellext::formatHandOffList(mode, paths),
            error))
            << error;
        return list;
    }

    int runProgram(const QStringList& arguments, QByteArray* err, int timeoutMs = 120000)
    {
        return runProgramIn(childEnvironment(), arguments, err, timeoutMs);
    }

    int runProgramIn(const QProcessEnvironment& environment, const QStringList& arguments, QByteArray* err,
                     int timeoutMs = 120000)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QString::fromUtf8(TAMVERO_MANAGER_EXE), arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end by itself";
            return -1;
        }
        *err = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    static int pageCount(const QString& pdf) { return tamvero::test::pdfPageCount(pdf); }

    QStringList pdfsInFolder() const
    {
        return QDir(folder()).entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden, QDir::Name);
    }

    // The program's own lines on stderr (the offscreen platform adds notes
    // of its own).
    static QList<QByteArray> lines(const QByteArray& err)
    {
        QList<QByteArray> result;
        for (const QByteArray& line : err.split('\n'))
            if (line.startsWith("TamveroManager: "))
                result.append(line);
        return result;
    }

    // Values of the program's profile, written before it starts.
    static void writeProfile(const std::vector<std::pair<QString, QString>>& texts,
                             const std::vector<std::pair<QString, int>>& numbers)
    {
        tamvero::platform::ProfileStore profile(tamvero::platform::ProfileStore::defaultFilePath());
        for (const auto& [name, value] : texts) {
            const QString section = QStringLiteral("Settings\\") + name.section(u'_', 0, 0);
            ASSERT_TRUE(profile.writeProfileString(section, name, value)) << name.toStdString();
        }
        for (const auto& [name, value] : numbers) {
            const QString section = QStringLiteral("Settings\\") + name.section(u'_', 0, 0);
            ASSERT_TRUE(profile.writeProfileInt(section, name, value)) << name.toStdString();
        }
        ASSERT_TRUE(profile.save()) << profile.lastProblem().toStdString();
    }
};

// Every listed file that did not become pages is a line on stderr and makes
// the exit code non-zero: a file that cannot be read (damaged or cut short,
// the same failure as a file changed while the build runs) and a file of a
// type the program does not build. What could be built still is.
TEST_F(ListModeRoundTripTest, EverySourceLeftOutIsReportedAndTheRunFails)
{
    std::vector<std::string> paths = writeImages(2);
    QByteArray whole;
    {
        QFile png(QString::fromStdString(paths[1]));
        ASSERT_TRUE(png.open(QIODevice::ReadWrite));
        whole = png.readAll();
        ASSERT_TRUE(png.resize(whole.size() / 2));
    }
    const QString text = folder() + QStringLiteral("/notes.txt");
    tamvero::test::writeFile(text, QByteArray(300, 'x'));
    paths.push_back(QFile::encodeName(text).toStdString());
    const QString damaged = folder() + QStringLiteral("/damaged.png");
    tamvero::test::writeFile(damaged, QByteArray(300, '\x7f'));
    paths.push_back(QFile::encodeName(damaged).toStdString());

    for (const auto mode : {tamvero::shellext::BuildMode::OneToOne, tamvero::shellext::BuildMode::AllToOne}) {
        const bool oneToOne = mode == tamvero::shellext::BuildMode::OneToOne;
        SCOPED_TRACE(oneToOne ? "one to one" : "all to one");
        for (const QString& pdf : pdfsInFolder())
            QFile::remove(folder() + u'/' + pdf);
        const QString list = writeList(mode, paths);
        QByteArray err;
        // Started as a file manager may start it: with no runtime folder
        // named, on a platform that ignores size hints.
        QProcessEnvironment environment = childEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const int code = runProgramIn(environment,
                                      {oneToOne ? QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne")
                                                : QStringLiteral("TamveroExt_ShlInvoke_FileList_AllToOne"),
                                       list},
                                      &err);
        EXPECT_NE(code, 0) << err.toStdString();
        const QList<QByteArray> problems = lines(err);
        ASSERT_EQ(problems.size(), 3) << err.toStdString();
        // Standard error holds the program's report and nothing else.
        EXPECT_EQ(err.trimmed().split('\n').size(), 3) << err.toStdString();
        EXPECT_TRUE(problems[0].contains("notes.txt")) << problems[0].toStdString();
        EXPECT_TRUE(problems[1].contains("page 2.png")) << problems[1].toStdString();
        EXPECT_TRUE(problems[2].contains("damaged.png")) << problems[2].toStdString();
        // The readable image was built all the same.
        EXPECT_EQ(pdfsInFolder(), QStringList{QStringLiteral("page 1.pdf")});
        EXPECT_EQ(pageCount(folder() + QStringLiteral("/page 1.pdf")), 1);
    }
}

// A destination that cannot be written (a regular file stands where the
// destination folder should be, which holds for root too) fails the run and
// names the source it left unbuilt.
TEST_F(ListModeRoundTripTest, AnUnwritableDestinationFailsTheRun)
{
    const std::vector<std::string> images = writeImages(1);
    const QString notAFolder = homeDir() + QStringLiteral("/plain-file");
    tamvero::test::writeFile(notAFolder, "x");
    writeProfile({{QStringLiteral("GeneralSettings_DestinationPDFFilePathString"), notAFolder}},
                 {{QStringLiteral("GeneralSettings_DestinationPDFFilePathOptions"), 1}});
    const QString list = writeList(tamvero::shellext::BuildMode::OneToOne, images);
    QByteArray err;
    EXPECT_NE(runProgram({QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne"), list}, &err), 0);
    // The failure, then the source that did not become a document.
    const QList<QByteArray> problems = lines(err);
    ASSERT_EQ(problems.size(), 2) << err.toStdString();
    EXPECT_TRUE(problems[0].contains("Creating destination PDF file failed")) << err.toStdString();
    EXPECT_TRUE(problems[1].contains(QByteArray("\"" + QByteArray(images[0].c_str()) + "\" was not built")))
        << err.toStdString();
    EXPECT_TRUE(pdfsInFolder().isEmpty());
}

// A destination folder the user may not write to (read-only for this
// user; permission bits do not bind root) fails the run with the reason
// the system gave, and names the source it left unbuilt.
TEST_F(ListModeRoundTripTest, AReadOnlyDestinationSaysWhyItFailed)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not bind root";
    const std::vector<std::string> images = writeImages(1);
    const QString destination = homeDir() + QStringLiteral("/read-only");
    ASSERT_TRUE(QDir().mkpath(destination));
    writeProfile({{QStringLiteral("GeneralSettings_DestinationPDFFilePathString"), destination}},
                 {{QStringLiteral("GeneralSettings_DestinationPDFFilePathOptions"), 1}});
    ASSERT_EQ(::chmod(QFile::encodeName(destination).constData(), 0555), 0);
    const QString list = writeList(tamvero::shellext::BuildMode::OneToOne, images);
    QByteArray err;
    const int code = runProgram({QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne"), list}, &err);
    ::chmod(QFile::encodeName(destination).constData(), 0755);
    EXPECT_EQ(code, 1);
    const QList<QByteArray> problems = lines(err);
    ASSERT_EQ(problems.size(), 2) << err.toStdString();
    EXPECT_TRUE(problems[0].contains("Creating destination PDF file failed")) << err.toStdString();
    EXPECT_TRUE(problems[0].endsWith("Reason: Permission denied.")) << err.toStdString();
    EXPECT_TRUE(problems[1].contains("was not built")) << err.toStdString();
    EXPECT_TRUE(QDir(destination).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A destination name that would leave the folder or is empty refuses the
// list: nothing is built under another name, never a file named ".pdf".
// With no name in the list and none set, the build is refused likewise.
TEST_F(ListModeRoundTripTest, AnUnusableDestinationNameRefusesTheBuild)
{
    const std::vector<std::string> images = writeImages(1);
    struct Case {
        const char* name;
        QByteArray destination;  // null: no destination in the list
    } cases[] = {{"leaves the folder", "../x"}, {"empty", ""}, {"none, and none set", QByteArray()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = "TamveroQX\r\nlist\r\n\r\n<Building Mode>\r\n1\r\n\r\n<Current Folder>\r\n"
                          + QFile::encodeName(folder()) + "\r\n\r\n";
        if (!c.destination.isNull())
            text += "<Destination PDF File>\r\n" + c.destination + "\r\n\r\n";
        text += "<Current Selected Files>\r\npage 1.png\r\n";
        const QString list = homeDir() + QStringLiteral("/tamextshl-unsafe.out");
        tamvero::test::writeFile(list, text);
        QByteArray err;
        EXPECT_NE(runProgram({QStringLiteral("TamveroExt_ShlInvoke_FileList_AllToOne"), list}, &err), 0);
        EXPECT_EQ(lines(err).size(), 1) << err.toStdString();
        EXPECT_TRUE(pdfsInFolder().isEmpty()) << pdfsInFolder().join(u' ').toStdString();
        EXPECT_TRUE(QDir(homeDir()).entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// Stored passwords that no longer decrypt (the per-user key lost or
// replaced) stop a protected build before anything is written; with the
// key in place the same settings build an encrypted document.
TEST_F(ListModeRoundTripTest, AProtectedBuildWithUnreadablePasswordsWritesNothing)
{
    const std::vector<std::string> images = writeImages(1);
    const QString keyFile = tamvero::platform::DataProtection::defaultKeyFilePath();
    {
        tamvero::platform::DataProtection protection(keyFile);
        const auto stored = [&](const QString& name) {
            return protection.protect(QStringLiteral("s3cret"), QStringLiteral("PDFSecurity_") + name);
        };
        writeProfile({{QStringLiteral("PDFSecurity_OwnerPassword"), stored(QStringLiteral("OwnerPassword"))},
                      {QStringLiteral("PDFSecurity_OwnerPasswordConfirm"), stored(QStringLiteral("OwnerPasswordConfirm"))}},
                     {{QStringLiteral("PDFSecurity_SecurityLevel"), 4},
                      {QStringLiteral("PDFSecurity_OwnerPasswordEnabled"), 1}});
    }
    // The program removes a list once it has read it: each run gets a new one.
    const auto newList = [&] { return writeList(tamvero::shellext::BuildMode::OneToOne, images); };
    const QString pdf = folder() + QStringLiteral("/page 1.pdf");

    QByteArray err;
    ASSERT_EQ(runProgram({QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne"), newList()}, &err), 0)
        << err.toStdString();
    {
        QPDF written;
        written.processFile(QFile::encodeName(pdf).constData(), "s3cret");
        EXPECT_TRUE(written.isEncrypted());
    }
    QFile::remove(pdf);

    struct Case {
        const char* name;
        QByteArray key;  // empty: the key file is gone
    } cases[] = {{"key lost", QByteArray()}, {"key replaced", QByteArray(32, '\x5a')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(keyFile);
        if (!c.key.isEmpty()) {
            tamvero::test::writeFile(keyFile, c.key);
            QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        EXPECT_NE(runProgram({QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne"), newList()}, &err), 0);
        const QList<QByteArray> problems = lines(err);
        ASSERT_EQ(problems.size(), 1) << err.toStdString();
        EXPECT_TRUE(problems[0].contains("passwords could not be read")) << err.toStdString();
        EXPECT_TRUE(pdfsInFolder().isEmpty());
    }
}

// With no screen (the offscreen platform), nobody can answer the password
// question of a protected source: it is refused at once, the source ends as
// one line, the run goes on with the next file and exits non-zero within
// seconds, leaving no provisional file.
TEST_F(ListModeRoundTripTest, ProtectedSourcesWithNoScreenEndAsOneLineEach)
{
    std::vector<std::string> images = writeImages(1);
    for (const tamvero::test::ProtectedPdf& kind : tamvero::test::protectedPdfKinds()) {
        SCOPED_TRACE(kind.name);
        for (const QString& pdf : pdfsInFolder())
            QFile::remove(folder() + u'/' + pdf);
        const QString locked = folder() + u'/' + QString::fromLatin1(kind.name);
        tamvero::test::writeProtectedPdf(locked, kind.protection);
        // The image first: the list names the document after it.
        const std::vector<std::string> paths = {images[0], QFile::encodeName(locked).toStdString()};
        QByteArray err;
        const int code = runProgram({QStringLiteral("TamveroExt_ShlInvoke_FileList_AllToOne"),
                                     writeList(tamvero::shellext::BuildMode::AllToOne, paths)},
                                    &err, 30000);
        EXPECT_NE(code, 0) << err.toStdString();
        const QList<QByteArray> problems = lines(err);
        ASSERT_EQ(problems.size(), 1) << err.toStdString();
        EXPECT_TRUE(problems[0].contains(QFile::encodeName(locked))) << problems[0].toStdString();
        // The image was built all the same; no hidden file is left.
        EXPECT_EQ(pageCount(folder() + QStringLiteral("/page 1.pdf")), 1);
        EXPECT_EQ(QDir(folder()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList{});
        QFile::remove(locked);
    }
}

// Started with no display at all (a cron job, a remote shell), with a
// display that exists in name only (a stale DISPLAY, a WAYLAND_DISPLAY with
// no compositor and no Wayland plugin) or with a platform chosen that finds
// no display, a list start builds without windows as with no screen: the
// continue prompt after the damaged image (asked, by the settings) answers at
// once and the build goes on, the damaged image is a line (after one that
// names what could not be reached), the list is removed once read.
TEST_F(ListModeRoundTripTest, WithNoDisplayOrAnUnreachableOneAListStartBuildsWithoutWindows)
{
    struct Start {
        const char* name;
        std::vector<std::pair<const char*, QString>> environment;  // of DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM
        QStringList platformArguments;                              // after the list
        const char* firstLine;
    };
    const QString unreachable = tamvero::test::kUnreachableDisplay;
    const Start starts[] = {
        {"no display", {}, {}, nullptr},
        {"unreachable display", {{"DISPLAY", unreachable}}, {},
         "TamveroManager: the display \":65000\" (DISPLAY) cannot be reached; going on without windows"},
        {"Wayland display without a compositor", {{"WAYLAND_DISPLAY", QStringLiteral("tamvero-no-compositor")}}, {},
         "TamveroManager: the display \"tamvero-no-compositor\" (WAYLAND_DISPLAY) cannot be reached; going on "
         "without windows"},
        {"-platform xcb with an unreachable display", {{"DISPLAY", unreachable}},
         {QStringLiteral("-platform"), QStringLiteral("xcb")},
         "TamveroManager: the platform \"xcb\" (-platform) could not be started; going on without windows"},
        {"--platform xcb with no display", {}, {QStringLiteral("--platform"), QStringLiteral("xcb")},
         "TamveroManager: the platform \"xcb\" (-platform) could not be started; going on without windows"},
        {"QT_QPA_PLATFORM=xcb with no display", {{"QT_QPA_PLATFORM", QStringLiteral("xcb")}}, {},
         "TamveroManager: the platform \"xcb\" (QT_QPA_PLATFORM) could not be started; going on without windows"},
        // Platforms that Qt does not fall back from: linuxfb starts without
        // a screen, eglfs ends the process (no DRM device here or in CI).
        {"QT_QPA_PLATFORM=linuxfb with no framebuffer", {{"QT_QPA_PLATFORM", QStringLiteral("linuxfb:fb=/nonexistent/fb0")}},
         {},
         "TamveroManager: the platform \"linuxfb:fb=/nonexistent/fb0\" (QT_QPA_PLATFORM) could not be started; going on "
         "without windows"},
        {"-platform eglfs with no device", {}, {QStringLiteral("-platform"), QStringLiteral("eglfs")},
         "TamveroManager: the platform \"eglfs\" (-platform) could not be started; going on without windows"},
    };
    writeProfile({}, {{QStringLiteral("GeneralSettings_SkipUnsupportedFile"), 0}});
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        for (const QString& pdf : pdfsInFolder())
            QFile::remove(folder() + u'/' + pdf);
        std::vector<std::string> paths = writeImages(2);
        const QString damaged = folder() + QStringLiteral("/damaged.png");
        tamvero::test::writeFile(damaged, QByteArray(300, '\x7f'));
        paths.insert(paths.begin() + 1, QFile::encodeName(damaged).toStdString());
        QProcessEnvironment environment = childEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        for (const auto& [name, value] : start.environment)
            environment.insert(QString::fromLatin1(name), value);
        const QString list = writeList(tamvero::shellext::BuildMode::OneToOne, paths);
        QByteArray err;
        EXPECT_EQ(runProgramIn(environment,
                               QStringList{QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne"), list}
                                   + start.platformArguments,
                               &err, 60000),
                  1)
            << err.toStdString();
        QList<QByteArray> problems = lines(err);
        if (start.firstLine) {
            ASSERT_FALSE(problems.isEmpty()) << err.toStdString();
            EXPECT_EQ(problems.takeFirst(), QByteArray(start.firstLine));
        }
        ASSERT_EQ(problems.size(), 1) << err.toStdString();
        EXPECT_TRUE(problems[0].contains("damaged.png")) << err.toStdString();
        EXPECT_EQ(pdfsInFolder(), (QStringList{QStringLiteral("page 1.pdf"), QStringLiteral("page 2.pdf")}));
        EXPECT_FALSE(QFile::exists(list));
    }
}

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

    // Started again, the name is taken: the document takes the numbered
    // name, which a note names; the run still succeeds.
    const QString again = writeList(tamvero::shellext::BuildMode::AllToOne, images);
    EXPECT_EQ(runProgram({QStringLiteral("TamveroExt_ShlInvoke_FileList_AllToOne"), again}, &err), 0)
        << err.toStdString();
    EXPECT_EQ(pdfsInFolder(), (QStringList{QStringLiteral("page 1 (1).pdf"), QStringLiteral("page 1.pdf")}));
    const QList<QByteArray> notes = lines(err);
    ASSERT_EQ(notes.size(), 1) << err.toStdString();
    EXPECT_EQ(notes[0].toStdString(), "TamveroManager: note: \"" + folder().toStdString() +
                                          "/page 1.pdf\" exists already: the new PDF file is \"page 1 (1).pdf\"");
}

// Damage that the usual decoders work around does not cost the page: a JPEG
// cut short is drawn as libjpeg draws it (as image viewers show it), a PNG
// whose ancillary chunks have wrong checksums without those chunks (as libpng
// reads it). The run names each file in a warning line and still succeeds.
TEST_F(ListModeRoundTripTest, ImagesWithDamageDecodersWorkAroundBecomePagesWithWarningLines)
{
    std::vector<std::string> paths = writeImages(1);
    QDir().mkpath(folder());
    // Busy enough that its coded data, not its header, is what is cut.
    QImage photo(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, x * y % 256));
    const QString jpeg = folder() + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(photo.save(jpeg, "JPEG", 90));
    {
        QFile file(jpeg);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() * 2 / 3));
    }
    paths.push_back(QFile::encodeName(jpeg).toStdString());
    // A content light level chunk with a checksum of 0 right after IHDR
    // (8 bytes of signature, 25 of IHDR).
    const QString png = folder() + QStringLiteral("/photo.png");
    ASSERT_TRUE(photo.save(png, "PNG"));
    {
        QFile file(png);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        bytes.insert(33, QByteArray("\0\0\0\x08" "cLLI" "\0\x01\0\x02\0\x03\0\x04" "\0\0\0\0", 20));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    paths.push_back(QFile::encodeName(png).toStdString());
    const QString list = writeList(tamvero::shellext::BuildMode::AllToOne, paths);
    QByteArray err;
    EXPECT_EQ(runProgram({QStringLiteral("TamveroExt_ShlInvoke_FileList_AllToOne"), list}, &err), 0)
        << err.toStdString();
    const QList<QByteArray> reported = lines(err);
    ASSERT_EQ(reported.size(), 2) << err.toStdString();
    for (const QByteArray& line : reported)
        EXPECT_TRUE(line.startsWith("TamveroManager: warning: \"")) << line.toStdString();
    EXPECT_TRUE(reported[0].contains("photo.jpg")) << reported[0].toStdString();
    EXPECT_TRUE(reported[0].contains("Premature end of JPEG file")) << reported[0].toStdString();
    EXPECT_TRUE(reported[1].contains("photo.png")) << reported[1].toStdString();
    EXPECT_TRUE(reported[1].contains("PNG chunks with a wrong checksum left out: cLLI")) << reported[1].toStdString();
    EXPECT_EQ(pageCount(folder() + QStringLiteral("/page 1.pdf")), 3);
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
