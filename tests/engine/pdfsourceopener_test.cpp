// Opening protected source PDFs with scripted owner-password answers, page
// counts with and without the password handling, and the fallback owner
// password stored protected.
#include "engine/pdfsourceopener.h"
#include "pdfengine/context.h"
#include "platform/dataprotection.h"
#include "platform/profilestore.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"
#include "toolfixtures.h"

#include <QFile>
#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::engine;

class PDFSourceOpenerTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        // The key file is put inside the isolated data home, so what the opener and the profile
        // store protect in a test is tied to that test's own directories. TearDown calls
        // resetUser() with no path before the base class removes those directories.
        tamvero::platform::DataProtection::resetUser(dataHome() + u"/key/protect.key"_s);
        plain = root() + u"/plain.pdf"_s;
        locked = root() + u"/locked.pdf"_s;
        locked2 = root() + u"/locked2.pdf"_s;
        // The tags "a", "b" and "c" become the page markers that writeMarkedPdf draws. The plain
        // file has 3 pages and opens with no password. The two locked files have 4 and 2 pages and
        // share the owner password "s3cret", so a password that opens one also opens the other.
        tamvero::test::writeMarkedPdf(plain, "a", 3);
        tamvero::test::writeMarkedPdf(locked, "b", 4, "s3cret");
        tamvero::test::writeMarkedPdf(locked2, "c", 2, "s3cret");
    }

    void TearDown() override
    {
        tamvero::platform::DataProtection::resetUser();
        IsolatedXdgTest::TearDown();
    }

    // The asker lambda first records the path it is asked about in `asked`. It then answers with
    // the front of `answers` and pops it, so every scripted answer is used once. When the queue is
    // empty it returns a default OwnerPasswordAnswer, which the tests read as the dialog being
    // cancelled. The length of a test's queue therefore fixes how many prompts it expects.
    PDFSourceOpener makeOpener()
    {
        return PDFSourceOpener(state, [this](const QString& path) {
            asked.append(path);
            if (answers.empty())
                return OwnerPasswordAnswer{};
            OwnerPasswordAnswer a = answers.front();
            answers.pop_front();
            return a;
        });
    }

    QString plain, locked, locked2;
    // The opener writes what it learns into this state: the skip test reads skipPdfPages from it
    // after a call. The refusal table resets the state before each row, so a remembered password
    // or a skip does not carry over from the row before.
    OwnerPasswordState state;
    std::deque<OwnerPasswordAnswer> answers;
    QStringList asked;
    // Captures the message boxes instead of showing them. Tests read the count, the text and the
    // caption of the last one.
    tamvero::test::ScriptedMessageBoxes boxes;
};

