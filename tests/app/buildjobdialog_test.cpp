// The build dialog offscreen: its buttons drive the job, Esc cancels
// without closing before the worker has ended, the background keeps the
// windows reachable where the desktop has no notification area, and its
// counters tell what is on disk.
#include "engine/pdfconverterdialog.h"
#include "engine/ui/buildjobdialog.h"
#include "support/eventwait.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using tamvero::engine::BuildJobInput;
using tamvero::engine::CPDFConverterDialog;
using tamvero::engine::ui::BuildJobDialog;

class BuildJobDialogTest : public tamvero::test::IsolatedXdgTest {
protected:
    BuildJobInput input(int images)
    {
        const QString folder = homeDir() + QStringLiteral("/images");
        QDir().mkpath(folder);
        BuildJobInput in;
        in.currentFolder = folder;
        in.jobTypes = QStringLiteral(".png ");
        in.general.buildMode = 1;
        in.general.nameOption = 1;
        in.general.name = QStringLiteral("all");
        for (int i = 0; i < images; ++i) {
            QImage image(200, 150, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i % 360, 255, 255));
            const QString path = folder + QStringLiteral("/%1.png").arg(i);
            image.save(path);
            in.sources.push_back({path, QStringLiteral("%1.png").arg(i), QFileInfo(path).size()});
        }
        in.sourceCount = images;
        return in;
    }

    static QPushButton* button(BuildJobDialog& dialog, const char16_t* name)
    {
        return dialog.findChild<QPushButton*>(QString::fromUtf16(name));
    }
    static QString label(BuildJobDialog& dialog, const char16_t* name)
    {
        const QLabel* found = dialog.findChild<QLabel*>(QString::fromUtf16(name));
        EXPECT_NE(found, nullptr);
        return found ? found->text() : QString();
    }
    // The PDF files of the folder that carry their names (finished
    // documents waiting for their batch are hidden files).
    static int namedPdfs(const QString& folder)
    {
        return int(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
    }
};

TEST_F(BuildJobDialogTest, PauseHoldsTheJobContinueResumesItAndTheDialogEndsOnDone)
{
    tamvero::test::ScriptedMessageBoxes boxes;
    BuildJobDialog dialog;
    CPDFConverterDialog job(input(60), nullptr, dialog);
    int pausedState = 0;
    int doneWhilePaused = -1;
    QTimer::singleShot(0, &dialog, [&] {
        button(dialog, u"PauseButton")->click();
        pausedState = job.GetJobState();
        QTest::qWait(300);
        doneWhilePaused = job.progress().snapshot().doneCount;
        const int later = doneWhilePaused;
        QTest::qWait(200);
        EXPECT_EQ(job.progress().snapshot().doneCount, later) << "a paused job went on";
        button(dialog, u"ContinueButton")->click();
    });
    EXPECT_TRUE(dialog.runJob(job));
    EXPECT_EQ(pausedState, 1224);
    EXPECT_EQ(job.builtCount(), 60);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Building complete successful."));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(BuildJobDialogTest, EscCancelsButTheDialogStaysUntilTheWorkerEnds)
{
    tamvero::test::ScriptedMessageBoxes boxes;
    BuildJobDialog dialog;
    CPDFConverterDialog job(input(40), nullptr, dialog);
    // Paused before it starts, the worker is held at its first source however
    // fast the machine is, so Esc always meets a running job.
    job.OnPause();
    bool visibleAfterEsc = false;
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(tamvero::test::processEventsUntil([&] { return job.control().isWorkerHeld(); }, 30'000));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        visibleAfterEsc = dialog.isVisible();
        EXPECT_EQ(job.GetJobState(), 1254);
    });
    EXPECT_TRUE(dialog.runJob(job));
    EXPECT_TRUE(visibleAfterEsc);
    EXPECT_TRUE(job.isJobFinished());
    EXPECT_EQ(boxes.last().text.section(u'\n', 0, 0), QStringLiteral("Building process has been canceled."));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("\nNothing was kept: no PDF file was written.")));
    EXPECT_EQ(job.builtCount(), 0);
    EXPECT_EQ(namedPdfs(homeDir() + QStringLiteral("/images")), 0) << "a cancelled build left a document";
}

TEST_F(BuildJobDialogTest, BackgroundWithoutATrayKeepsTheWindowsReachable)
{
    tamvero::test::ScriptedMessageBoxes boxes;
    QWidget mainWindow;
    mainWindow.show();
    BuildJobDialog dialog(&mainWindow);
    CPDFConverterDialog job(input(30), nullptr, dialog);
    QTimer::singleShot(0, &dialog, [&] {
        button(dialog, u"PauseButton")->click();
        button(dialog, u"BackgroundButton")->click();
        EXPECT_TRUE(job.isBackground());
        EXPECT_FALSE(mainWindow.isHidden());
        EXPECT_FALSE(dialog.isHidden());
        button(dialog, u"ContinueButton")->click();
    });
    EXPECT_TRUE(dialog.runJob(job));
    EXPECT_FALSE(dialog.isInBackground());
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(job.builtCount(), 30);
}

TEST_F(BuildJobDialogTest, CountersTellWhatIsOnDiskAndThePageGroupNeverReadsNothingWhileItWorks)
{
    const struct {
        const char* run;
        int broken;  // the source that cannot load, answered "No": the job ends there (-1: none)
        int named;
    } rows[] = {{"to its end", -1, 40}, {"ended at a source", 20, 20}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.run);
        tamvero::test::ScriptedMessageBoxes boxes;
        boxes.answer(row.broken >= 0 ? tamvero::platform::IDNO : tamvero::platform::IDOK);
        QDir(homeDir() + QStringLiteral("/images")).removeRecursively();
        BuildJobInput in = input(40);
        in.general.buildMode = 0;  // one PDF file per image, named in batches
        in.general.skipUnsupported = 0;
        if (row.broken >= 0)
            tamvero::test::writeFile(in.sources[std::size_t(row.broken)].path, "not an image at all");
        BuildJobDialog dialog;
        CPDFConverterDialog job(in, nullptr, dialog);
        // Every text the page group shows while the job runs.
        QStringList pageCounts;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
            dialog.pollProgress();
            pageCounts << label(dialog, u"PageCount") + u' ' + label(dialog, u"PagePercent");
        });
        QTimer::singleShot(0, &dialog, [&] { watch.start(2); });
        EXPECT_TRUE(dialog.runJob(job));
        watch.stop();
        EXPECT_EQ(namedPdfs(in.currentFolder), row.named);
        EXPECT_EQ(job.builtCount(), row.named);
        EXPECT_EQ(label(dialog, u"FileCount").toStdString(), QStringLiteral("%1/40").arg(row.named).toStdString())
            << "the count names the files";
        // What the page group showed whenever the window looked, and at the
        // end: the last image placed is its one page, a source that failed
        // claims no count.
        pageCounts << label(dialog, u"PageCount") + u' ' + label(dialog, u"PagePercent");
        EXPECT_FALSE(pageCounts.contains(QStringLiteral("0/0 0%"))) << pageCounts.join(u'|').toStdString();
        EXPECT_EQ(pageCounts.last().toStdString(), row.broken >= 0 ? std::string(" ") : std::string("1/1 100%"));
    }
}

}  // namespace
