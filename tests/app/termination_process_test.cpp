// The built program under the signals that end programs from outside:
// SIGTERM, SIGHUP, SIGINT and SIGQUIT end it as File > Exit does (settings saved), a
// build running at that moment is cancelled without leaving a provisional
// file, and the next build removes the provisional files of processes that
// were killed outright.
#include "platform/profilestore.h"
#include "shellext/handofflist.h"
#include "support/childprocess.h"
#include "support/costlypdf.h"
#include "support/inflatingpdf.h"
#include "support/stopbound.h"
#include "support/isolatedxdg.h"
#include "support/pdfpages.h"
#include "sysfile/provisionalfiles.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

// True once the process has a handler for signalNumber (its SigCgt mask in
// /proc), that is, once it can take the signal without dying of it.
bool catchesSignal(qint64 pid, int signalNumber)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1u;
    }
    return false;
}

// An X display on the loopback network that takes a client's connection and
// never answers it: a program started on it waits inside the making of its
// application object (the X connection's start), after its handlers for
// the signals were installed and before its window or its list is made,
// until the display closes the connection. Then the program finds the
// display unreachable and goes on as it does with one.
class SilentDisplay {
public:
    SilentDisplay()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int number = 200; m_listener >= 0 && number < 600 && m_number < 0; ++number) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                && ::listen(m_listener, 4) == 0)
                m_number = number;
        }
    }
    ~SilentDisplay()
    {
        closeClient();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    bool isListening() const { return m_number >= 0; }
    // DISPLAY for it.
    QString name() const { return u"127.0.0.1:%1"_s.arg(m_number); }
    // Waits (60 s at most) until a client has connected.
    bool waitForClient()
    {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 60000) != 1)
            return false;
        m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return m_client >= 0;
    }
    void closeClient()
    {
        if (m_client >= 0)
            ::close(m_client);
        m_client = -1;
    }

private:
    int m_listener = -1;
    int m_client = -1;
    int m_number = -1;
};

class TerminationProcessTest : public tamvero::test::IsolatedXdgTest {
protected:
    QString profileFolder() const
    {
        return configHome() + u"/Norvalde Software/Tamvero PDF Manager (Professional Edition)"_s;
    }

    void start(QProcess& process, const QStringList& arguments)
    {
        process.setProcessEnvironment(childEnvironment());
        process.start(QString::fromUtf8(TAMVERO_MANAGER_EXE), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Waits until condition() holds; false after 60 s.
    template <class Condition>
    static bool waitFor(Condition condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 60000)
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    static void finish(QProcess& process)
    {
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
    }
};

TEST_F(TerminationProcessTest, SignalsEndTheProgramAsExitDoesAndSaveTheSettings)
{
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signalNumber);
        QDir(profileFolder()).removeRecursively();
        QProcess process;
        start(process, {});
        ASSERT_TRUE(waitFor([&] { return catchesSignal(process.processId(), signalNumber); }));
        ASSERT_TRUE(tamvero::test::signalProcess(process.processId(), signalNumber));
        finish(process);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // The close path of a normal start writes the window's placement.
        const QByteArray profile = tamvero::test::readFile(profileFolder() + u"/profile.reg"_s);
        EXPECT_TRUE(profile.contains("Position")) << profile.toStdString();
        // Nothing but the profile stays in its folder (no lock file).
        EXPECT_EQ(QDir(profileFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"profile.reg"_s});
    }
}

