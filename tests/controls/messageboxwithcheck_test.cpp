/*
 * Tests CMessageBoxWithCheck and the widget presenter in two ways. With ScriptedMessageBoxes,
 * queued answers take the user's place and every requested box is recorded (text, caption, icon,
 * buttons, check text, thread), so tests read what would have shown. With
 * WidgetPresenterInstalled, a real QMessageBox opens, and whenBoxOpens finds it by polling the
 * top-level widgets and clicks or sends keys to it. Presenters are swapped through
 * installMessageBoxPresenter, which returns the previous presenter so it can be put back. Boxes
 * asked for from worker threads need the GUI thread to keep processing events, so those tests spin
 * processEventsUntil while the workers wait for their answers.
 */
#include "controls/messageboxwithcheck.h"
#include "controls/widgetmessageboxpresenter.h"

#include "support/eventwait.h"
#include "support/scriptedmessageboxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace tamvero::controls;
using namespace tamvero::platform;
using tamvero::test::processEventsUntil;
using tamvero::test::ScriptedMessageBoxes;

namespace {

// The default check texts: the first test expects kShow on an OK-only box and kAsk on a yes/no
// box.
const QString kAsk = QStringLiteral("Do not ask again");
const QString kShow = QStringLiteral("Do not show again");

// Returns the first visible QMessageBox among the top-level widgets, or null when none is open;
// boxes that are hidden are skipped.
QMessageBox* openMessageBox()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Acts on the real box once it is open: the test's "user".
void whenBoxOpens(std::function<void(QMessageBox*)> act)
{
    // A parentless timer on the calling thread, firing every 5 ms; it also fires inside the box's
    // own modal event loop, which is how the callback reaches a box opened by a blocking call.
    auto* poll = new QTimer;
    poll->setInterval(5);
    // act is captured by value because whenBoxOpens returns before any box opens.
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QMessageBox* box = openMessageBox()) {
            // Stopping before act runs keeps the callback to a single run even if act processes
            // events; deleteLater frees the timer once control is back in the event loop.
            poll->stop();
            poll->deleteLater();
            act(box);
        }
    });
    poll->start();
}

void pressKey(QWidget* target, int key)
{
    // Press then release, both delivered synchronously, so the key has been handled when pressKey
    // returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Installs the widget presenter for one test.
struct WidgetPresenterInstalled {
    // presenter is declared before previous, so it is built before its address is installed; the
    // destructor body restores previous before presenter is destroyed.
    WidgetPresenterInstalled() : previous(installMessageBoxPresenter(&presenter)) {}
    ~WidgetPresenterInstalled() { installMessageBoxPresenter(previous); }
    WidgetMessageBoxPresenter presenter;
    MessageBoxPresenter* previous;
};

}  // namespace

TEST(CMessageBoxWithCheck, CheckTextFollowsTheButtonSetOfTheType)
{
    // Answers are used in queue order: the first box returns IDOK with the check ticked, the
    // second IDNO unticked, the third IDCANCEL ticked.
    ScriptedMessageBoxes boxes;
    boxes.answer(IDOK, true);
    boxes.answer(IDNO, false);
    boxes.answer(IDCANCEL, true);

    CMessageBoxWithCheck info(nullptr);
    EXPECT_FALSE(info.GetCheck());
    EXPECT_EQ(info.DoMessageBox(QStringLiteral("Done."), MB_OK | MB_ICONINFORMATION,
                                QStringLiteral("Building...")),
              IDOK);
    EXPECT_TRUE(info.GetCheck());
    // An OK-only box gets kShow, and the caption and icon reach the presenter unchanged.
    EXPECT_EQ(boxes.last().checkText, kShow);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Building..."));
    EXPECT_EQ(boxes.last().icon, MessageBoxIcon::Information);

    CMessageBoxWithCheck prompt(nullptr);
    EXPECT_EQ(prompt.DoMessageBox(QStringLiteral("Continue?"), MB_YESNO | MB_ICONWARNING,
                                  QStringLiteral("Building...")),
              IDNO);
    EXPECT_FALSE(prompt.GetCheck());
    // A yes/no box gets kAsk, with its buttons in order Yes then No.
    EXPECT_EQ(boxes.last().checkText, kAsk);
    EXPECT_EQ(boxes.last().buttons, (std::vector<int>{IDYES, IDNO}));

    CMessageBoxWithCheck custom(nullptr);
    // The first text serves OK-only types and the second all others: CheckText(MB_OK |
    // MB_ICONWARNING) gives "ok text" while the OK/Cancel box below shows the second text.
    custom.SetCheckBoxTexts(QStringLiteral("ok text"),
                            QStringLiteral("Always skip building unsupported image files"));
    EXPECT_EQ(custom.CheckText(MB_OK | MB_ICONWARNING), QStringLiteral("ok text"));
    EXPECT_EQ(custom.DoMessageBox(QStringLiteral("Unsupported."), MB_OKCANCEL | MB_ICONWARNING,
                                  QStringLiteral("Building...")),
              IDCANCEL);
    EXPECT_TRUE(custom.GetCheck());
    EXPECT_EQ(boxes.last().checkText, QStringLiteral("Always skip building unsupported image files"));
    // Other objects keep the defaults.
    EXPECT_EQ(CMessageBoxWithCheck(nullptr).CheckText(MB_YESNO), kAsk);
}

