// The end of a tool job in its progress dialog, offscreen: the tool's
// success text only where every source gave its pages; a job that lost a
// source says how many gave their pages, what it kept and, in lines the
// user can read and copy, every line the job's result carries.
#include "engine/jobendreport.h"
#include "engine/toolfixtures.h"
#include "settings/pagerangeparser.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"
#include "tools/ui/toolprogressdialog.h"

#include "engine/enginedocument.h"
#include "engine/jobwarnings.h"

#include <QDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

using namespace Qt::StringLiterals;
using tamvero::engine::JobEndReport;
using tamvero::engine::ToolKind;
using tamvero::tools::ui::ToolProgressDialog;

// Every override returns a value-initialized answer and there is no message owner. Any question
// the job might ask is answered at once, the same way each time, and never blocks the run.
class NoQuestions : public tamvero::engine::ToolJobUi {
public:
    QObject* messageOwner() const override { return nullptr; }
    tamvero::engine::NewFileNameAnswer askNewFileName(const QString&) override { return {}; }
    tamvero::engine::OwnerPasswordAnswer askOwnerPassword(const QString&) override { return {}; }
};

// Answers the job's questions from queues, as the user would; a question
// with nothing queued is cancelled.
class ScriptedAnswers : public tamvero::engine::ToolJobUi {
public:
    QObject* messageOwner() const override { return nullptr; }
    tamvero::engine::NewFileNameAnswer askNewFileName(const QString&) override
    {
        return take(names);
    }
    tamvero::engine::OwnerPasswordAnswer askOwnerPassword(const QString&) override { return take(passwords); }