// A build cancelled by a request to end: SIGTERM, SIGQUIT (taken as
// SIGTERM), and a signal that comes again while the program winds down
// (Ctrl+C twice, kill twice), which must not cut the ending short.
TEST_F(TerminationProcessTest, ARequestToEndCancelsAListModeBuildAndTheNextBuildSweepsUpAfterAKill)
{
    // Enough large, noisy images that the build runs for a while (one file
    // under many names, to spare the disk).
    const QString folder = homeDir() + u"/photos"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage image(1200, 900, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate());
    ASSERT_TRUE(image.save(folder + u"/page 0.png"_s));
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        const QString path = folder + u"/page %1.png"_s.arg(i);
        if (i > 0) {
            ASSERT_EQ(::link(QFile::encodeName(folder + u"/page 0.png"_s).constData(),
                             QFile::encodeName(path).constData()),
                      0);
        }
        paths.push_back(QFile::encodeName(path).toStdString());
    }
    const std::string listBytes = tamvero::shellext::formatHandOffList(tamvero::shellext::BuildMode::AllToOne, paths);
    auto writeList = [&] {
        const QString list = homeDir() + u"/tamextshl-a1b2c3.out"_s;
        std::string error;
        EXPECT_TRUE(tamvero::shellext::writeNewPrivateFile(QFile::encodeName(list).toStdString(), listBytes, error))
            << error;
        return list;
    };
    auto hiddenFiles = [&] { return QDir(folder).entryList({u".*"_s}, QDir::Files | QDir::Hidden, QDir::Name); };

    struct Case {
        std::vector<int> signalNumbers;  // sent 10 ms apart
    };
    for (const Case& c : {Case{{SIGTERM}}, Case{{SIGQUIT}}, Case{{SIGTERM, SIGTERM}}, Case{{SIGINT, SIGINT, SIGTERM}}}) {
        SCOPED_TRACE(c.signalNumbers.size() * 100 + std::size_t(c.signalNumbers.front()));
        for (const QString& name : QDir(folder).entryList({u"*.pdf"_s}, QDir::Files))
            QFile::remove(folder + u'/' + name);

        // A build killed outright and one of another program left these.
        using tamvero::sysfile::ProvisionalWriter, tamvero::sysfile::provisionalBuildName;
        ProvisionalWriter killed = ProvisionalWriter::current();
        killed.pid = tamvero::test::endedProcessId();
        const QStringList stale = {
            QString::fromStdString(tamvero::sysfile::provisionalOutputName(provisionalBuildName(0, killed), 0x0badf00du, killed)),
            QString::fromStdString(provisionalBuildName(1, killed))};
        const QString foreign = u".page 0.pdf.part"_s;
        for (const QString& name : stale + QStringList{foreign})
            tamvero::test::writeFile(folder + u'/' + name, "left behind");

        QProcess process;
        const QString list = writeList();
        start(process, {u"TamveroExt_ShlInvoke_FileList_AllToOne"_s, list});
        // The build is under way once its own provisional file is there, and
        // has built a page once that file holds more than one page's image
        // (about 3.2 MB of noise that does not compress).
        ProvisionalWriter program = ProvisionalWriter::current();
        program.pid = static_cast<long>(process.processId());
        // "<identity>-<pid>-", in every provisional name the program writes.
        const QString own = QString::fromStdString(provisionalBuildName(0, program))
                                .mid(int(std::strlen(".tamvero-build-")))
                                .chopped(int(std::strlen("0.pdf")));
        ASSERT_TRUE(waitFor([&] {
            for (const QString& name : hiddenFiles())
                if (name.contains(own) && QFileInfo(folder + u'/' + name).size() > 4 * 1024 * 1024)
                    return catchesSignal(process.processId(), SIGTERM);
            return false;
        }));
        for (std::size_t k = 0; k < c.signalNumbers.size(); ++k) {
            if (k > 0)
                QThread::msleep(10);
            ASSERT_TRUE(tamvero::test::signalProcess(process.processId(), c.signalNumbers[k]));
        }
        finish(process);
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        // The run did not build what the list named: the file manager that
        // started it learns so from the exit code and a line.
        EXPECT_EQ(process.exitCode(), 1);
        const QByteArray err = process.readAllStandardError();
        EXPECT_TRUE(err.contains("TamveroManager: the build was cancelled: ")) << err.toStdString();
        // Cancelled: the document holds the pages built so far and is complete
        // under its name; no provisional file is left, and the sweep took the
        // files of the ended process only.
        const QStringList documents = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files);
        ASSERT_EQ(documents.size(), 1);
        const int pages = tamvero::test::pdfPageCount(folder + u'/' + documents[0]);
        EXPECT_GE(pages, 1) << documents[0].toStdString();
        EXPECT_LT(pages, 200) << documents[0].toStdString();
        // The document kept is named as kept.
        EXPECT_TRUE(err.contains(QFile::encodeName(u"TamveroManager: \""_s + folder + u'/' + documents[0] + u"\" was kept"_s)))
            << err.toStdString();
        // Each source the cancel left unbuilt (each built one is a page) is
        // named on a line of its own.
        qsizetype notBuilt = 0;
        for (const QByteArray& line : err.split('\n'))
            notBuilt += line.endsWith("\" was not built: the build was cancelled") ? 1 : 0;
        EXPECT_EQ(notBuilt, 200 - pages) << err.toStdString();
        EXPECT_EQ(hiddenFiles(), QStringList{foreign});
        // The list named the user's files; it is gone once read.
        EXPECT_FALSE(QFile::exists(list));
    }
}