TEST(CMessageBoxWithCheck, DefaultTextsChangeOnlyNewObjects)
{
    CMessageBoxWithCheck before(nullptr);
    // Defaults are copied when an object is made: "before" keeps kShow, while "after" takes "A"
    // for OK-only and "B" for other types.
    CMessageBoxWithCheck::SetDefaultCheckBoxTexts(QStringLiteral("A"), QStringLiteral("B"));
    CMessageBoxWithCheck after(nullptr);
    // The defaults are process-wide, so they go back to kShow and kAsk before any other box is
    // made.
    CMessageBoxWithCheck::SetDefaultCheckBoxTexts(kShow, kAsk);
    EXPECT_EQ(before.CheckText(MB_OK), kShow);
    EXPECT_EQ(after.CheckText(MB_OK), QStringLiteral("A"));
    EXPECT_EQ(after.CheckText(MB_YESNOCANCEL), QStringLiteral("B"));
}

TEST(CMessageBoxWithCheck, BoxesOfTwoWorkersKeepTheirOwnTexts)
{
    // A build worker and a tool worker each set their texts and show their
    // box, many times, at the same moment.
    ScriptedMessageBoxes boxes;
    // 200 rounds per worker, so 400 boxes in all.
    constexpr int kRounds = 200;
    std::atomic<int> running{2};
    std::atomic<int> wrongTexts{0};
    const auto worker = [&](const QString& text) {
        // Each round makes a new box in the worker, sets both texts to the same string and checks
        // that reading them back gives that string at once.
        return std::thread([&, text] {
            for (int i = 0; i < kRounds; ++i) {
                CMessageBoxWithCheck box(nullptr);
                box.SetCheckBoxTexts(text, text);
                if (box.CheckText(MB_YESNO) != text)
                    ++wrongTexts;
                box.DoMessageBox(text, MB_YESNO | MB_ICONWARNING, QStringLiteral("Building..."));
            }
            --running;
        });
    };
    std::thread build = worker(QStringLiteral("Always skip building unsupported image files"));
    std::thread tool = worker(QStringLiteral("Always skip protected PDF files"));
    // The GUI thread keeps processing events, since the boxes are shown there and each worker
    // waits for its answer.
    const bool finished = processEventsUntil([&] { return running == 0; });
    // If the wait gives up, events keep being processed until both workers end, so the joins below
    // return; the failure is then reported by the ASSERT after joining.
    if (!finished) {
        while (running != 0)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    build.join();
    tool.join();
    ASSERT_TRUE(finished);

    EXPECT_EQ(wrongTexts, 0);
    const auto shown = boxes.shown();
    // Exactly one recorded box per round per worker.
    ASSERT_EQ(shown.size(), std::size_t(2 * kRounds));
    for (const auto& box : shown) {
        // Each worker passes the same string as text and check text, so a mismatch means texts
        // crossed between workers.
        EXPECT_EQ(box.checkText, box.text) << "a box showed another box's check text";
        EXPECT_TRUE(box.shownOnGuiThread);
    }
}

TEST(CMessageBoxWithCheck, ABoxThatCannotBeShownDeclines)
{
    struct Case {
        unsigned type;
        int expected;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONWARNING, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONWARNING, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON1, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
    };
    // Once with no presenter at all, once with a presenter that cannot show.
    for (bool scripted : {false, true}) {
        // The previous presenter is saved and none installed, so the first pass runs with no
        // presenter at all.
        MessageBoxPresenter* previous = installMessageBoxPresenter(nullptr);
        std::optional<ScriptedMessageBoxes> boxes;
        if (scripted) {
            boxes.emplace();
            // With nothing queued, each box is reported as not shown.
            boxes->answerEmptyQueueAsNotShown();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << (scripted ? ", scripted" : ", no presenter"));
            CMessageBoxWithCheck box(nullptr);
            // The expected answers: Cancel wherever the button set has one, otherwise No for
            // yes/no, Abort for abort/retry/ignore and OK for OK alone; MB_DEFBUTTON1 does not
            // change this.
            EXPECT_EQ(box.DoMessageBox(QStringLiteral("?"), c.type, QStringLiteral("x")), c.expected)
                << "type " << c.type << (scripted ? " scripted" : " no presenter");
            // A box that was not shown leaves the check unticked.
            EXPECT_FALSE(box.GetCheck());
        }
        // The scripted boxes end before the saved presenter is put back.
        boxes.reset();
        installMessageBoxPresenter(previous);
    }
}