    // Each question takes the front answer of its own queue. The second test checks that both
    // queues end empty, so an answer the job never asked for fails that row.
    std::deque<tamvero::engine::NewFileNameAnswer> names;
    std::deque<tamvero::engine::OwnerPasswordAnswer> passwords;

private:
    // Returns a value-initialized Answer when the queue is empty, which the class treats as a
    // cancel. Otherwise it copies the front and pops it, so the next question of that kind gets
    // the next scripted answer.
    template <class Answer>
    static Answer take(std::deque<Answer>& queue)
    {
        if (queue.empty())
            return {};
        Answer answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// Each test works under root(), the directory that the IsolatedXdgTest base gives it, so inputs,
// outputs and the profile never meet those of another test.
class ToolEndReportTest : public tamvero::test::IsolatedXdgTest {};

// Runs each of the four tools twice: with the good source alone, then with the good source
// followed by a bad one. On both runs the box's detailed text must be built from the job result's
// own lines.
TEST_F(ToolEndReportTest, TheEndBoxCarriesEveryLineOfTheJobsResult)
{
    // One row per tool. pages is empty for merge and split, so those runs set no page range.
    const struct {
        ToolKind kind;
        const char* pages;  // extract and remove
        QString written;    // the file the good source gives
    } tools[] = {
        {ToolKind::Merge, "", u"merged.pdf"_s},
        {ToolKind::Split, "", u"good_1.pdf"_s},
        {ToolKind::Extract, "2", u"good_ExtractedOk.pdf"_s},
        {ToolKind::Remove, "2", u"good_RemovedOk.pdf"_s},
    };
    // One input folder is shared by all eight runs; only the output folders differ.
    const QString in = root() + u"/in"_s;
    ASSERT_TRUE(QDir().mkpath(in));
    // Three marked pages, so page "2", asked for by the extract and remove rows, exists in the
    // good source.
    tamvero::test::writeMarkedPdf(in + u"/good.pdf"_s, "g", 3);
    // 300 bytes of 'x' are no PDF file, so this source yields no pages and must show up in
    // result.skipped.
    tamvero::test::writeFile(in + u"/bad.pdf"_s, QByteArray(300, 'x'));
    // Numbers the output folders out1 to out8, one per run, so a file written by one run cannot be
    // mistaken for another run's output.
    int run = 0;
    for (const auto& tool : tools) {
        for (const bool withBad : {false, true}) {
            // Names the tool and whether the bad source is present, so a failure says which of the
            // eight runs broke.
            SCOPED_TRACE(tamvero::engine::toolCaption(tool.kind).toStdString() + (withBad ? ", a bad source" : ""));
            // Made anew each run, so boxes.last() below is the end box of this run's job and not
            // of an earlier one.
            tamvero::test::ScriptedMessageBoxes boxes;
            tamvero::engine::ToolJobInput input;
            input.kind = tool.kind;
            input.sources = {{in + u"/good.pdf"_s, u"good.pdf"_s}};
            if (withBad)
                input.sources.push_back({in + u"/bad.pdf"_s, u"bad.pdf"_s});
            input.folder = root() + u"/out%1"_s.arg(++run);
            ASSERT_TRUE(QDir().mkpath(input.folder));
            // Set for every tool; per the table, only the merge run writes merged.pdf.
            input.destinationPath = input.folder + u"/merged.pdf"_s;
            input.split = {1, 1, 1, 0, 1, 1};  // a part of each page
            // An empty pages string means no range is set at all, not a range of zero pages.
            if (*tool.pages) {
                input.pages.rangeMode = 2;
                input.pages.pageRanges = tamvero::settings::parsePageNumberText(QString::fromUtf8(tool.pages));
            }
            input.skipUnsupportedFile = 1;  // no question: the report still names the source
            NoQuestions ui;
            ToolProgressDialog dialog(tool.kind);
            // runJob must return true both for the clean run and for the run that lost a source.
            // The report itself is then read from lastResult() and the last box.
            ASSERT_TRUE(dialog.runJob(input, ui));
            const tamvero::engine::ToolJobResult result = dialog.lastResult();
            // The good source's output must be created in both runs. On failure the created list
            // is printed to show what was written instead.
            ASSERT_TRUE(result.created.contains(input.folder + u'/' + tool.written))
                << result.created.join(u' ').toStdString();

            const tamvero::test::RecordedMessageBox end = boxes.last();
            EXPECT_EQ(end.caption, tamvero::engine::toolCaption(tool.kind));
            // The expected detailed text is the skipped lines, then notWritten, then each warning
            // prefixed with "warning: ", joined by newlines. When all three lists are empty the
            // join is an empty string, so a clean run's box must carry empty detailed text.
            QStringList lines = result.skipped + result.notWritten;
            for (const QString& warning : result.warnings)
                lines.append(u"warning: "_s + warning);
            EXPECT_EQ(end.detailedText, lines.join(u'\n'));
            // Clean run: the main text is the tool's success text alone, and the lost-source
            // checks below are skipped.
            if (!withBad) {
                EXPECT_EQ(end.text, tamvero::engine::toolSuccessText(tool.kind));
                continue;
            }
            // Exactly one skipped line, and it begins with the bad source's full path in quotes.
            ASSERT_EQ(result.skipped.size(), 1);
            EXPECT_TRUE(result.skipped[0].startsWith(u"\""_s + in + u"/bad.pdf\""_s)) << result.skipped[0].toStdString();
            EXPECT_FALSE(end.text.contains(u"successful"_s)) << end.text.toStdString();
            // Traced for two sources of which one gave pages: the count format gets %1 = 1 and %2
            // = 2, followed by the kept line for result.created and, after a blank line, the
            // single skip line.
            const QString expected = tamvero::engine::toolFinishedPrefix(tool.kind) +
                                     tamvero::engine::toolCountFormat(tool.kind).arg(1).arg(2) + u'\n' +
                                     JobEndReport::keptText(result.created) + u"\n\n"_s + result.skipped[0];
            // Compared as std::string so that gtest prints both texts in full on a mismatch.
            EXPECT_EQ(end.text.toStdString(), expected.toStdString());
        }
    }
}

// Where a source gave no file, the box says why in words the user can act
// on: the destination (skipped as chosen, taken by an existing file, not
// writable), the user's own choice in the password dialog, a password that
// did not open the file; the count says what became of the sources, never
// that they gave no pages when they did.
TEST_F(ToolEndReportTest, TheEndBoxSaysWhatBecameOfEachSource)
{
    using tamvero::engine::NewFileNameAnswer;
    using tamvero::engine::OwnerPasswordAnswer;
    // One scripted situation: the tool, its sources, an optional file already in the output
    // folder, the queued answers, an owner password in the options, and the exact end text
    // expected.
    struct Row {
        const char* name;
        ToolKind kind;
        QStringList sources;      // in the input folder: "locked.pdf" is protected
        QString existing;         // in the output folder before the job
        std::deque<NewFileNameAnswer> names;
        std::deque<OwnerPasswordAnswer> passwords;
        std::string optionsPassword;  // applied before asking
        bool blocked;             // the output folder is no folder
        QString text;             // %1 the input folder, %2 the output folder
    };
    // Shared by the first row; %2 is filled with that row's output folder, as in every row's text.
    const QString skipped = u"\"%2/good_RemovedOk.pdf\" exists already and was not replaced (skipped, as chosen "
                            u"for existing destination files)"_s;
    const Row rows[] = {
        {"the destination skipped", ToolKind::Remove, {u"good.pdf"_s}, u"good_RemovedOk.pdf"_s,
         {{true, 2, {}}}, {}, {}, false,
         u"No PDF file has been created.\n0 of 1 source PDF files had their pages removed.\n"
         u"Nothing was kept: no PDF file was written.\n\n\"%1/good.pdf\": no file written: "_s + skipped},
        {"the destination's name taken", ToolKind::Extract, {u"good.pdf"_s}, u"good_ExtractedOk.pdf"_s,
         {{true, 0, {}}}, {}, {}, false,
         u"Extracting source PDF pages successful!\n\nnote: \"%2/good_ExtractedOk.pdf\" exists already: "
         u"the new PDF file is \"good_ExtractedOk (1).pdf\""_s},
        {"the destination not writable", ToolKind::Merge, {u"good.pdf"_s}, {}, {}, {}, {}, true,
         u"No PDF file has been created.\n0 of 1 source PDF files were merged.\n"
         u"Nothing was kept: no PDF file was written.\n\n\"%2/merged.pdf\": "_s +
             tamvero::engine::printableLine(tamvero::engine::createDestinationFailedText(ENOTDIR))},
        {"the user's skip", ToolKind::Split, {u"locked.pdf"_s}, {}, {}, {{true, {}, true}}, {}, false,
         u"No PDF file has been created.\n0 of 1 source PDF files were split.\n"
         u"Nothing was kept: no PDF file was written.\n\n"
         u"\"%1/locked.pdf\": The source PDF is protected; skipped as chosen in the password dialog"_s},
        {"a wrong password, then cancelled", ToolKind::Merge, {u"locked.pdf"_s, u"good.pdf"_s}, {}, {},
         {{true, "wrong", false}}, {}, false,
         u"Merging finished: 1 of 2 source PDF files were merged.\nKept: \"merged.pdf\".\n\n"
         u"\"%1/locked.pdf\": The source PDF is protected and the owner password typed does not open it; "
         u"the password dialog was then cancelled"_s},
        {"the options' password wrong, then skipped", ToolKind::Remove, {u"locked.pdf"_s}, {}, {},
         {{true, {}, true}}, "nope", false,
         u"No PDF file has been created.\n0 of 1 source PDF files had their pages removed.\n"
         u"Nothing was kept: no PDF file was written.\n\n\"%1/locked.pdf\": The source PDF is protected and the "
         u"owner password of the options does not open it; skipped as chosen in the password dialog"_s},
    };
    const QString in = root() + u"/in"_s;
    ASSERT_TRUE(QDir().mkpath(in));
    tamvero::test::writeMarkedPdf(in + u"/good.pdf"_s, "g", 3);
    // locked.pdf is written with owner password "owner", so the "wrong" and "nope" passwords of
    // the rows do not open it.
    tamvero::test::writeMarkedPdf(in + u"/locked.pdf"_s, "l", 2, "owner");
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tamvero::test::ScriptedMessageBoxes boxes;
        tamvero::engine::ToolJobInput input;
        input.kind = row.kind;
        // Sources are added in row order. In the wrong-password row, locked.pdf therefore comes
        // before good.pdf, and good.pdf alone gives the kept "merged.pdf".
        for (const QString& name : row.sources)
            input.sources.push_back({in + u'/' + name, name});
        // Each row gets its own output folder, so one row's existing or written files cannot
        // affect another row.
        QString out = root() + u"/out%1"_s.arg(++run);
        ASSERT_TRUE(QDir().mkpath(out));
        // A regular file named "file" is written and out is pointed at it, so the folder and
        // destination lie under a file. The expected text uses ENOTDIR, the errno for a path
        // component that is not a directory.
        if (row.blocked) {
            tamvero::test::writeFile(out + u"/file"_s, "x");
            out += u"/file"_s;
        }
        // The user's own file is put in place before the job and read back afterwards: whatever
        // the answer, its bytes must stay unchanged.
        if (!row.existing.isEmpty())
            tamvero::test::writeFile(out + u'/' + row.existing, "the user's own file");
        input.folder = out;
        input.destinationPath = out + u"/merged.pdf"_s;
        input.split = {1, 1, 1, 0, 1, 1};
        // Every row gets the same page text "1". Only the extract and remove rows are shown using
        // a page range.
        input.pages.rangeMode = 2;
        input.pages.pageRanges = tamvero::settings::parsePageNumberText(u"1"_s);
        input.ownerPassword = row.optionsPassword;
        // passwordMode becomes 1 only for the row with an options password, the "nope" row; all
        // other rows leave it at 0.
        input.passwordMode = row.optionsPassword.empty() ? 0 : 1;
        input.skipUnsupportedFile = 1;
        ScriptedAnswers ui;
        ui.names = row.names;
        ui.passwords = row.passwords;
        ToolProgressDialog dialog(row.kind);
        ASSERT_TRUE(dialog.runJob(input, ui));
        // An empty queue means every scripted answer was taken, so the job asked at least as many
        // questions of each kind as the row queued.
        EXPECT_TRUE(ui.names.empty());
        EXPECT_TRUE(ui.passwords.empty());
        if (!row.existing.isEmpty()) {
            EXPECT_EQ(tamvero::test::readFile(out + u'/' + row.existing), QByteArray("the user's own file"));
        }
        const tamvero::test::RecordedMessageBox end = boxes.last();
        EXPECT_EQ(end.caption, tamvero::engine::toolCaption(row.kind));
        // Literal replace rather than arg, so each placeholder may appear more than once. In the
        // blocked row, %2 stands for the path ending in /file.
        const QString expected = QString(row.text).replace(u"%1"_s, in).replace(u"%2"_s, out);
        EXPECT_EQ(end.text.toStdString(), expected.toStdString());
        // The header's rule: no count in these end texts may claim that sources gave no pages when
        // they did.
        EXPECT_FALSE(end.text.contains(u"gave their pages"_s));
    }
}

}  // namespace
