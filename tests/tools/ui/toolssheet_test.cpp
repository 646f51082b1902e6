// The tools sheet and its tool pages offscreen: the "Always on top" switch
// through the profile, dialogs that open above the sheet on top, holding the
// sheet while a tool dialog is open, the options dialogs' commit and cancel,
// a whole merge from the page, and a progress dialog that Esc and the close
// box cancel without leaving before the worker.
#include "controls/enterpdffilepassworddialog.h"
#include "controls/topmostdialogs.h"
#include "engine/toolfixtures.h"
#include "platform/profilestore.h"
#include "support/isolatedxdg.h"
#include "support/pagekeystep.h"
#include "support/scriptedmessageboxes.h"
#include "tools/ui/docinfofinderpage.h"
#include "tools/ui/pdftoolspropertysheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace tamvero::tools;
using namespace tamvero::tools::ui;
using namespace Qt::StringLiterals;
using tamvero::platform::ProfileStore;

namespace {

// The profile section the sheet is bound to; the checks read the switch under the key
// "General_AlwaysOnTop" in this section.
const QString kSection = u"PDFTools\\General"_s;

// Finds the named child of type T. If it is missing, this records a non-fatal failure naming the
// object and returns nullptr, and the test goes on.
template <class T>
T* child(QWidget* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

class ToolsSheetTest : public tamvero::test::IsolatedXdgTest {
protected:
    // The profile file lives in the test's own root, so each test starts with an empty profile.
    QString profilePath() const { return root() + u"/profile.ini"_s; }
    // Creates the directory if needed, ignoring mkpath's result, and returns its path.
    QString folder(const QString& name) const
    {
        const QString path = root() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }
};

TEST_F(ToolsSheetTest, AlwaysOnTopGoesThroughTheProfile)
{
    {
        ProfileStore profile(profilePath());
        CPDFToolsPropertySheet sheet(profile);
        sheet.SetProfileSection(kSection, u"General"_s);
        EXPECT_FALSE(sheet.IsAlwaysOnTop());
        EXPECT_FALSE(sheet.alwaysOnTopCheck()->isChecked());
        EXPECT_FALSE(sheet.isTopmost());

        sheet.showPage(CPDFToolsPropertySheet::kPageExtractorPage);
        // Tab index 2 is the page extractor in the tab order checked just below.
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        const QStringList tabs{u"PDF Merger"_s, u"PDF Splitter"_s, u"PDF Page Extractor"_s, u"PDF Page Remover"_s,
                               u"PDF Document Info Finder"_s};
        for (int i = 0; i < tabs.size(); ++i)
            EXPECT_EQ(sheet.tabs()->tabText(i), tabs[i]);

        sheet.alwaysOnTopCheck()->click();
        EXPECT_TRUE(sheet.IsAlwaysOnTop());
        EXPECT_TRUE(sheet.isTopmost());
        EXPECT_TRUE(sheet.isVisible());
        // The profile holds 1 right after the click, before SaveToolsSheetState or save() are
        // called.
        EXPECT_EQ(profile.getProfileInt(kSection, u"General_AlwaysOnTop"_s, -1), 1) << "kept as it is clicked";

        // Esc and the close box only hide the sheet.
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_FALSE(sheet.isVisible());
        // The sheet is shown again so that close() acts on a visible sheet.
        sheet.showPage(CPDFToolsPropertySheet::kMergerPage);
        sheet.close();
        EXPECT_FALSE(sheet.isVisible());

        sheet.SaveToolsSheetState();
        ASSERT_TRUE(profile.save());
    }
    ProfileStore profile(profilePath());
    EXPECT_EQ(profile.getProfileInt(kSection, u"General_AlwaysOnTop"_s, -1), 1);
    CPDFToolsPropertySheet sheet(profile);
    sheet.SetProfileSection(kSection, u"General"_s);
    EXPECT_TRUE(sheet.alwaysOnTopCheck()->isChecked());
    EXPECT_TRUE(sheet.isTopmost());

    // Without a section nothing is read or written.
    CPDFToolsPropertySheet unset(profile);
    unset.SetProfileSection(QString(), u"General"_s);
    EXPECT_FALSE(unset.IsAlwaysOnTop());
    // Two clicks would leave the value at 0 if the unset sheet wrote anything, so the 1 read below
    // shows that nothing was written.
    unset.alwaysOnTopCheck()->click();
    unset.alwaysOnTopCheck()->click();
    EXPECT_EQ(profile.getProfileInt(kSection, u"General_AlwaysOnTop"_s, -1), 1);
}

TEST_F(ToolsSheetTest, DialogsOpenedFromTheSheetOnTopOpenAboveItAndTakeInput)
{
    // Installed before any dialog opens, so the File Filter dialog below is subject to it.
    tamvero::controls::installTopmostDialogKeeper();
    ProfileStore profile(profilePath());
    CPDFToolsPropertySheet sheet(profile);
    sheet.SetProfileSection(kSection, u"General"_s);
    sheet.showPage(CPDFToolsPropertySheet::kMergerPage);
    sheet.alwaysOnTopCheck()->click();
    ASSERT_TRUE(sheet.isTopmost());
    QWidget* list = sheet.GetFileMergerPage()->sourceList()->GetListCtrl();
    list->setFocus();

    // Ctrl+I in the merger list: the list's "File Filter" dialog.
    QString caption;
    bool onTop = false;
    bool active = false;
    QTimer::singleShot(0, &sheet, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        onTop = tamvero::controls::staysOnTop(dialog);
        active = QTest::qWaitForWindowActive(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::keyClick(list, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(caption, u"File Filter"_s);
    EXPECT_TRUE(onTop) << "above the sheet";
    EXPECT_TRUE(active) << "takes the input";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Esc closed it";
    // Closing the dialog must not drop the sheet's topmost state.
    EXPECT_TRUE(sheet.isTopmost());
}

TEST_F(ToolsSheetTest, CtrlTabAndCtrlPageKeysChangeTabsFromInsideAPage)
{
    ProfileStore profile(profilePath());
    CPDFToolsPropertySheet sheet(profile);
    sheet.showPage(CPDFToolsPropertySheet::kMergerPage);
    sheet.activateWindow();
    QApplication::processEvents();
    // Starting from tab 0, the steps go 1, 2, 1, 0, and then Ctrl+PgUp from 0 wraps to 4, the last
    // of the five tabs.
    const tamvero::test::PageKeyStep steps[] = {
        {"Ctrl+PgDn", Qt::Key_PageDown, Qt::ControlModifier, 1},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 2},
        {"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier, 1},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {"Ctrl+PgUp wraps", Qt::Key_PageUp, Qt::ControlModifier, 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // From the page's source list, which has its own use for PgUp and PgDn.
        QWidget* page = sheet.tabs()->currentWidget();
        // A page without an item view takes the focus itself.
        auto* list = page->findChild<QAbstractItemView*>();
        QWidget* focus = list ? static_cast<QWidget*>(list) : page;
        focus->setFocus();
        QTest::keyClick(focus, step.key, step.modifiers);
        EXPECT_EQ(sheet.GetActiveIndex(), step.expected);
    }
}

TEST_F(ToolsSheetTest, OptionsDialogCommitsOnOkRevertsOnCancelAndAlwaysGivesTheSheetBack)
{
    tamvero::test::ScriptedMessageBoxes boxes;
    ProfileStore profile(profilePath());
    CPDFToolsPropertySheet sheet(profile);
    sheet.showPage(CPDFToolsPropertySheet::kPageRemoverPage);
    // Topmost is switched on first, so the test can see it dropped while the dialog holds the
    // sheet and restored once the dialog ends.
    sheet.alwaysOnTopCheck()->click();
    ToolPropertyPage* page = sheet.GetPageRemoverPage();
    // The options object belongs to the page and outlives each dialog window; committed and
    // working values are read from it throughout.
    ToolOptions& options = page->GetOptionsDialog();

    // OnOptions returns with the dialog visible, so the test drives the dialog's widgets directly.
    page->OnOptions();
    QPointer<ToolOptionsDialog> dialog = page->optionsWindow();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_TRUE(sheet.isHeld());
    EXPECT_FALSE(sheet.tabs()->isEnabled());
    EXPECT_FALSE(sheet.isTopmost());
    // While the sheet is held, close() must leave it visible.
    sheet.close();
    EXPECT_TRUE(sheet.isVisible()) << "the sheet went while a tool dialog was open";

    // A failed check keeps the dialog open and the sheet held.
    child<QRadioButton>(dialog, u"PasswordModeApply"_s)->click();
    EXPECT_TRUE(child<QLineEdit>(dialog, u"PasswordEdit"_s)->isEnabled());
    child<QLineEdit>(dialog, u"PasswordEdit"_s)->setText(u"Pw"_s);
    child<QLineEdit>(dialog, u"ConfirmEdit"_s)->setText(u"pw"_s);
    child<QRadioButton>(dialog, u"RangeNumbers"_s)->click();
    EXPECT_TRUE(child<QLineEdit>(dialog, u"PageNumbers"_s)->isEnabled());
    EXPECT_FALSE(child<QComboBox>(dialog, u"PageChoice"_s)->isEnabled());
    child<QLineEdit>(dialog, u"PageNumbers"_s)->setText(u"2-3"_s);
    child<QPushButton>(dialog, u"OkButton"_s)->click();
    EXPECT_EQ(boxes.last().text, u"Owner password do not match, please enter again."_s);
    EXPECT_EQ(boxes.last().caption, u"PDF Page Remover Options"_s);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(sheet.isHeld());
    // The refused Ok committed nothing; the committed values are still the remover's defaults.
    EXPECT_EQ(options.committed(), defaultToolOptions(ToolKind::Remove));

    child<QLineEdit>(dialog, u"ConfirmEdit"_s)->setText(u"Pw"_s);
    child<QPushButton>(dialog, u"OkButton"_s)->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(sheet.isHeld());
    EXPECT_TRUE(sheet.tabs()->isEnabled());
    EXPECT_TRUE(sheet.isTopmost());
    EXPECT_EQ(options.committed().rangeMode, 2);
    EXPECT_EQ(options.committed().pageNumbers, u"2-3"_s);
    EXPECT_EQ(options.GetPasswordMode(), 1);
    EXPECT_EQ(options.GetOwnerPassword(), u"Pw"_s);

    // Each opening makes a new window; the close box keeps the working
    // values and commits nothing.
    page->OnOptions();
    EXPECT_FALSE(dialog) << "the old window was not destroyed";
    dialog = page->optionsWindow();
    EXPECT_TRUE(child<QRadioButton>(dialog, u"RangeNumbers"_s)->isChecked());
    child<QRadioButton>(dialog, u"RangeChoice"_s)->click();
    dialog->close();
    EXPECT_FALSE(sheet.isHeld());
    EXPECT_EQ(options.committed().rangeMode, 2);
    // After the close box, working keeps the RangeChoice click while committed keeps the numbers
    // mode. The next opening shows the working value, which is why RangeChoice is checked there.
    EXPECT_EQ(options.working().rangeMode, 1);

    // Esc cancels: the working values go back.
    page->OnOptions();
    dialog = page->optionsWindow();
    EXPECT_TRUE(child<QRadioButton>(dialog, u"RangeChoice"_s)->isChecked());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(sheet.isHeld());
    // After Esc, working is reset to equal committed.
    EXPECT_EQ(options.working(), options.committed());

    // A number field without an integer stays open with the field's box;
    // the up arrow past the maximum is refused by the next Ok.
    page->OnOptions();
    dialog = page->optionsWindow();
    child<QRadioButton>(dialog, u"RangeFrom"_s)->click();
    child<QLineEdit>(dialog, u"FirstPageEdit"_s)->clear();
    child<QPushButton>(dialog, u"OkButton"_s)->click();
    EXPECT_EQ(boxes.last().text, u"Please enter an integer."_s);
    EXPECT_TRUE(dialog->isVisible());
    child<QLineEdit>(dialog, u"LastPageEdit"_s)->setText(u"9999999"_s);
    child<QLineEdit>(dialog, u"FirstPageEdit"_s)->setText(u"1"_s);
    // Up turns 9999999 into 10000000. The field accepts that text; only the next Ok refuses it
    // with the range message.
    QTest::keyClick(child<QLineEdit>(dialog, u"LastPageEdit"_s), Qt::Key_Up);
    EXPECT_EQ(child<QLineEdit>(dialog, u"LastPageEdit"_s)->text(), u"10000000"_s);
    child<QPushButton>(dialog, u"OkButton"_s)->click();
    EXPECT_EQ(boxes.last().text, u"Please enter an integer between 1 and 9999999."_s);
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    EXPECT_FALSE(sheet.isHeld());
    EXPECT_TRUE(sheet.isTopmost());
}

TEST_F(ToolsSheetTest, MergeFromThePageWritesTheMergedFile)
{
    tamvero::test::ScriptedMessageBoxes boxes;
    const QString in = folder(u"in"_s);
    const QString out = folder(u"out"_s);
    tamvero::test::writeMarkedPdf(in + u"/a.pdf"_s, "aa", 3);
    tamvero::test::writeMarkedPdf(in + u"/b.pdf"_s, "bb", 2);
    ProfileStore profile(profilePath());
    CPDFToolsPropertySheet sheet(profile);
    sheet.showPage(CPDFToolsPropertySheet::kMergerPage);
    CPDFToolsPDFFileMergerPropertyPage* page = sheet.GetFileMergerPage();
    // Adding is followed by waitUntilAdded, as after each add in these tests, before the list is
    // counted or the merge started.
    page->GetFileListView()->addPaths({in + u"/a.pdf"_s}, tamvero::filelists::AddMode::Files);
    page->GetFileListView()->waitUntilAdded();

    // One source: refused with the merger's warning, nothing runs.
    page->nameEdit()->setText(u" merged "_s);
    page->locationEdit()->setText(out);
    // StartMerge returns false with one source and shows only the warning box.
    EXPECT_FALSE(page->StartMerge(true));
    EXPECT_EQ(boxes.last().text, u"Please select at least 2 source PDF files."_s);
    EXPECT_EQ(boxes.last().caption, u"PDF File Merger"_s);
    EXPECT_EQ(boxes.last().icon, tamvero::platform::MessageBoxIcon::Warning);

    page->GetFileListView()->addPaths({in + u"/b.pdf"_s}, tamvero::filelists::AddMode::Files);
    page->GetFileListView()->waitUntilAdded();
    ASSERT_EQ(page->GetItemCount(), 2);
    bool heldDuringJob = false;
    // StartMerge(true) does not return until the job ends, so this timer fires during the job and
    // records whether the sheet was held then.
    QTimer::singleShot(0, page, [&] { heldDuringJob = sheet.isHeld(); });
    EXPECT_TRUE(page->StartMerge(true));

    const QString merged = out + u"/merged.pdf"_s;
    ASSERT_TRUE(QFileInfo::exists(merged));
    // The merged file holds a's three pages and then b's two, in the order they were added.
    EXPECT_EQ(tamvero::test::pageMarkers(merged),
              tamvero::test::markerRange("aa", 1, 3) + tamvero::test::markerRange("bb", 1, 2));
    EXPECT_EQ(boxes.last().text, u"Merging source PDF files successful!"_s);
    EXPECT_EQ(boxes.last().caption, u"PDF File Merger"_s);
    EXPECT_TRUE(heldDuringJob);
    EXPECT_FALSE(sheet.isHeld());
    EXPECT_EQ(page->GetDestinationFilePath(), merged);
    EXPECT_FALSE(page->GetProgressDialog().isVisible());
}

// A job's questions are not asked in these runs.
class SilentToolUi : public tamvero::engine::ToolJobUi {
public:
    // The owner is handed back as messageOwner(); the tests pass in the progress dialog.
    explicit SilentToolUi(QObject* owner) : m_owner(owner) {}
    QObject* messageOwner() const override { return m_owner; }
    tamvero::engine::NewFileNameAnswer askNewFileName(const QString&) override { return {}; }
    tamvero::engine::OwnerPasswordAnswer askOwnerPassword(const QString&) override { return {}; }

private:
    QObject* m_owner;
};

// Runs the event loop until `done` or ten seconds have passed.
bool processEventsUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // qWait keeps processing events in 10 ms steps, so timers and the job's signals still run
        // while the test waits.
        QTest::qWait(10);
    }
    return true;
}

// Answers "overwrite" to the question about the existing destination only
// once the test opens the gate: the worker waits in that question, at its
// first source, so the test's clicks meet a running job however fast the
// machine merges.
class GatedToolUi : public SilentToolUi {
public:
    using SilentToolUi::SilentToolUi;
    // m_asked is set before the wait, so the GUI thread's asked() sees that the worker has
    // arrived. The worker stays blocked until open() sets m_open, then returns the overwrite
    // answer.
    tamvero::engine::NewFileNameAnswer askNewFileName(const QString&) override
    {
        std::unique_lock lock(m_mutex);
        m_asked = true;
        m_changed.wait(lock, [this] { return m_open; });
        return {true, 1, {}};
    }
    bool asked() const
    {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Resets both flags so that the next loop's question blocks again, and the next asked() waits
    // for a fresh question.
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_open = m_asked = false;
    }

private:
    // Mutable so that the const asked() can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_open = false;
};

TEST_F(ToolsSheetTest, EscAndTheCloseBoxCancelButTheDialogEndsOnlyWithTheWorker)
{
    tamvero::test::ScriptedMessageBoxes boxes;
    const QString in = folder(u"many"_s);
    tamvero::engine::ToolJobInput input;
    input.kind = ToolKind::Merge;
    // Forty sources of four pages each, so the merge is still running when the cancel arrives.
    for (int i = 0; i < 40; ++i) {
        const QString name = u"s%1.pdf"_s.arg(i);
        tamvero::test::writeMarkedPdf(in + u'/' + name, "s" + std::to_string(i), 4);
        input.sources.push_back({in + u'/' + name, name});
    }
    input.destinationPath = folder(u"out"_s) + u"/all.pdf"_s;

    // The same dialog runs both loops; the UI reports the dialog as its message owner.
    CPDFMergerProgressDialog dialog;
    GatedToolUi ui(&dialog);
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "close box");
        // The existing destination makes the worker ask, and wait.
        tamvero::test::writeFile(input.destinationPath, "earlier");
        // Resets the gate before each run; otherwise the second run would find it already open and
        // already asked.
        ui.close();
        bool asked = false;
        bool visibleAfterCancel = false;
        int pausedState = 0;
        int cancelledState = 0;
        // runJob runs its own event loop until the worker ends. This timer fires inside it: it
        // waits for the question, pauses, releases the worker, then cancels by Esc or by the close
        // box.
        QTimer::singleShot(0, &dialog, [&] {
            // Up to ten seconds for the worker to reach the overwrite question.
            asked = processEventsUntil([&] { return ui.asked(); });
            dialog.findChild<QPushButton*>(u"PauseButton"_s)->click();
            pausedState = dialog.GetJobState();
            // Releases the worker, which is now paused, and gives it 50 ms before the cancel.
            ui.open();
            QTest::qWait(50);
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
            // Read right after the cancel: the dialog must still be visible, since it ends only
            // when runJob returns with the worker done.
            visibleAfterCancel = dialog.isVisible();
            cancelledState = dialog.GetJobState();
        });
        EXPECT_TRUE(dialog.runJob(input, ui));
        EXPECT_TRUE(asked);
        EXPECT_EQ(pausedState, 1312);
        EXPECT_EQ(cancelledState, 1308);
        EXPECT_TRUE(visibleAfterCancel);
        EXPECT_TRUE(dialog.lastResult().cancelled);
        EXPECT_FALSE(dialog.isVisible());
        // Only the first line of the end text is compared exactly; the "Nothing was kept" line is
        // searched for anywhere after it.
        EXPECT_EQ(boxes.last().text.section(u'\n', 0, 0), u"Merging process has been canceled."_s);
        EXPECT_TRUE(boxes.last().text.contains(u"\nNothing was kept: no PDF file was written."_s))
            << boxes.last().text.toStdString();
        EXPECT_EQ(boxes.last().caption, u"PDF File Merger"_s);
    }
}

// A document-information reader that holds every read until it is opened,
// so that a search is still matching when the test presses its buttons.
class GatedReader {
public:
    // The returned reader captures this, so the gate must outlive every read. The test keeps it
    // alive and opens it before its end. Each read waits for open() and then returns the same
    // fixed texts.
    tamvero::filelists::PdfInfoReader reader()
    {
        return [this](const QString&) {
            std::unique_lock lock(m_mutex);
            m_entered = true;
            m_opened.wait(lock, [this] { return m_open; });
            return tamvero::filelists::PdfInfoTexts{u"1"_s, u"Unprotected"_s, u"Annual"_s, {}, {}, {}};
        };
    }
    bool entered()
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }
    // Sets the flag under the lock and notifies after releasing it, which wakes every read blocked
    // in the reader.
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_entered = false;
    bool m_open = false;
};

