// The end of a build as the user reads it, with the build dialog and the
// password dialog offscreen: the success text only where every source gave
// its pages; otherwise the count of sources built, the files kept on disk
// and a line naming each source not built with its cause, the lines the
// list modes print; and a cancel that says what it kept, true to the disk,
// whenever it comes.
#include "controls/enterpdffilepassworddialog.h"
#include "engine/jobendreport.h"
#include "engine/pdfconverterdialog.h"
#include "engine/toolfixtures.h"
#include "engine/ui/buildjobdialog.h"
#include "settings/pdfsettingsgeneralpropertypage.h"
#include "support/eventwait.h"
#include "support/isolatedxdg.h"
#include "support/pdfpages.h"
#include "support/scriptedmessageboxes.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::StringLiterals;
using tamvero::engine::BuildJobInput;
using tamvero::engine::CPDFConverterDialog;
using tamvero::engine::JobEndReport;
using tamvero::engine::ui::BuildJobDialog;
using tamvero::test::RecordedMessageBox;

const QString kSuccess = u"Building complete successful."_s;
const QString kCancelled = u"Building process has been canceled."_s;

QByteArray jpegBytes()
{
    // Noise, so that the coded data runs well past the 3000 bytes a cut keeps.
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x * 5 + y * 91) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

QByteArray pngBytes(const QColor& colour)
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray corruptPngBytes()
{
    // The signature and a header chunk whose data is damaged (its CRC no
    // longer matches), then bytes that are no chunk at all.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    bytes[16] = char(0x7f);  // the width's high byte: the IHDR CRC fails
    bytes.truncate(40);
    bytes.append(QByteArray(200, 'x'));
    return bytes;
}

// The files of `folder` as the user sees them (hidden provisional files
// would be listed too: none may be left).
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class BuildEndReportTest : public tamvero::test::IsolatedXdgTest {
public:  // the table rows write their sources through the fixture
    void TearDown() override
    {
        tamvero::controls::CEnterPDFFilePasswordDialog::setAnswerer({});
        tamvero::test::IsolatedXdgTest::TearDown();
    }

    // A fresh folder for one case with `good.jpg` as its first source.
    BuildJobInput freshInput(const QString& name, int mode)
    {
        m_folder = root() + u'/' + name;
        QDir(m_folder).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(m_folder));
        BuildJobInput in;
        in.currentFolder = m_folder;
        in.jobTypes = u".jpg .jpeg .png .pdf "_s;
        in.general.buildMode = mode;
        in.general.name = u"all"_s;
        // The documents go to a folder of their own, away from the sources.
        in.general.pathOption = 1;
        in.general.folder = m_folder + u"/out"_s;
        EXPECT_TRUE(QDir().mkpath(in.general.folder));
        add(in, u"good.jpg"_s, jpegBytes());
        return in;
    }
    QString add(BuildJobInput& in, const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder + u'/' + name;
        tamvero::test::writeFile(path, bytes);
        return addWritten(in, name);
    }
    QString addWritten(BuildJobInput& in, const QString& name)
    {
        const QString path = m_folder + u'/' + name;
        in.sources.push_back({path, name, QFileInfo(path).size()});
        ++in.sourceCount;
        return path;
    }

    // Runs the build in its dialog; answers the box that ended it.
    RecordedMessageBox runInDialog(const BuildJobInput& in,
                                   const std::function<void(BuildJobDialog&, CPDFConverterDialog&)>& before = {})
    {
        BuildJobDialog dialog;
        m_job = std::make_unique<CPDFConverterDialog>(in, nullptr, dialog);
        if (before)
            before(dialog, *m_job);
        EXPECT_TRUE(dialog.runJob(*m_job));
        return m_boxes.last();
    }

    // The details of the end box: the lines the list modes print.
    QString listModeLines() const
    {
        QStringList lines = m_job->problems();
        for (const QString& warning : m_job->warnings())
            lines.append(u"warning: "_s + warning);
        for (const QString& note : m_job->notes())
            lines.append(u"note: "_s + note);
        return lines.join(u'\n');
    }

    QString m_folder;
    tamvero::test::ScriptedMessageBoxes m_boxes;
    std::unique_ptr<CPDFConverterDialog> m_job;
};