TEST(WidgetMessageBox, EscOnABoxWithCancelAnswersCancelAndKeepsTheCheck)
{
    WidgetPresenterInstalled installed;
    QString seenCheckText;
    QString seenText;
    QString seenTitle;
    bool seenDefaultNo = false;
    whenBoxOpens([&](QMessageBox* box) {
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenCheckText = box->checkBox() ? box->checkBox()->text() : QString();
        // MB_DEFBUTTON2 on yes/no/cancel makes No, the second button, the default.
        seenDefaultNo = box->defaultButton() == box->button(QMessageBox::No);
        // An ASSERT inside the lambda returns only from the lambda, not from the test.
        ASSERT_NE(box->checkBox(), nullptr);
        box->checkBox()->click();
        pressKey(box, Qt::Key_Escape);
    });
    CMessageBoxWithCheck question(nullptr);
    const int answer = question.DoMessageBox(QStringLiteral("Replace the file?"),
                                             MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2,
                                             QStringLiteral("Building..."));
    // Esc on a box with a Cancel button answers IDCANCEL, and the tick given before it is kept.
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(question.GetCheck());
    EXPECT_EQ(seenText, QStringLiteral("Replace the file?"));
    EXPECT_EQ(seenTitle, QStringLiteral("Building..."));
    EXPECT_EQ(seenCheckText, kAsk);
    EXPECT_TRUE(seenDefaultNo);
}

TEST(WidgetMessageBox, TickingTwiceLeavesTheBoxUnticked)
{
    WidgetPresenterInstalled installed;
    whenBoxOpens([](QMessageBox* box) {
        ASSERT_NE(box->checkBox(), nullptr);
        box->checkBox()->click();
        // The second click undoes the first, so OK returns with the check unticked.
        box->checkBox()->click();
        box->button(QMessageBox::Ok)->click();
    });
    CMessageBoxWithCheck info(nullptr);
    EXPECT_EQ(info.DoMessageBox(QStringLiteral("Done."), MB_OK, QStringLiteral("Info")), IDOK);
    EXPECT_FALSE(info.GetCheck());
}

TEST(WidgetMessageBox, ButtonsMapToTheirIdsAndEnterPressesTheDefault)
{
    WidgetPresenterInstalled installed;
    struct Case {
        unsigned type;
        QMessageBox::StandardButton click;  // NoButton: press Enter
        int expected;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONWARNING, QMessageBox::Yes, IDYES},
        {MB_YESNO | MB_ICONWARNING, QMessageBox::No, IDNO},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, QMessageBox::Ignore, IDIGNORE},
        {MB_RETRYCANCEL | MB_ICONERROR, QMessageBox::Retry, IDRETRY},
        {MB_OKCANCEL | MB_DEFBUTTON2, QMessageBox::NoButton, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, QMessageBox::NoButton, IDRETRY},
    };
    for (const Case& c : cases) {
        // c is captured by value, and each case opens and answers one box.
        whenBoxOpens([c](QMessageBox* box) {
            // Enter presses the default button: MB_DEFBUTTON2 picks Cancel on OK/Cancel and Retry
            // on Abort/Retry/Ignore.
            if (c.click == QMessageBox::NoButton)
                pressKey(box, Qt::Key_Return);
            else
                box->button(c.click)->click();
        });
        EXPECT_EQ(messageBox(QStringLiteral("?"), QStringLiteral("x"), c.type), c.expected)
            << "type " << c.type;
    }
}

