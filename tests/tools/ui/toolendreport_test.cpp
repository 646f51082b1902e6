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

#include <QDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using tamvero::engine::JobEndReport;
using tamvero::engine::ToolKind;
using tamvero::tools::ui::ToolProgressDialog;

class NoQuestions : public tamvero::engine::ToolJobUi {
public:
    QObject* messageOwner() const override { return nullptr; }
    tamvero::engine::NewFileNameAnswer askNewFileName(const QString&) override { return {}; }
    tamvero::engine::OwnerPasswordAnswer askOwnerPassword(const QString&) override { return {}; }
};

class ToolEndReportTest : public tamvero::test::IsolatedXdgTest {};

TEST_F(ToolEndReportTest, TheEndBoxCarriesEveryLineOfTheJobsResult)
{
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
    const QString in = root() + u"/in"_s;
    ASSERT_TRUE(QDir().mkpath(in));
    tamvero::test::writeMarkedPdf(in + u"/good.pdf"_s, "g", 3);
    tamvero::test::writeFile(in + u"/bad.pdf"_s, QByteArray(300, 'x'));
    int run = 0;
    for (const auto& tool : tools) {
        for (const bool withBad : {false, true}) {
            SCOPED_TRACE(tamvero::engine::toolCaption(tool.kind).toStdString() + (withBad ? ", a bad source" : ""));
            tamvero::test::ScriptedMessageBoxes boxes;
            tamvero::engine::ToolJobInput input;
            input.kind = tool.kind;
            input.sources = {{in + u"/good.pdf"_s, u"good.pdf"_s}};
            if (withBad)
                input.sources.push_back({in + u"/bad.pdf"_s, u"bad.pdf"_s});
            input.folder = root() + u"/out%1"_s.arg(++run);
            ASSERT_TRUE(QDir().mkpath(input.folder));
            input.destinationPath = input.folder + u"/merged.pdf"_s;
            input.split = {1, 1, 1, 0, 1, 1};  // a part of each page
            if (*tool.pages) {
                input.pages.rangeMode = 2;
                input.pages.pageRanges = tamvero::settings::parsePageNumberText(QString::fromUtf8(tool.pages));
            }
            input.skipUnsupportedFile = 1;  // no question: the report still names the source
            NoQuestions ui;
            ToolProgressDialog dialog(tool.kind);
            ASSERT_TRUE(dialog.runJob(input, ui));
            const tamvero::engine::ToolJobResult result = dialog.lastResult();
            ASSERT_TRUE(result.created.contains(input.folder + u'/' + tool.written))
                << result.created.join(u' ').toStdString();

            const tamvero::test::RecordedMessageBox end = boxes.last();
            EXPECT_EQ(end.caption, tamvero::engine::toolCaption(tool.kind));
            QStringList lines = result.skipped + result.notWritten;
            for (const QString& warning : result.warnings)
                lines.append(u"warning: "_s + warning);
            EXPECT_EQ(end.detailedText, lines.join(u'\n'));
            if (!withBad) {
                EXPECT_EQ(end.text, tamvero::engine::toolSuccessText(tool.kind));
                continue;
            }
            ASSERT_EQ(result.skipped.size(), 1);
            EXPECT_TRUE(result.skipped[0].startsWith(u"\""_s + in + u"/bad.pdf\""_s)) << result.skipped[0].toStdString();
            EXPECT_FALSE(end.text.contains(u"successful"_s)) << end.text.toStdString();
            const QString expected = tamvero::engine::toolFinishedPrefix(tool.kind) +
                                     u"1 of 2 source PDF files gave their pages.\n"_s +
                                     JobEndReport::keptText(result.created) + u"\n\n"_s + result.skipped[0];
            EXPECT_EQ(end.text.toStdString(), expected.toStdString());
        }
    }
}

}  // namespace