// Each kind of source beside a good JPEG, with "always skip" on and off, in
// both build modes: the user's answers to the password dialog, sources too
// small to be built, a destination no one can write.
TEST_F(BuildEndReportTest, TheEndBoxNamesEverySourceNotBuiltWithItsCause)
{
    // What the user answers the password dialog, one answer per question;
    // a rejected password brings the retry box and the dialog again.
    enum class Password { None, Skip, Cancel, WrongThenSkip, WrongThenCancel };
    enum class Gives { Pages, PagesWithAWarning, NoPage, LeftOut, NothingWritten };
    struct Row {
        const char* name;
        // Adds the row's source (none for the good JPEG alone); answers its path.
        std::function<QString(BuildEndReportTest&, BuildJobInput&)> source;
        Password password;
        Gives gives;
        QString cause;  // in the line that names the source (or the destination)
    };
    const auto locked = [](BuildEndReportTest& t, BuildJobInput& in) {
        tamvero::test::writeMarkedPdf(t.m_folder + u"/locked.pdf"_s, "l", 2, "owner");
        return t.addWritten(in, u"locked.pdf"_s);
    };
    const Row rows[] = {
        {"good JPEG", {}, Password::None, Gives::Pages, {}},
        // The decoder keeps what the cut left: a page, and a line for what it lost.
        {"cut JPEG",
         [](BuildEndReportTest& t, BuildJobInput& in) { return t.add(in, u"cut.jpg"_s, jpegBytes().left(3000)); },
         Password::None, Gives::PagesWithAWarning, u"Premature end of JPEG file"_s},
        {"corrupt PNG",
         [](BuildEndReportTest& t, BuildJobInput& in) { return t.add(in, u"bad.png"_s, corruptPngBytes()); },
         Password::None, Gives::NoPage, u"PNG chunk checksum mismatch"_s},
        // Under the size floor: never read, but counted and named.
        {"empty JPEG", [](BuildEndReportTest& t, BuildJobInput& in) { return t.add(in, u"empty.jpg"_s, {}); },
         Password::None, Gives::LeftOut, u"gave no page: the file is empty, and a source needs at least 100 bytes"_s},
        {"50-byte JPEG",
         [](BuildEndReportTest& t, BuildJobInput& in) { return t.add(in, u"fifty.jpg"_s, jpegBytes().left(50)); },
         Password::None, Gives::LeftOut, u"gave no page: the file holds only 50 bytes, and a source needs at least 100"_s},
        {"protected PDF skipped", locked, Password::Skip, Gives::NoPage,
         u"The source PDF is protected; skipped as chosen in the password dialog"_s},
        {"protected PDF cancelled", locked, Password::Cancel, Gives::NoPage,
         u"The source PDF is protected and its password was not given (the password dialog was cancelled)"_s},
        {"protected PDF, a wrong password, then skipped", locked, Password::WrongThenSkip, Gives::NoPage,
         u"The source PDF is protected and the owner password typed does not open it; "
         u"skipped as chosen in the password dialog"_s},
        {"protected PDF, a wrong password, then cancelled", locked, Password::WrongThenCancel, Gives::NoPage,
         u"The source PDF is protected and the owner password typed does not open it; "
         u"the password dialog was then cancelled"_s},
        {"destination not writable", {}, Password::None, Gives::NothingWritten, u"Not a directory"_s},
    };
    int caseNumber = 0;
    for (const Row& row : rows) {
        for (const int skip : {1, 0}) {
            for (const int mode : {0, 1}) {
                SCOPED_TRACE(std::string(row.name) + (skip ? ", always skip" : ", asking") +
                             (mode == 0 ? ", one to one" : ", all to one"));
                m_boxes.clear();
                BuildJobInput in = freshInput(u"case%1"_s.arg(++caseNumber), mode);
                in.general.skipUnsupported = skip;
                const QString source = row.source ? row.source(*this, in) : QString();
                if (row.gives == Gives::NothingWritten) {
                    // A file stands where a folder of the path should be:
                    // no one can write there, root included.
                    tamvero::test::writeFile(m_folder + u"/blocker"_s, "x");
                    in.general.folder = m_folder + u"/blocker/out"_s;
                }
                const QString out = m_folder + u"/out"_s;
                int asked = 0;
                tamvero::controls::CEnterPDFFilePasswordDialog::setAnswerer(
                    [&](tamvero::controls::CEnterPDFFilePasswordDialog& d) {
                        ++asked;
                        const bool wrongFirst =
                            row.password == Password::WrongThenSkip || row.password == Password::WrongThenCancel;
                        if (wrongFirst && asked == 1) {
                            d.passwordEdit()->setText(u"wrong"_s);
                            d.confirmationEdit()->setText(u"wrong"_s);
                        } else if (row.password == Password::Cancel || row.password == Password::WrongThenCancel) {
                            d.reject();
                            return;
                        } else {
                            d.skipCheck()->setChecked(true);
                        }
                        d.OnOK();
                    });
                const RecordedMessageBox end = runInDialog(in);
                const int questions = row.password == Password::None                                    ? 0
                                      : row.password == Password::Skip || row.password == Password::Cancel ? 1
                                                                                                           : 2;
                EXPECT_EQ(asked, questions);

                // What is on disk.
                QStringList kept;
                if (row.gives != Gives::NothingWritten) {
                    kept.append(mode == 1 ? u"all.pdf"_s : u"good.pdf"_s);
                    if (mode == 0 && !source.isEmpty() && (row.gives == Gives::Pages || row.gives == Gives::PagesWithAWarning))
                        kept.append(QFileInfo(source).completeBaseName() + u".pdf"_s);
                }
                QStringList byName = kept;
                byName.sort();
                EXPECT_EQ(filesIn(out), byName);
                QStringList keptPaths;
                for (const QString& name : kept)
                    keptPaths.append(out + u'/' + name);

                // The end box says it, with the lines the list modes print.
                EXPECT_EQ(end.caption, u"Building..."_s);
                EXPECT_EQ(end.detailedText.toStdString(), listModeLines().toStdString());
                const QString line = (row.gives == Gives::PagesWithAWarning
                                          ? u"warning: "_s + m_job->warnings().value(0)
                                          : m_job->problems().value(0));
                if (!row.cause.isEmpty()) {
                    EXPECT_TRUE(line.contains(row.cause)) << line.toStdString();
                    const QString named = u'"' + source + u'"';
                    EXPECT_TRUE(row.gives == Gives::NothingWritten || line.startsWith(named) ||
                                line.startsWith(u"warning: "_s + named))
                        << line.toStdString();
                }
                const int sources = int(in.sources.size());
                QString expected;
                switch (row.gives) {
                case Gives::Pages:
                    expected = kSuccess;
                    break;
                case Gives::PagesWithAWarning:
                    expected = kSuccess + u"\n\n"_s + line;
                    break;
                case Gives::NoPage:
                case Gives::LeftOut:
                    expected = u"Building finished: 1 of %1 sources were built.\n"_s.arg(sources) +
                               JobEndReport::keptText(keptPaths) + u"\n\n"_s + line;
                    break;
                case Gives::NothingWritten:
                    expected = u"No files has been converted to PDF document.\n0 of 1 sources were built.\n"
                               u"Nothing was kept: no PDF file was written.\n\n"_s +
                               m_job->problems().join(u'\n');
                    break;
                }
                EXPECT_EQ(end.text.toStdString(), expected.toStdString());

                // The question comes only while nothing skips it, and names
                // the cause; "always skip" never skips the report. A source
                // left out before the build began is never asked about.
                int prompts = 0;
                for (const RecordedMessageBox& box : m_boxes.shown()) {
                    if (!box.text.startsWith(u"Can't load image file"_s))
                        continue;
                    ++prompts;
                    EXPECT_TRUE(box.text.contains(u"\nReason: "_s)) << box.text.toStdString();
                    EXPECT_TRUE(box.text.contains(row.cause)) << box.text.toStdString();
                    EXPECT_TRUE(box.text.endsWith(u"\nDo you want to continue building next file?"_s));
                }
                EXPECT_EQ(prompts, skip == 0 && row.gives == Gives::NoPage ? 1 : 0);
            }
        }
    }
}

