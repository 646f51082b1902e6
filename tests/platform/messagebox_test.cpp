/*
 * Checks the message box layer that takes a type word of MB_ flags and answers with an ID value.
 * Pure functions turn the type bits into buttons, icon, default button and escape answer.
 * messageBox and showMessageBox hand a request to the installed presenter, carrying a worker
 * thread's box over to the GUI thread and returning its answer. ScriptedMessageBoxes is that
 * presenter here: it installs itself for its lifetime, answers from a queue and records each box.
 */
#include "platform/messagebox.h"

#include "support/scriptedmessageboxes.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace tamvero::platform;
using tamvero::test::ScriptedMessageBoxes;

TEST(MessageBoxType, ButtonsIconsDefaultsAndEscapeFollowTheTypeBits)
{
    struct Case {
        unsigned type;
        std::vector<int> buttons;
        MessageBoxIcon icon;
        int defaultButton;
        int escape;
    };
    // Escape answers Cancel where the set has it, No for yes/no, Abort for abort/retry/ignore and
    // OK for OK alone; MB_DEFBUTTONn makes the nth button the default.
    const Case cases[] = {
        {MB_OK, {IDOK}, MessageBoxIcon::None, IDOK, IDOK},
        {MB_OKCANCEL | MB_ICONINFORMATION, {IDOK, IDCANCEL}, MessageBoxIcon::Information, IDOK, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE},
         MessageBoxIcon::Error, IDIGNORE, IDABORT},
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL},
         MessageBoxIcon::Question, IDNO, IDCANCEL},
        {MB_YESNO | MB_ICONWARNING, {IDYES, IDNO}, MessageBoxIcon::Warning, IDYES, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, MessageBoxIcon::None, IDNO, IDNO},
        {MB_RETRYCANCEL | MB_ICONERROR, {IDRETRY, IDCANCEL}, MessageBoxIcon::Error, IDRETRY, IDCANCEL},
        // A default beyond the set falls back to the first button.
        {MB_OK | MB_DEFBUTTON3, {IDOK}, MessageBoxIcon::None, IDOK, IDOK},
        // An unknown button set shows OK.
        {0x7 | MB_ICONWARNING, {IDOK}, MessageBoxIcon::Warning, IDOK, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(messageBoxButtons(c.type), c.buttons);
        EXPECT_EQ(messageBoxIcon(c.type), c.icon);
        EXPECT_EQ(messageBoxDefaultButton(c.type), c.defaultButton);
        EXPECT_EQ(messageBoxEscapeButton(c.type), c.escape);
        // The refusal answer equals the escape answer in every row.
        EXPECT_EQ(messageBoxRefusal(c.type), c.escape);
    }
}

TEST(MessageBox, WithoutAPresenterTheBoxCannotBeShownAndAnswersZero)
{
    // The previous presenter is returned and put back afterwards, so later tests keep theirs; 0 is
    // the not-shown answer.
    MessageBoxPresenter* previous = installMessageBoxPresenter(nullptr);
    EXPECT_EQ(messageBox(QStringLiteral("text"), QStringLiteral("caption"), MB_YESNO), 0);
    installMessageBoxPresenter(previous);
}

TEST(MessageBox, ScriptedPresenterInstallsItselfAndRestoresThePrevious)
{
    // Presenters nest like a stack: each scripted presenter restores the one before it when it is
    // destroyed.
    MessageBoxPresenter* before = messageBoxPresenter();
    {
        ScriptedMessageBoxes outer;
        EXPECT_EQ(messageBoxPresenter(), &outer);
        {
            ScriptedMessageBoxes inner;
            EXPECT_EQ(messageBoxPresenter(), &inner);
        }
        EXPECT_EQ(messageBoxPresenter(), &outer);
    }
    EXPECT_EQ(messageBoxPresenter(), before);
}

TEST(MessageBox, ScriptedAnswersAndRecordsOnTheGuiThread)
{
    ScriptedMessageBoxes boxes;
    // Answers are used in the order queued, one per box.
    boxes.answer(IDRETRY);
    boxes.answer(IDCANCEL);

    const QString text = QStringLiteral("Path \"/nowhere\" is not accessible");
    EXPECT_EQ(messageBox(text, QStringLiteral("Error"), MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);
    EXPECT_EQ(messageBox(text, QStringLiteral("Error"), MB_RETRYCANCEL | MB_ICONERROR), IDCANCEL);
    // Queue empty: the default button, as Enter would press it.
    EXPECT_EQ(messageBox(QStringLiteral("Replace?"), QStringLiteral("Save"),
                         MB_YESNO | MB_DEFBUTTON2),
              IDNO);
    // From here an empty queue answers 0, the same not-shown answer as having no presenter.
    boxes.answerEmptyQueueAsNotShown();
    EXPECT_EQ(messageBox(QStringLiteral("Gone"), QStringLiteral("x"), MB_OK), 0);

    // All four calls are recorded, including the one answered 0.
    ASSERT_EQ(boxes.count(), 4u);
    const auto first = boxes.shown().front();
    EXPECT_EQ(first.text, text);
    EXPECT_EQ(first.caption, QStringLiteral("Error"));
    EXPECT_EQ(first.icon, MessageBoxIcon::Error);
    EXPECT_EQ(first.buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
    EXPECT_EQ(first.defaultButton, IDRETRY);
    EXPECT_TRUE(first.checkText.isEmpty());
    // The call came from the test's own thread, which is the GUI thread here.
    EXPECT_TRUE(first.shownOnGuiThread);
}

TEST(MessageBox, AWorkerThreadsBoxIsShownOnTheGuiThreadAndItsAnswerReturned)
{
    ScriptedMessageBoxes boxes;
    // The second argument ticks the box's check box, which comes back as prompt.checked.
    boxes.answer(IDNO, true);
    boxes.answer(IDIGNORE);

    QEventLoop loop;
    bool timedOut = false;
    // This thread's event loop must run for the worker's boxes to be shown here; the timer ends it
    // if the worker never finishes.
    QTimer::singleShot(30'000, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    MessageBoxResult prompt;
    int plain = -1;
    std::thread worker([&] {
        MessageBoxRequest request;
        request.text = QStringLiteral("Can't open the source file, continue with the next one?");
        request.caption = QStringLiteral("Building...");
        request.type = MB_YESNO | MB_ICONWARNING;
        request.checkText = QStringLiteral("Always skip building unsupported image files");
        prompt = showMessageBox(request);
        plain = messageBox(QStringLiteral("Engine error"), QStringLiteral("Building..."),
                           MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2);
        // quit is queued so it runs on the loop's own thread, after both answers are back.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    ASSERT_FALSE(timedOut);

    EXPECT_EQ(prompt.id, IDNO);
    EXPECT_TRUE(prompt.checked);
    EXPECT_EQ(plain, IDIGNORE);
    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].shownOnGuiThread);
    EXPECT_EQ(shown[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(shown[0].checkText, QStringLiteral("Always skip building unsupported image files"));
    EXPECT_EQ(shown[1].icon, MessageBoxIcon::Error);
    EXPECT_EQ(shown[1].buttons, (std::vector<int>{IDABORT, IDRETRY, IDIGNORE}));
    // MB_DEFBUTTON2 picks Retry, the second of abort, retry and ignore.
    EXPECT_EQ(shown[1].defaultButton, IDRETRY);
    EXPECT_TRUE(shown[1].shownOnGuiThread);
}