// GetPDFPageCount returns 1 when the file opened and writes the page count into `count`. The first
// scripted answer fails and raises exactly one error box, whose text must not repeat the password
// that was typed. The second answer opens the 4-page file, so the asker was called twice.
TEST_F(PDFSourceOpenerTest, WrongThenRightPasswordOpensAndIsRememberedForTheNextFile)
{
    answers = {{true, "wrong", false}, {true, "s3cret", false}};
    PDFSourceOpener opener = makeOpener();
    int count = 0;
    ASSERT_EQ(GetPDFPageCount(locked, opener, count), 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(asked.size(), 2);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, u"Current owner password is invalid, please enter again."_s);
    EXPECT_EQ(boxes.last().caption, u"Enter PDF Password"_s);
    EXPECT_FALSE(boxes.last().text.contains(u"wrong"_s));

    // The same owner password opens the second file without asking.
    pdfengine::Context context;
    // OpenSourcePDF returns -1 when the file stays closed. Here the password remembered from
    // `locked` opens `locked2`, and `asked` stays at 2.
    context.beginDocument("", "");
    EXPECT_NE(opener.OpenSourcePDF(context, locked2), -1);
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(PDFSourceOpenerTest, CancelAndSkipLeaveTheFileClosed)
{
    PDFSourceOpener opener = makeOpener();
    int count = 0;
    // GetPDFPageCount returns 0 both when the user cancels and when the user skips. It returns 1
    // only when the file opened.
    EXPECT_EQ(GetPDFPageCount(locked, opener, count), 0);  // empty queue: cancelled
    EXPECT_EQ(asked.size(), 1);

    // Skip without a fallback password: skipped, and no later file asks.
    answers = {{true, "", true}};
    // The skip is recorded in the shared state, so `locked2` fails at once without calling the
    // asker: `asked` grows only from 1 to 2.
    EXPECT_EQ(GetPDFPageCount(locked, opener, count), 0);
    EXPECT_TRUE(state.skipPdfPages);
    EXPECT_EQ(GetPDFPageCount(locked2, opener, count), 0);
    EXPECT_EQ(asked.size(), 2);
    // Unprotected files still open.
    EXPECT_EQ(GetPDFPageCount(plain, opener, count), 1);
    EXPECT_EQ(count, 3);
}

TEST_F(PDFSourceOpenerTest, SkipTriesTheFallbackPasswordOnce)
{
    // A fallback that matches the file's owner password turns the skip into a successful open of
    // all 4 pages. No error box appears, unlike the wrong-password case above.
    state.fallbackOwnerPassword = "s3cret";
    answers = {{true, "", true}};
    PDFSourceOpener opener = makeOpener();
    int count = 0;
    EXPECT_EQ(GetPDFPageCount(locked, opener, count), 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(boxes.count(), 0u);
}

// Why a protected file stayed closed, in words the user can act on: which
// password did not open it, and how the asking ended.
TEST_F(PDFSourceOpenerTest, TheRefusalSaysWhichPasswordFailedAndHowTheAskingEnded)
{
    const QString other = root() + u"/other.pdf"_s;
    // This file has a different owner password, so a password that opened `locked` fails on it.
    tamvero::test::writeMarkedPdf(other, "d", 1, "different");
    // Each row gives the fallback password, the scripted answers and the files to open in turn.
    // The loop checks that the last open returned -1, that every scripted answer was used, and
    // that refusal() matches the expected text word for word.
    struct Row {
        const char* name;
        std::string fallback;
        std::deque<OwnerPasswordAnswer> answers;
        QStringList files;  // opened in turn; the refusal of the last one is read
        bool noOneToAsk;
        QString refusal;
    };
    const Row rows[] = {
        {"cancelled", {}, {}, {locked}, false,
         u"The source PDF is protected and its password was not given (the password dialog was cancelled)"_s},
        {"a wrong password, then cancelled", {}, {{true, "wrong", false}}, {locked}, false,
         u"The source PDF is protected and the owner password typed does not open it; "
         u"the password dialog was then cancelled"_s},
        {"skipped", {}, {{true, "", true}}, {locked}, false,
         u"The source PDF is protected; skipped as chosen in the password dialog"_s},
        {"a wrong password, then skipped", {}, {{true, "wrong", false}, {true, "", true}}, {locked}, false,
         u"The source PDF is protected and the owner password typed does not open it; "
         u"skipped as chosen in the password dialog"_s},
        {"skipped, the fallback wrong", "nope", {{true, "", true}}, {locked}, false,
         u"The source PDF is protected and the fallback owner password does not open it; "
         u"skipped as chosen in the password dialog"_s},
        {"a later file under the skip, the fallback wrong", "nope", {{true, "", true}}, {locked, locked2}, false,
         u"The source PDF is protected and the fallback owner password does not open it; "
         u"skipped as chosen in the password dialog"_s},
        {"the earlier file's password, then cancelled", {}, {{true, "s3cret", false}}, {locked, other}, false,
         u"The source PDF is protected and the owner password typed for an earlier file does not open it; "
         u"the password dialog was then cancelled"_s},
        {"no one to ask", {}, {}, {locked}, true,
         u"The source PDF is protected and no one could be asked for its password"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        state = {};
        state.fallbackOwnerPassword = row.fallback;
        answers = row.answers;
        // An opener built with an empty asker stands for no one being able to answer. Its refusal
        // text differs from the text for a cancelled dialog.
        PDFSourceOpener opener = row.noOneToAsk ? PDFSourceOpener(state, {}) : makeOpener();
        int document = -1;
        for (const QString& file : row.files) {
            pdfengine::Context context;
            context.beginDocument("", "");
            // Only the result of the last file is kept. In the "earlier file's password" row,
            // "s3cret" opens `locked`, is then tried on `other` and fails there. The queue is then
            // empty, so that prompt counts as cancelled.
            document = opener.OpenSourcePDF(context, file);
        }
        EXPECT_EQ(document, -1);
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(opener.refusal().toStdString(), row.refusal.toStdString());
    }
}

TEST_F(PDFSourceOpenerTest, DamagedFilesFailWithoutAPasswordPrompt)
{
    // The file has a PDF header but a body that cannot be parsed. It fails with 0, and the asker
    // is never called, so a damaged file is kept apart from a protected one.
    tamvero::test::writeFile(root() + u"/bad.pdf"_s, "%PDF-1.4 nonsense");
    PDFSourceOpener opener = makeOpener();
    int count = 0;
    EXPECT_EQ(GetPDFPageCount(root() + u"/bad.pdf"_s, opener, count), 0);
    EXPECT_TRUE(asked.isEmpty());
}

// TryGetPDFPageCount returns 1 for all three paths, including the missing file. What it reports is
// carried in the outputs instead. Both the locked and the missing file give a count of -2. The
// flag is 1 for the locked file and 0 for the plain one.
TEST_F(PDFSourceOpenerTest, CountWithoutPasswordReportsUnopenableFilesAsProtected)
{
    int count = 0, flag = 0;
    ASSERT_EQ(TryGetPDFPageCount(plain, count, flag), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(TryGetPDFPageCount(locked, count, flag), 1);
    EXPECT_EQ(count, -2);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(TryGetPDFPageCount(root() + u"/missing.pdf"_s, count, flag), 1);
    EXPECT_EQ(count, -2);
}

TEST_F(PDFSourceOpenerTest, FallbackPasswordIsStoredProtected)
{
    tamvero::platform::ProfileStore store(root() + u"/profile.reg"_s);
    // The value is stored under Settings\PDFPasswordOptions, key FallbackOwnerPassword.
    // DataProtection recognises the stored form as protected, and that form does not hold the
    // plain text. readFallbackOwnerPassword turns it back into "s3cret".
    ASSERT_TRUE(writeFallbackOwnerPassword(store, u"s3cret"_s));
    const QString stored = store.getProfileString(u"Settings\\PDFPasswordOptions"_s, u"FallbackOwnerPassword"_s);
    EXPECT_TRUE(tamvero::platform::DataProtection::isProtected(stored));
    EXPECT_FALSE(stored.contains(u"s3cret"_s));
    EXPECT_EQ(readFallbackOwnerPassword(store), u"s3cret"_s);
}

}  // namespace