// A folder of eight selected sources, one of them under the size floor:
// the box counts eight and names the one left out; the count alone, with no
// line, never reads as a success either.
TEST_F(BuildEndReportTest, AMixedFolderCountsEverySelectedSource)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "one to one" : "all to one");
        m_boxes.clear();
        BuildJobInput in = freshInput(u"mixed%1"_s.arg(mode), mode);
        for (int k = 2; k <= 6; ++k)
            add(in, u"photo%1.jpg"_s.arg(k), jpegBytes());
        const QByteArray png = pngBytes(Qt::darkGreen);
        ASSERT_GE(png.size(), 100);  // above the floor: built
        add(in, u"small.png"_s, png);
        const QString tiny = add(in, u"tiny.jpg"_s, jpegBytes().left(50));
        ASSERT_EQ(in.sources.size(), 8u);
        const RecordedMessageBox end = runInDialog(in);
        const QString out = m_folder + u"/out"_s;
        const QStringList kept = mode == 1 ? QStringList{u"all.pdf"_s}
                                           : QStringList{u"good.pdf"_s, u"photo2.pdf"_s, u"photo3.pdf"_s,
                                                         u"photo4.pdf"_s, u"photo5.pdf"_s, u"photo6.pdf"_s,
                                                         u"small.pdf"_s};
        EXPECT_EQ(filesIn(out), kept);
        if (mode == 1) {
            EXPECT_EQ(tamvero::test::pdfPageCount(out + u"/all.pdf"_s), 7);
        }
        QStringList keptPaths;
        for (const QString& name : kept)
            keptPaths.append(out + u'/' + name);
        const QString line =
            u'"' + tiny + u"\" gave no page: the file holds only 50 bytes, and a source needs at least 100"_s;
        const QString expected =
            u"Building finished: 7 of 8 sources were built.\n"_s + JobEndReport::keptText(keptPaths) + u"\n\n"_s + line;
        EXPECT_EQ(end.text.toStdString(), expected.toStdString());
        EXPECT_EQ(end.detailedText, line);
        EXPECT_EQ(end.type & tamvero::platform::MB_ICONMASK, tamvero::platform::MB_ICONWARNING);
    }
}