TEST(WidgetMessageBox, AWorkerThreadsBoxShowsOnTheGuiThread)
{
    WidgetPresenterInstalled installed;
    bool boxOnGuiThread = false;
    whenBoxOpens([&](QMessageBox* box) {
        // The box must belong to the GUI thread, although a worker asked for it.
        boxOnGuiThread = box->thread() == QApplication::instance()->thread();
        box->checkBox()->click();
        box->button(QMessageBox::Yes)->click();
    });
    std::atomic<bool> done{false};
    int answer = 0;
    bool checked = false;
    // The worker waits in DoMessageBox until the box is answered; answer and checked are written
    // there and read only after join.
    std::thread worker([&] {
        CMessageBoxWithCheck prompt(nullptr);
        answer = prompt.DoMessageBox(QStringLiteral("Continue with the next file?"),
                                     MB_YESNO | MB_ICONWARNING, QStringLiteral("Building..."));
        checked = prompt.GetCheck();
        done = true;
    });
    const bool finished = processEventsUntil([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(boxOnGuiThread);
    EXPECT_EQ(answer, IDYES);
    EXPECT_TRUE(checked);
}

TEST(WidgetMessageBox, ABoxOpensCentredOnTheWindowOnScreenNeverOnAHiddenOwner)
{
    WidgetPresenterInstalled installed;
    QWidget shown;
    shown.setGeometry(400, 300, 600, 400);
    shown.show();
    QWidget child(&shown);
    QWidget hidden;  // a job's window before it shows
    hidden.setGeometry(0, 0, 300, 200);
    // The window the user works in (again after each box).
    const auto activate = [&shown] {
        shown.activateWindow();
        return processEventsUntil([&] { return QApplication::activeWindow() == &shown; });
    };

    const struct {
        const char* owner;
        QObject* requested;
        QWidget* expected;
    } rows[] = {
        {"a widget on screen: its window", &child, &shown},
        {"a window not on screen: the window in use", &hidden, &shown},
        {"no widget: the window in use", nullptr, &shown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.owner);
        // A box can take activation, so the working window is activated again before each row.
        ASSERT_TRUE(activate());
        // An owner on screen gives its window; a hidden window or no owner gives the active
        // window.
        EXPECT_EQ(WidgetMessageBoxPresenter::boxOwner(row.requested), row.expected);
        QWidget* parent = nullptr;
        QPoint centre;
        whenBoxOpens([&](QMessageBox* box) {
            parent = box->parentWidget();
            centre = box->frameGeometry().center();
            pressKey(box, Qt::Key_Escape);
        });
        // Esc closes the OK-only box; only its parent and placement are checked.
        messageBox(QStringLiteral("Path is not accessible"), QStringLiteral("Error"), MB_OK, row.requested);
        EXPECT_EQ(parent, row.expected);
        // The box's centre must lie within 60 pixels, measured as Manhattan length, of the working
        // window's frame centre.
        EXPECT_LE((centre - shown.frameGeometry().center()).manhattanLength(), 60);
    }
}

// A box's lines behind its text are offered to read and copy: the box's
// own details area holds them, and the text itself can be selected.
TEST(WidgetMessageBoxPresenter, DetailsAreOfferedForReadingAndCopying)
{
    WidgetPresenterInstalled installed;
    const QString lines = QStringLiteral("\"/in/cut.jpg\" gave no page: the data ends early\nwarning: \"/in/a.pdf\": page 1: x");
    QString shownDetails;
    bool detailsReadOnly = false;
    Qt::TextInteractionFlags textFlags;
    whenBoxOpens([&](QMessageBox* box) {
        shownDetails = box->detailedText();
        // The details area is found as a QTextEdit child of the box.
        if (const auto* area = box->findChild<QTextEdit*>())
            detailsReadOnly = area->isReadOnly();
        textFlags = box->textInteractionFlags();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(messageBoxWithDetails(QStringLiteral("Building finished: 1 of 2 sources were built."), lines,
                                    QStringLiteral("Building..."), MB_OK | MB_ICONWARNING),
              IDOK);
    EXPECT_EQ(shownDetails, lines);
    EXPECT_TRUE(detailsReadOnly);
    // The main text can be selected with the mouse as well.
    EXPECT_TRUE(textFlags.testFlag(Qt::TextSelectableByMouse));
}