// A request to end that comes while the program starts, before its window
// or its list is made, still has the list read and every source named.
TEST_F(TerminationProcessTest, ARequestToEndDuringTheStartStillReadsTheListAndNamesItsSources)
{
    const QString folder = homeDir() + u"/photos"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        const QString path = folder + u"/page %1.png"_s.arg(i);
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(path));
        paths.push_back(QFile::encodeName(path).toStdString());
    }
    const QString list = homeDir() + u"/tamextshl-start.out"_s;
    for (const int signalNumber : {SIGTERM, SIGQUIT}) {
        SCOPED_TRACE(signalNumber);
        std::string error;
        ASSERT_TRUE(tamvero::shellext::writeNewPrivateFile(
            QFile::encodeName(list).toStdString(),
            tamvero::shellext::formatHandOffList(tamvero::shellext::BuildMode::OneToOne, paths), error))
            << error;
        // The program waits in its start on a display that does not answer;
        // the request comes while it waits there.
        SilentDisplay display;
        ASSERT_TRUE(display.isListening());
        QProcessEnvironment environment = childEnvironment();
        for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(u"DISPLAY"_s, display.name());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QString::fromUtf8(TAMVERO_MANAGER_EXE), {u"TamveroExt_ShlInvoke_FileList_OneToOne"_s, list});
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(display.waitForClient());
        ASSERT_TRUE(catchesSignal(process.processId(), signalNumber));
        ASSERT_TRUE(tamvero::test::signalProcess(process.processId(), signalNumber));
        display.closeClient();
        finish(process);
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        const QByteArray err = process.readAllStandardError();
        EXPECT_TRUE(err.contains("TamveroManager: the build was cancelled: 0 of 3 sources were built"))
            << err.toStdString();
        // Each source is named, none built, and nothing provisional is left.
        for (const std::string& path : paths)
            EXPECT_TRUE(err.contains(QByteArray::fromStdString("\"" + path + "\" was not built: the build was cancelled")))
                << err.toStdString();
        EXPECT_EQ(QDir(folder).entryList({u"*.pdf"_s, u".*"_s}, QDir::Files | QDir::Hidden), QStringList{});
        // The list named the user's files; it is gone once read.
        EXPECT_FALSE(QFile::exists(list));
    }
}