// Where a destination went: a name of its own taken by an existing file (the
// numbered name, also where overwriting would replace this build's own
// file) is named beside the success; a destination skipped as chosen says
// so, and names the sources that went with it.
TEST_F(BuildEndReportTest, TheEndBoxSaysWhereEachDestinationWent)
{
    using tamvero::settings::kExistingFileAutoRename;
    using tamvero::settings::kExistingFileOverwrite;
    using tamvero::settings::kExistingFileSkip;
    struct Row {
        const char* name;
        int mode;
        int policy;
        QString existing;          // a file in the destination folder before the build
        QStringList more;          // sources after good.jpg
        QStringList kept;          // the files afterwards, the existing one untouched
        QStringList boxesBefore;   // boxes shown before the end box
        QString text;              // the end box; %1 the destination folder
        QString details;
    };
    const QString noted = u"Building complete successful.\n\nnote: "_s;
    const QString notWritten = u"No files has been converted to PDF document.\n%2 of %3 sources were built.\n"
                               u"Nothing was kept: no PDF file was written.\n\n"_s;
    const QString skippedLine = u"\"%1/%2\" exists already and was not replaced (skipped, as chosen for existing "
                                u"destination files)"_s;
    const QString skippedBox = u"Destination PDF file already exist, skip building it."_s;
    const Row rows[] = {
        {"all to one, its name taken", 1, kExistingFileAutoRename, u"all.pdf"_s, {u"last.jpg"_s},
         {u"all (1).pdf"_s, u"all.pdf"_s}, {},
         noted + u"\"%1/all.pdf\" exists already: the new PDF file is \"all (1).pdf\""_s,
         u"note: \"%1/all.pdf\" exists already: the new PDF file is \"all (1).pdf\""_s},
        {"one to one, one name taken", 0, kExistingFileAutoRename, u"good.pdf"_s, {u"last.jpg"_s},
         {u"good (1).pdf"_s, u"good.pdf"_s, u"last.pdf"_s}, {},
         noted + u"\"%1/good.pdf\" exists already: the new PDF file is \"good (1).pdf\""_s,
         u"note: \"%1/good.pdf\" exists already: the new PDF file is \"good (1).pdf\""_s},
        {"one to one, overwriting this build's own file", 0, kExistingFileOverwrite, {}, {u"good.png"_s},
         {u"good (1).pdf"_s, u"good.pdf"_s}, {},
         noted + u"\"%1/good.pdf\" exists already: the new PDF file is \"good (1).pdf\""_s,
         u"note: \"%1/good.pdf\" exists already: the new PDF file is \"good (1).pdf\""_s},
        {"all to one, skipped", 1, kExistingFileSkip, u"all.pdf"_s, {u"last.jpg"_s}, {u"all.pdf"_s}, {skippedBox},
         notWritten.arg(0).arg(2) + skippedLine.arg(u"%1"_s, u"all.pdf"_s) +
             u"\n\"%2/good.jpg\" was not built: its destination PDF file was not written"
             u"\n\"%2/last.jpg\" was not built: its destination PDF file was not written"_s,
         skippedLine.arg(u"%1"_s, u"all.pdf"_s) +
             u"\n\"%2/good.jpg\" was not built: its destination PDF file was not written"
             u"\n\"%2/last.jpg\" was not built: its destination PDF file was not written"_s},
        {"one to one, one skipped", 0, kExistingFileSkip, u"good.pdf"_s, {u"last.jpg"_s},
         {u"good.pdf"_s, u"last.pdf"_s}, {},
         u"Building finished: 1 of 2 sources were built.\nKept: \"last.pdf\".\n\n"_s +
             skippedLine.arg(u"%1"_s, u"good.pdf"_s),
         skippedLine.arg(u"%1"_s, u"good.pdf"_s)},
    };
    int caseNumber = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_boxes.clear();
        BuildJobInput in = freshInput(u"dest%1"_s.arg(++caseNumber), row.mode);
        in.general.existingFilePolicy = row.policy;
        for (const QString& name : row.more)
            add(in, name, name.endsWith(u".png"_s) ? pngBytes(Qt::red) : jpegBytes());
        const QString out = m_folder + u"/out"_s;
        if (!row.existing.isEmpty())
            tamvero::test::writeFile(out + u'/' + row.existing, "the user's own file");
        const RecordedMessageBox end = runInDialog(in);
        EXPECT_EQ(filesIn(out), row.kept);
        if (!row.existing.isEmpty()) {
            EXPECT_EQ(tamvero::test::readFile(out + u'/' + row.existing), QByteArray("the user's own file"));
        }
        const std::vector<RecordedMessageBox> shown = m_boxes.shown();
        ASSERT_EQ(shown.size(), std::size_t(row.boxesBefore.size()) + 1);
        for (qsizetype k = 0; k < row.boxesBefore.size(); ++k)
            EXPECT_EQ(shown[std::size_t(k)].text, row.boxesBefore[k]);
        const QString text = QString(row.text).replace(u"%1"_s, out).replace(u"%2"_s, m_folder);
        const QString details = QString(row.details).replace(u"%1"_s, out).replace(u"%2"_s, m_folder);
        EXPECT_EQ(end.text.toStdString(), text.toStdString());
        EXPECT_EQ(end.detailedText.toStdString(), details.toStdString());
        EXPECT_EQ(end.detailedText, listModeLines());
        const bool success = row.text.startsWith(kSuccess);
        EXPECT_EQ(end.type & tamvero::platform::MB_ICONMASK,
                  success ? tamvero::platform::MB_ICONINFORMATION : tamvero::platform::MB_ICONWARNING);
    }
}