TEST_F(ToolsSheetTest, FinderProgressButtonsWorkWhileTheSheetIsHeld)
{
    tamvero::test::ScriptedMessageBoxes boxes;
    const QString in = folder(u"docs"_s);
    // Content is a single 'x'; the reader is replaced below, so the files are never parsed.
    for (int i = 0; i < 20; ++i)
        tamvero::test::writeFile(in + u"/d%1.pdf"_s.arg(i), "x");
    ProfileStore profile(profilePath());
    CPDFToolsPropertySheet sheet(profile);
    sheet.showPage(CPDFToolsPropertySheet::kDocInfoFinderPage);
    auto* page = qobject_cast<CPDFToolsPDFDocInfoFinderAdvancedPropertyPage*>(sheet.GetDocInfoFinderPage());
    ASSERT_NE(page, nullptr);
    GatedReader gate;
    page->setPdfInfoReader(gate.reader());
    // An empty volume list, so the folder list does not depend on the volumes of the machine the
    // test runs on.
    page->GetFolderListView()->setVolumeSource([] { return std::vector<tamvero::platform::VolumeInfo>{}; });
    ASSERT_TRUE(page->GetFolderListView()->AddFolder(in));
    page->findEdit()->setText(u"annual"_s);

    CPDFDocInfoFinderProgressDialog& dialog = page->progressDialog();
    bool held = false;
    bool buttonsEnabled = false;
    bool timerAfterPause = true;
    QString totalWhilePaused;
    QString totalAfterWaiting;
    bool matching = false;
    int readStateAfterCancel = 0;
    int findStateAfterCancel = 0;
    // OnFind does not return until the search ends. This timer fires inside its event loop, drives
    // the progress buttons, and finally opens the gate so the search can end.
    QTimer::singleShot(0, &dialog, [&] {
        held = sheet.isHeld();
        buttonsEnabled = dialog.pauseButton()->isEnabled() && dialog.continueButton()->isEnabled() &&
                         dialog.cancelButton()->isEnabled();
        // Pressed before the first turn: nothing is gathered while paused.
        QTest::mouseClick(dialog.pauseButton(), Qt::LeftButton);
        timerAfterPause = dialog.isTurnTimerActive();
        totalWhilePaused = dialog.totalFilesLabel()->text();
        // A 1.5-second wait while paused; the total files label must still read "0" afterwards.
        QTest::qWait(1500);
        totalAfterWaiting = dialog.totalFilesLabel()->text();
        QTest::mouseClick(dialog.continueButton(), Qt::LeftButton);
        // Continue starts the search, and the test waits until a read is blocked in the gate
        // before cancelling.
        matching = processEventsUntil([&] { return gate.entered(); });
        // Esc cancels while the worker is held in the gate; both states are read before the gate
        // releases it.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        readStateAfterCancel = dialog.search()->readState();
        findStateAfterCancel = dialog.search()->findState();
        gate.open();
    });
    page->OnFind();
    gate.open();  // never leave a worker waiting when an expectation failed early

    EXPECT_TRUE(held);
    EXPECT_TRUE(buttonsEnabled);
    EXPECT_FALSE(timerAfterPause);
    EXPECT_EQ(totalWhilePaused, u"0"_s);
    EXPECT_EQ(totalAfterWaiting, u"0"_s);
    EXPECT_TRUE(matching);
    EXPECT_EQ(readStateAfterCancel, finderstate::kReadCancelled);
    EXPECT_EQ(findStateAfterCancel, finderstate::kFindEnded);
    // Asserted first, so last() is never called on an empty record.
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.last().text, u"Searching PDF Files Ok!"_s);
    EXPECT_EQ(boxes.last().caption, u"PDF Document Info Finder"_s);
    EXPECT_FALSE(sheet.isHeld());
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace

