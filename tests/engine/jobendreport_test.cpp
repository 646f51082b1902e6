// The box that ends a job: the job's success text only where every source
// gave its pages (as counted, not only as the lines say), with the lines
// the user should know beside it; otherwise the count of sources built,
// what is on disk and the lines that say why, never a success; every line
// in the details.
#include "engine/jobendreport.h"
#include "platform/messagebox.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using tamvero::engine::JobEndBox;
using tamvero::engine::JobEndReport;
using tamvero::engine::JobOutcome;

JobOutcome buildOutcome()
{
    JobOutcome o;
    o.caption = u"Building..."_s;
    o.successText = u"Building complete successful."_s;
    o.cancelledText = u"Building process has been canceled."_s;
    o.nothingText = u"No files has been converted to PDF document."_s;
    o.countFormat = u"%1 of %2 sources were built."_s;
    o.finishedPrefix = u"Building finished: "_s;
    return o;
}

TEST(JobEndReport, SaysSuccessOnlyWhereEverySourceGaveItsPages)
{
    struct Case {
        const char* name;
        int sources, done;
        bool cancelled;
        QStringList written, problems, warnings, notes;
        QString text, details;
        unsigned icon;
    };
    const QStringList five = {u"/o/a.pdf"_s, u"/o/b.pdf"_s, u"/o/c.pdf"_s, u"/o/d.pdf"_s, u"/o/e.pdf"_s};
    const QStringList warnings = {u"w1"_s, u"w2"_s, u"w3"_s, u"w4"_s};
    const Case cases[] = {
        {"complete", 2, 2, false, {u"/o/all.pdf"_s}, {}, {}, {},
         u"Building complete successful."_s, {}, tamvero::platform::MB_ICONINFORMATION},
        {"complete, pages lost parts", 2, 2, false, {u"/o/all.pdf"_s}, {}, warnings, {},
         u"Building complete successful.\n\nwarning: w1\nwarning: w2\nwarning: w3\n1 more: see the details."_s,
         u"warning: w1\nwarning: w2\nwarning: w3\nwarning: w4"_s, tamvero::platform::MB_ICONWARNING},
        // A document under another name is said beside the success, which it is.
        {"complete, a document renamed", 2, 2, false, {u"/o/all (1).pdf"_s}, {}, {}, {u"n1"_s},
         u"Building complete successful.\n\nnote: n1"_s, u"note: n1"_s, tamvero::platform::MB_ICONINFORMATION},
        {"complete, a warning and a note", 2, 2, false, {u"/o/all (1).pdf"_s}, {}, {u"w1"_s}, {u"n1"_s},
         u"Building complete successful.\n\nwarning: w1\nnote: n1"_s, u"warning: w1\nnote: n1"_s,
         tamvero::platform::MB_ICONWARNING},
        {"a source gave nothing", 2, 1, false, {u"/o/a.pdf"_s}, {u"\"/i/b.png\" gave no page: bad"_s}, {u"w1"_s}, {},
         u"Building finished: 1 of 2 sources were built.\nKept: \"a.pdf\".\n\n\"/i/b.png\" gave no page: bad\nwarning: w1"_s,
         u"\"/i/b.png\" gave no page: bad\nwarning: w1"_s, tamvero::platform::MB_ICONWARNING},
        // The count is read, not only the lines: a source that no line names
        // still keeps the job from success.
        {"a source left out without a line", 8, 7, false, {u"/o/all.pdf"_s}, {}, {}, {},
         u"Building finished: 7 of 8 sources were built.\nKept: \"all.pdf\"."_s, {},
         tamvero::platform::MB_ICONWARNING},
        {"nothing built", 1, 0, false, {}, {u"p"_s}, {}, {},
         u"No files has been converted to PDF document.\n0 of 1 sources were built.\n"
         u"Nothing was kept: no PDF file was written.\n\np"_s,
         u"p"_s, tamvero::platform::MB_ICONWARNING},
        {"cancelled after five files", 9, 5, true, five, {u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s, u"c5"_s}, {}, {},
         u"Building process has been canceled.\n5 of 9 sources were built.\n"
         u"Kept: \"a.pdf\", \"b.pdf\", \"c.pdf\" and 2 more PDF files.\n\nc1\nc2\nc3\n2 more: see the details."_s,
         u"c1\nc2\nc3\nc4\nc5"_s, tamvero::platform::MB_ICONWARNING},
        {"cancelled before anything", 3, 0, true, {}, {u"c"_s}, {}, {},
         u"Building process has been canceled.\n0 of 3 sources were built.\n"
         u"Nothing was kept: no PDF file was written.\n\nc"_s,
         u"c"_s, tamvero::platform::MB_ICONWARNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobOutcome o = buildOutcome();
        o.sources = c.sources;
        o.sourcesDone = c.done;
        o.cancelled = c.cancelled;
        o.written = c.written;
        o.problems = c.problems;
        o.warnings = c.warnings;
        o.notes = c.notes;
        const JobEndBox box = JobEndReport::compose(o);
        EXPECT_EQ(box.text.toStdString(), c.text.toStdString());
        EXPECT_EQ(box.details.toStdString(), c.details.toStdString());
        EXPECT_EQ(box.caption, u"Building..."_s);
        EXPECT_EQ(box.type, tamvero::platform::MB_OK | c.icon);
    }
}

}  // namespace