// A cancel before the first source, in the middle of a source and while
// the document is written: the box says what was kept, as the disk has it.
TEST_F(BuildEndReportTest, ACancelSaysWhatItKeptAsTheDiskHasIt)
{
    enum class Phase { BeforeTheFirstSource, MidSource, WhileWriting };
    struct Case {
        const char* name;
        Phase phase;
        int mode;
        QStringList kept;  // the files on disk afterwards, with their pages
        std::vector<int> pages;
        int built;
        QStringList lines;  // the lines of the sources, after the count's
    };
    constexpr int kLong = 40;
    const Case cases[] = {
        {"before the first source, one to one", Phase::BeforeTheFirstSource, 0, {}, {}, 0,
         {u"/good.jpg\" was not built"_s, u"/long.pdf\" was not built"_s, u"/last.jpg\" was not built"_s}},
        {"before the first source, all to one", Phase::BeforeTheFirstSource, 1, {}, {}, 0,
         {u"/good.jpg\" was not built"_s, u"/long.pdf\" was not built"_s, u"/last.jpg\" was not built"_s}},
        {"mid-source, one to one", Phase::MidSource, 0, {u"good.pdf"_s, u"long.pdf"_s}, {1, 3}, 1,
         {u"/long.pdf\" was built in part: pages 1-3 of 40"_s, u"/last.jpg\" was not built"_s}},
        {"mid-source, all to one", Phase::MidSource, 1, {u"all.pdf"_s}, {4}, 1,
         {u"/long.pdf\" was built in part: pages 1-3 of 40"_s, u"/last.jpg\" was not built"_s}},
        {"while the first document is written, one to one", Phase::WhileWriting, 0, {u"good.pdf"_s}, {1}, 1,
         {u"/long.pdf\" was not built"_s, u"/last.jpg\" was not built"_s}},
        {"while the one document is written, all to one", Phase::WhileWriting, 1, {u"all.pdf"_s}, {kLong + 2}, 3, {}},
    };
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        BuildJobInput in = freshInput(u"cancel%1"_s.arg(++caseNumber), c.mode);
        tamvero::test::writeMarkedPdf(m_folder + u"/long.pdf"_s, "l", kLong);
        addWritten(in, u"long.pdf"_s);
        add(in, u"last.jpg"_s, jpegBytes());
        QStringList phasesSeen;  // what the page group showed when the cancel came
        const RecordedMessageBox end = runInDialog(in, [&](BuildJobDialog& dialog, CPDFConverterDialog& job) {
            switch (c.phase) {
            case Phase::BeforeTheFirstSource:
                // Held at its first checkpoint, the worker has begun nothing.
                job.OnPause();
                QTimer::singleShot(0, &dialog, [&dialog, &job] {
                    ASSERT_TRUE(tamvero::test::processEventsUntil([&] { return job.control().isWorkerHeld(); }, 30'000));
                    dialog.findChild<QPushButton*>(u"CancelButton"_s)->click();
                });
                break;
            case Phase::MidSource:
            case Phase::WhileWriting:
                // The worker cancels at the exact point, as a click then would.
                job.progress().setObserver([&job, &phasesSeen, phase = c.phase](const tamvero::platform::JobProgressSnapshot& p) {
                        const bool now = phase == Phase::MidSource
                                             ? p.pageText == u"long.pdf"_s && p.pageBar.value == 3
                                             : p.pageText.startsWith(u"Writing "_s);
                        if (now && !job.control().isCancelled()) {
                            phasesSeen.append(p.pageText);
                            job.OnCancelJob();
                        }
                    });
                break;
            }
        });
        EXPECT_TRUE(m_job->control().isCancelled());
        if (c.phase == Phase::WhileWriting) {
            EXPECT_EQ(phasesSeen, QStringList{u"Writing %1..."_s.arg(c.kept.value(0))});
        }
        // The disk.
        const QString out = m_folder + u"/out"_s;
        EXPECT_EQ(filesIn(out), c.kept);
        QStringList keptPaths;
        for (const QString& name : c.kept)
            keptPaths.append(out + u'/' + name);
        // The box, true to that disk.
        const QString head = kCancelled + u"\n%1 of 3 sources were built.\n"_s.arg(c.built) +
                             JobEndReport::keptText(keptPaths);
        EXPECT_TRUE(end.text.startsWith(head)) << end.text.toStdString();
        EXPECT_FALSE(end.text.contains(u"successful"_s));
        EXPECT_EQ(end.detailedText, listModeLines());
        for (const QString& expected : c.lines)
            EXPECT_TRUE(end.detailedText.contains(expected)) << end.detailedText.toStdString();
        ASSERT_EQ(std::size_t(c.kept.size()), c.pages.size());
        for (qsizetype k = 0; k < c.kept.size(); ++k)
            EXPECT_EQ(tamvero::test::pdfPageCount(out + u'/' + c.kept[k]), c.pages[std::size_t(k)])
                << c.kept[k].toStdString();
    }
}

}  // namespace
