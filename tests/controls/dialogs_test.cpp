// Folder, file and owner-password dialogs answered through their seams.
#include "controls/enterpdffilepassworddialog.h"
#include "controls/folderdialog.h"
#include "platform/messagebox.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::controls;
using tamvero::platform::IDCANCEL;
using tamvero::platform::IDOK;

class DialogsTest : public tamvero::test::IsolatedXdgTest {
protected:
    void TearDown() override
    {
        CFolderDialog::setAnswerer({});
        CNVFileDialog::setAnswerer({});
        CEnterPDFFilePasswordDialog::setAnswerer({});
        IsolatedXdgTest::TearDown();
    }
    tamvero::test::ScriptedMessageBoxes boxes;
};

TEST_F(DialogsTest, FolderDialogAnswersFolderCancelAndNonFolder)
{
    CFolderDialog::setAnswerer([&](const CFolderDialog& d) {
        EXPECT_EQ(d.title(), u"Set destination PDF file path:"_s);
        EXPECT_EQ(d.flags(), 0x51u);
        return d.initialFolder();
    });
    CFolderDialog dialog(u"Set destination PDF file path:"_s, root(), nullptr,
                         BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetFolderPath(), QDir(root()).absolutePath());

    CFolderDialog::setAnswerer([](const CFolderDialog&) { return QString(); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.GetFolderPath().isEmpty());

    CFolderDialog::setAnswerer([&](const CFolderDialog&) -> QString { return root() + u"/nowhere"_s; });
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST_F(DialogsTest, FileDialogDisablesItsOwnerAndGivesThePath)
{
    QWidget owner;
    bool ownerWasDisabled = false;
    CNVFileDialog::setAnswerer([&](const CNVFileDialog& d) {
        ownerWasDisabled = !d.owner()->isEnabled();
        EXPECT_EQ(d.nameFilters(), u"Settings Files (*.upr);;All Files (*)"_s);
        return QStringList{u"/tmp/a.upr"_s, u"/tmp/b.upr"_s};
    });
    CNVFileDialog dialog(true, u"upr"_s, u"start.upr"_s, OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT,
                         u"Settings Files (*.upr)|*.upr|All Files (*.*)|*.*||"_s, nullptr);
    dialog.SetOwnerWnd(&owner);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(dialog.GetResultPath(), u"/tmp/a.upr"_s);
    EXPECT_EQ(dialog.GetResultPaths().size(), 2);

    CNVFileDialog::setAnswerer([](const CNVFileDialog&) { return QStringList{}; });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.GetResultPath().isEmpty());
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(DialogsTest, PasswordDialogValidatesBeforeAccepting)
{
    std::vector<std::pair<QString, QString>> entries = {{u""_s, u""_s}, {u"abc"_s, u"abd"_s}, {u"abc"_s, u"abc"_s}};
    CEnterPDFFilePasswordDialog::setAnswerer([&](CEnterPDFFilePasswordDialog& d) {
        EXPECT_EQ(d.passwordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(d.defaultPasswordCheck()->isVisibleTo(&d));
        for (const auto& [password, confirmation] : entries) {
            d.passwordEdit()->setText(password);
            d.confirmationEdit()->setText(confirmation);
            d.OnOK();
        }
    });
    CEnterPDFFilePasswordDialog dialog;
    dialog.setFilePath(u"/data/locked.pdf"_s);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.committed().password, u"abc"_s);
    ASSERT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, u"Please enter owner password."_s);
    EXPECT_EQ(boxes.shown()[1].text, u"Owner password do not match, please enter again."_s);
    EXPECT_EQ(boxes.shown()[1].caption, u"Enter PDF Password"_s);
}

TEST_F(DialogsTest, PromptFromAWorkerThreadKeepsValuesAndSkipGivesTheFallback)
{
    int calls = 0;
    CEnterPDFFilePasswordDialog::setAnswerer([&](CEnterPDFFilePasswordDialog& d) {
        ++calls;
        if (calls == 1) {
            EXPECT_TRUE(d.pathLabel()->toolTip().endsWith(u"one.pdf"_s));
            d.passwordEdit()->setText(u"pw"_s);
            d.confirmationEdit()->setText(u"pw"_s);
        } else {
            EXPECT_EQ(d.passwordEdit()->text(), u"pw"_s);  // the last OK's values
            d.skipCheck()->setChecked(true);
        }
        d.OnOK();
    });
    OwnerPasswordPrompt prompt(nullptr, u"fallback"_s);
    OwnerPasswordPromptAnswer first, second;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        first = prompt.ask(u"/data/one.pdf"_s);
        second = prompt.ask(u"/data/two.pdf"_s);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_TRUE(first.accepted);
    EXPECT_EQ(first.password, u"pw"_s);
    EXPECT_TRUE(second.accepted);
    EXPECT_TRUE(second.skip);
    EXPECT_EQ(second.password, u"fallback"_s);
}

}  // namespace
