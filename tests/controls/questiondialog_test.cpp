// Dialogs that put a question to the user, under the question gate: with no
// one to answer they are not shown and refuse at once; on screen when the
// program is asked to end, they close with their refusal (the owner-password
// dialog and the message boxes alike).
#include "controls/enterpdffilepassworddialog.h"
#include "controls/questiondialog.h"
#include "controls/widgetmessageboxpresenter.h"
#include "platform/messagebox.h"
#include "platform/questiongate.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace tamvero;
using namespace Qt::StringLiterals;
using controls::CEnterPDFFilePasswordDialog;
using platform::QuestionGate;

namespace {

class QuestionDialogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CEnterPDFFilePasswordDialog::setAnswerer({});
        QuestionGate::setEnding(false);
        QuestionGate::setNoScreen(false);
    }

    // Asks the gate to end the program once a modal dialog is on screen
    // (30 s at most); answers through *seen whether one was.
    static void endOnceADialogIsShown(bool* seen)
    {
        auto* poll = new QTimer(qApp);
        auto* timer = new QElapsedTimer;
        timer->start();
        QObject::connect(poll, &QTimer::timeout, [poll, timer, seen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal && timer->elapsed() < 30000)
                return;
            *seen = modal != nullptr;
            QuestionGate::setEnding(true);
            poll->deleteLater();
            delete timer;
        });
        poll->start(10);
    }
};

}  // namespace

TEST_F(QuestionDialogTest, WithNoOneToAnswerQuestionDialogsRefuseWithoutShowing)
{
    bool answererCalled = false;
    CEnterPDFFilePasswordDialog::setAnswerer([&](CEnterPDFFilePasswordDialog& d) {
        answererCalled = true;
        d.passwordEdit()->setText(u"pw"_s);
        d.confirmationEdit()->setText(u"pw"_s);
        d.OnOK();
    });
    for (const bool ending : {false, true}) {
        SCOPED_TRACE(ending ? "ending" : "no screen");
        QuestionGate::setNoScreen(!ending);
        QuestionGate::setEnding(ending);
        CEnterPDFFilePasswordDialog dialog;
        dialog.setFilePath(u"/tmp/locked.pdf"_s);
        EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
        EXPECT_FALSE(dialog.isVisible());
        // The prompt a worker uses gives the same refusal, at once.
        controls::OwnerPasswordPrompt prompt;
        controls::OwnerPasswordPromptAnswer answer;
        answer.accepted = true;
        std::thread worker([&] { answer = prompt.ask(u"/tmp/locked.pdf"_s); });
        worker.join();
        EXPECT_FALSE(answer.accepted);
        QDialog plain;
        EXPECT_EQ(controls::execQuestion(plain), QDialog::Rejected);
        QuestionGate::setEnding(false);
    }
    EXPECT_FALSE(answererCalled);
}

TEST_F(QuestionDialogTest, TheEndOfTheProgramClosesTheDialogOnScreen)
{
    CEnterPDFFilePasswordDialog dialog;
    dialog.setFilePath(u"/tmp/locked.pdf"_s);
    bool seen = false;
    endOnceADialogIsShown(&seen);
    EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
    EXPECT_TRUE(seen) << "the dialog was never shown";
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QuestionGate::openCount(), 0);
}

TEST_F(QuestionDialogTest, TheEndOfTheProgramClosesABoxWithItsRefusal)
{
    controls::WidgetMessageBoxPresenter presenter;
    platform::MessageBoxPresenter* before = platform::installMessageBoxPresenter(&presenter);
    struct Row {
        const char* what;
        unsigned type;
        int refusal;
    } rows[] = {{"Yes/No", platform::MB_YESNO, platform::IDNO},
                {"OK/Cancel", platform::MB_OKCANCEL, platform::IDCANCEL}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bool seen = false;
        endOnceADialogIsShown(&seen);
        EXPECT_EQ(platform::messageBox(u"Go on?"_s, u"Test"_s, row.type | platform::MB_DEFBUTTON1), row.refusal);
        EXPECT_TRUE(seen) << "the box was never shown";
        QuestionGate::setEnding(false);
    }
    platform::installMessageBoxPresenter(before);
}