namespace {

TEST_F(ToolsSheetTest, SplitExtractAndRemovePagesHandTheirOptionsToTheJob)
{
    tamvero::test::ScriptedMessageBoxes boxes;
    using tamvero::test::markers;
    using tamvero::test::pageMarkers;
    const QString in = folder(u"in"_s);
    tamvero::test::writeMarkedPdf(in + u"/doc.pdf"_s, "ee", 7);
    tamvero::test::writeMarkedPdf(in + u"/locked.pdf"_s, "ll", 3, "owner");
    QStringList asked;
    // Replaces the password dialog with a callback that records the shown path, types "owner"
    // twice and presses OK. It is reset at the end so later tests get the real dialog.
    tamvero::controls::CEnterPDFFilePasswordDialog::setAnswerer(
        [&](tamvero::controls::CEnterPDFFilePasswordDialog& dialog) {
            asked.append(dialog.pathLabel()->text());
            dialog.passwordEdit()->setText(u"owner"_s);
            dialog.confirmationEdit()->setText(u"owner"_s);
            dialog.OnOK();
        });
    ProfileStore profile(profilePath());
    CPDFToolsPropertySheet sheet(profile);

    struct Case {
        int page;
        std::function<void(ToolOptionValues&)> options;
        QString source;
        std::map<QString, QStringList> files;  // name -> page markers
        QString success;
    };
    // Split into three pages per part on 7 pages gives parts of 3, 3 and 1 pages. Extract "5-3, 1"
    // keeps that order: 5, 4, 3, 1. Removing even pages from the 3-page locked source leaves pages
    // 1 and 3.
    const std::vector<Case> cases = {
        {CPDFToolsPropertySheet::kSplitterPage,
         [](ToolOptionValues& o) {
             o.splitMode = 1;
             o.pagesPerPart = 3;
         },
         u"doc.pdf"_s,
         {{u"x_doc_1.pdf"_s, markers("ee", {1, 2, 3})},
          {u"x_doc_2.pdf"_s, markers("ee", {4, 5, 6})},
          {u"x_doc_3.pdf"_s, markers("ee", {7})}},
         u"Splitting source PDF files successful!"_s},
        {CPDFToolsPropertySheet::kPageExtractorPage,
         [](ToolOptionValues& o) {
             o.rangeMode = 2;
             o.pageNumbers = u"5-3, 1"_s;
         },
         u"doc.pdf"_s,
         {{u"x_doc_ExtractedOk.pdf"_s, markers("ee", {5, 4, 3, 1})}},
         u"Extracting source PDF pages successful!"_s},
        {CPDFToolsPropertySheet::kPageRemoverPage,
         [](ToolOptionValues& o) { o.pageChoice = 3; },  // "Remove even pages"
         u"locked.pdf"_s,
         {{u"x_locked_RemovedOk.pdf"_s, markers("ll", {1, 3})}},
         u"Removing PDF pages successful!"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Each case gets an output folder named by its page index, so the file count below sees
        // only that case's files.
        const QString out = folder(u"out%1"_s.arg(c.page));
        sheet.showPage(c.page);
        ToolPropertyPage* page = sheet.toolPages()[std::size_t(c.page)];
        page->sourceList()->addPaths({in + u'/' + c.source}, tamvero::filelists::AddMode::Files);
        page->sourceList()->waitUntilAdded();
        // The name edit is disabled until the name mode is set to index 1. The expected file names
        // then begin with "x_" and the source's base name.
        EXPECT_FALSE(page->nameEdit()->isEnabled());
        page->nameModeCombo()->setCurrentIndex(1);
        page->OnNameModeChanged();
        EXPECT_TRUE(page->nameEdit()->isEnabled());
        page->nameEdit()->setText(u"x"_s);
        page->locationEdit()->setText(out);
        ToolOptions& options = page->GetOptionsDialog();
        ToolOptionValues values = options.working();
        c.options(values);
        // The options are set through setWorking and commitWorking, not through the dialog, and
        // the test requires commitWorking to return false here.
        options.setWorking(values);
        ASSERT_FALSE(options.commitWorking());

        ASSERT_TRUE(page->Start(true));
        EXPECT_EQ(boxes.last().text, c.success);
        const QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
        // The count must match exactly, so any extra file written to the folder fails the case.
        ASSERT_EQ(written.size(), qsizetype(c.files.size())) << written.join(u' ').toStdString();
        for (const auto& [name, pages] : c.files)
            EXPECT_EQ(pageMarkers(out + u'/' + name), pages) << name.toStdString();
    }
    // Only the remover case uses locked.pdf, and its password is asked exactly once.
    EXPECT_EQ(asked.size(), 1) << "the owner password of the locked source is asked once";
    tamvero::controls::CEnterPDFFilePasswordDialog::setAnswerer({});
}

}  // namespace
