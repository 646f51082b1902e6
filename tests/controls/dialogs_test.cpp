// Folder, file and owner-password dialogs answered through their seams, and
// the owner-password dialog typed into as the user types, offscreen.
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
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>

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

// The user types a password and its confirmation into the real dialog
// (Tab between the two, Enter for OK), once a dialog is on screen, and
// cancels a dialog that asks once more. Before typing, what the password
// edit shows is noted: whether it has the focus and which of its text is
// selected.
class TypingUser {
public:
    struct Entry {
        QString password, confirmation;
    };
    struct Seen {
        bool focused = false;
        QString selected;
    };

    explicit TypingUser(std::deque<Entry> entries) : m_entries(std::move(entries))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { act(); });
        m_timer.start();
    }
    const std::vector<Seen>& seen() const { return m_seen; }
    bool done() const { return m_entries.empty(); }

private:
    void act()
    {
        auto* dialog = qobject_cast<CEnterPDFFilePasswordDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !dialog->isActiveWindow())
            return;
        if (m_entries.empty()) {
            // Asked again with nothing more to type: the user gives up.
            dialog->reject();
            return;
        }
        const Entry entry = m_entries.front();
        m_entries.pop_front();
        QLineEdit* password = dialog->passwordEdit();
        m_seen.push_back({QApplication::focusWidget() == password, password->selectedText()});
        QTest::keyClicks(QApplication::focusWidget(), entry.password);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), entry.confirmation);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    std::deque<Entry> m_entries;
    std::vector<Seen> m_seen;
    QTimer m_timer;
};

// What the dialog shows again is selected: the password the job rejected
// (the dialog comes back with the values of its last OK) and one whose
// confirmation differed. Typing the right one replaces it instead of
// adding to it ("wrongowner", then "Owner password do not match").
TEST_F(DialogsTest, ARejectedPasswordIsSelectedForRetyping)
{
    using Entry = TypingUser::Entry;
    struct Row {
        const char* name;
        int asks;                   // questions of the job (2: the job rejected the first answer)
        std::deque<Entry> typed;    // what the user types, OK after each
        std::vector<QString> selectedBefore;  // the password edit's selection before each
        QStringList refusals;       // the dialog's own boxes
    };
    const Row rows[] = {
        {"the job rejected it", 2, {{u"wrong"_s, u"wrong"_s}, {u"owner"_s, u"owner"_s}}, {u""_s, u"wrong"_s}, {}},
        {"its confirmation differed", 1, {{u"owner"_s, u"ownr"_s}, {u"owner"_s, u"owner"_s}}, {u""_s, u"owner"_s},
         {u"Owner password do not match, please enter again."_s}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        TypingUser user(row.typed);
        OwnerPasswordPrompt prompt;
        OwnerPasswordPromptAnswer answer;
        for (int k = 0; k < row.asks; ++k)
            answer = prompt.ask(u"/data/locked.pdf"_s);
        EXPECT_TRUE(user.done());
        EXPECT_TRUE(answer.accepted);
        EXPECT_EQ(answer.password.toStdString(), "owner");
        ASSERT_EQ(user.seen().size(), row.selectedBefore.size());
        for (std::size_t k = 0; k < row.selectedBefore.size(); ++k) {
            EXPECT_TRUE(user.seen()[k].focused) << k;
            EXPECT_EQ(user.seen()[k].selected.toStdString(), row.selectedBefore[k].toStdString()) << k;
        }
        QStringList refusals;
        for (const auto& box : boxes.shown())
            refusals.append(box.text);
        EXPECT_EQ(refusals.join(u'\n').toStdString(), row.refusals.join(u'\n').toStdString());
    }
}

}  // namespace