// A request to end comes while a page costs seconds: the source of
// 50 pages whose shared part decodes to 1 GiB, laid two and four a sheet
// (each sheet some 15 s of decoding and compressing); a JPEG 2000 picture of
// 36 megapixels of RGB (seconds in openjpeg, which cannot be stopped); a source
// whose pages' font is kept in an object stream that decodes to 1 GiB (tens
// of seconds in libqpdf). The program ends within a second of each signal,
// says which sources the cancel left and leaves no file, partial or
// provisional.
TEST_F(TerminationProcessTest, ASignalEndsAListBuildWithinASecondWhileAPageCostsSeconds)
{
    const QString folder = homeDir() + u"/costly"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString sharedPart = folder + u"/costly.pdf"_s;
    tamvero::test::writeFile(sharedPart, QByteArray::fromStdString(tamvero::test::costlyPartPdf(50)));
    const QString picture = folder + u"/large.jp2"_s;
    tamvero::test::writeFile(picture, QByteArray::fromStdString(tamvero::test::emptyJpeg2000(6000, 6000, 3)));
    const QString objectStream = folder + u"/objstm.pdf"_s;
    tamvero::test::writeFile(objectStream, QByteArray::fromStdString(tamvero::test::pdfWithInflatingObjectStream(
                                               tamvero::test::kCostlyPartBytes)));
    const QStringList sources = {u"costly.pdf"_s, u"large.jp2"_s, u"objstm.pdf"_s};
    struct Case {
        QString source;
        int imagesPerPageIndex;  // 0: one a sheet, 1: two, 3: four
        int signalNumber;
    };
    for (const Case& c : {Case{sharedPart, 1, SIGTERM}, Case{sharedPart, 3, SIGINT}, Case{sharedPart, 3, SIGQUIT},
                          Case{picture, 0, SIGTERM}, Case{picture, 1, SIGQUIT}, Case{objectStream, 0, SIGINT},
                          Case{objectStream, 3, SIGTERM}}) {
        SCOPED_TRACE(QString(QFileInfo(c.source).fileName() + u' ' + QString::number(c.imagesPerPageIndex) + u' '
                             + QString::number(c.signalNumber))
                         .toStdString());
        {
            tamvero::platform::ProfileStore profile(tamvero::platform::ProfileStore::defaultFilePath());
            ASSERT_TRUE(profile.writeProfileInt(u"Settings\\PDFPageOptions"_s,
                                                u"PDFPageOptions_ImagesPerPageImages_ComboIndex"_s,
                                                c.imagesPerPageIndex));
            ASSERT_TRUE(profile.save());
        }
        const QString list = homeDir() + u"/tamextshl-costly.out"_s;
        std::string error;
        ASSERT_TRUE(tamvero::shellext::writeNewPrivateFile(
            QFile::encodeName(list).toStdString(),
            tamvero::shellext::formatHandOffList(tamvero::shellext::BuildMode::AllToOne,
                                                 {QFile::encodeName(c.source).toStdString()}),
            error))
            << error;
        QProcess process;
        start(process, {u"TamveroExt_ShlInvoke_FileList_AllToOne"_s, list});
        // The build is under way once its provisional document is there;
        // a second later it is deep in the first sheet's pages.
        ASSERT_TRUE(waitFor([&] {
            return !QDir(folder).entryList({u".*"_s}, QDir::Files | QDir::Hidden).isEmpty()
                   && catchesSignal(process.processId(), c.signalNumber);
        }));
        QThread::msleep(1500);
        ASSERT_EQ(process.state(), QProcess::Running) << "the build ended before the signal";
        QElapsedTimer ending;
        ending.start();
        ASSERT_TRUE(tamvero::test::signalProcess(process.processId(), c.signalNumber));
        const bool ended = process.waitForFinished(10000);
        const qint64 took = ending.elapsed();
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        EXPECT_LT(took, tamvero::test::kStopBound.count()) << "the program ended " << took << " ms after the signal";
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        const QByteArray err = process.readAllStandardError();
        EXPECT_TRUE(err.contains("TamveroManager: the build was cancelled: 0 of 1 sources were built")) << err.toStdString();
        EXPECT_TRUE(err.contains(QFile::encodeName(u"\""_s + c.source + u"\" was not built: the build was cancelled"_s)))
            << err.toStdString();
        // Nothing was kept, and nothing partial is left.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), sources);
    }
}

}  // namespace
