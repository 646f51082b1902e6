// The document-information probe: page counts, protection and texts.
#include "filelists/pdfdocinfo.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "support/corpus.h"
#include "support/isolatedxdg.h"

namespace tamvero::filelists {
namespace {

// A small PDF written as text; qpdf rebuilds the missing cross-reference
// table, which the probe must accept like any repairable file.
QByteArray pdfWithInfo(int pages, const QByteArray& infoEntries)
{
    // Objects 1, 2 and 3 hold the catalog, the page tree and the information dictionary, so page
    // objects are numbered from 4. For pages = 2, kids reads "4 0 R 5 0 R " and objects holds
    // objects 4 and 5.
    QByteArray kids;
    QByteArray objects;
    for (int i = 0; i < pages; ++i) {
        kids += QByteArray::number(4 + i) + " 0 R ";
        objects += QByteArray::number(4 + i) +
                   " 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n";
    }
    // The trailer points /Info at object 3, which holds infoEntries exactly as given. /Count
    // states the page count the tree announces.
    return "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
           "2 0 obj << /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) +
           " >> endobj\n3 0 obj << " + infoEntries + " >> endobj\n" + objects +
           "trailer << /Root 1 0 R /Info 3 0 R >>\n%%EOF\n";
}

// Each test gets a fresh temporary directory. write stores the bytes under a name there and
// returns the full path that ReadPDFFileInfo takes.
class PdfDocInfoTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        tamvero::test::writeFile(path, bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(PdfDocInfoTest, PlainPdfGivesCountAndTexts)
{
    const QString path = write(QStringLiteral("a.pdf"),
                               pdfWithInfo(3, "/Title (Report) /Author (Ann) /Subject (Q3) /Keywords (x y)"));
    PDFDocInfoRecord record;
    // A readable file returns 1 and fills both the numeric fields and the display texts, with
    // szPages holding the count as text.
    EXPECT_EQ(ReadPDFFileInfo(path, record), 1);
    EXPECT_EQ(record.nPageCount, 3);
    EXPECT_EQ(record.bProtected, 0);
    EXPECT_EQ(record.szPages, u"3");
    EXPECT_EQ(record.szSecurity, u"Unprotected");
    EXPECT_EQ(record.szTitle, u"Report");
    EXPECT_EQ(record.szAuthor, u"Ann");
    EXPECT_EQ(record.szSubject, u"Q3");
    EXPECT_EQ(record.szKeywords, u"x y");
}

TEST_F(PdfDocInfoTest, TextsAreCutToTheirFields)
{
    // The inputs are longer than the fields on purpose: the title keeps its first 255 characters
    // and the keywords keep 511.
    const QByteArray title(300, 'T');
    const QByteArray keywords(600, 'K');
    const QString path =
        write(QStringLiteral("long.pdf"), pdfWithInfo(1, "/Title (" + title + ") /Keywords (" + keywords + ")"));
    PDFDocInfoRecord record;
    ASSERT_EQ(ReadPDFFileInfo(path, record), 1);
    EXPECT_EQ(record.szTitle, QString(255, u'T'));
    EXPECT_EQ(record.szKeywords, QString(511, u'K'));
}

TEST_F(PdfDocInfoTest, NonPdfAndMissingFilesAreUnreadable)
{
    const QString notPdf = write(QStringLiteral("notes.pdf"), "just some text, not a PDF\n");
    const QString empty = write(QStringLiteral("empty.pdf"), QByteArray());
    // Plain text, an empty file, a path that does not exist and the directory itself all end the
    // same way: result 0, page count -1, "Can't Access PDF" and "-" in the other text columns.
    for (const QString& path : {notPdf, empty, m_dir.filePath(QStringLiteral("missing.pdf")), m_dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        PDFDocInfoRecord record;
        EXPECT_EQ(ReadPDFFileInfo(path, record), 0);
        EXPECT_EQ(record.nPageCount, -1);
        EXPECT_EQ(record.szPages, u"-");
        EXPECT_EQ(record.szSecurity, u"Can't Access PDF");
        EXPECT_EQ(record.szTitle, u"-");
        EXPECT_EQ(record.szKeywords, u"-");
    }
}

TEST_F(PdfDocInfoTest, PasswordProtectedFilesAreMarked)
{
    const QString corpus = tamvero::test::corpusDir();
    ASSERT_FALSE(corpus.isEmpty());
    // Both encrypted corpus files must return 0 with page count -2 and "*" in the texts. This
    // keeps protected files apart from the -1 and "-" of unreadable ones.
    for (const char* name : {"pdf/enc-R2,V1,U=view,O=master.pdf", "pdf/enc-R3,V2,U=view,O=master.pdf"}) {
        SCOPED_TRACE(name);
        PDFDocInfoRecord record;
        EXPECT_EQ(ReadPDFFileInfo(QDir(corpus).filePath(QString::fromLatin1(name)), record), 0);
        EXPECT_EQ(record.nPageCount, -2);
        EXPECT_EQ(record.bProtected, 1);
        EXPECT_EQ(record.szPages, u"*");
        EXPECT_EQ(record.szSecurity, u"Password protected");
        EXPECT_EQ(record.szTitle, u"*");
    }
}

TEST_F(PdfDocInfoTest, PdfWithoutPagesIsReadInInformationMode)
{
    // A tree with no pages still counts as readable: result 1 and count 0, not the -1 of a failed
    // read.
    const QString path = write(QStringLiteral("nopages.pdf"), pdfWithInfo(0, "/Title (Empty)"));
    PDFDocInfoRecord record;
    EXPECT_EQ(ReadPDFFileInfo(path, record), 1);
    EXPECT_EQ(record.nPageCount, 0);
    EXPECT_EQ(record.szPages, u"0");
    EXPECT_EQ(record.szSecurity, u"Unprotected");
    EXPECT_EQ(record.szTitle, u"Empty");
}

// The pages column counts as readers and the jobs do: an entry of the page
// tree that is no page (a missing object, a null) is a blank page where
// readers show pages, and so is each page a tree announces and lacks; a
// tree of such entries alone that announces no page holds none, as no job
// builds one from it.
TEST_F(PdfDocInfoTest, PageCountTakesEntriesThatAreNoPageAsBlankPages)
{
    const QByteArray head = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
    const QByteArray page = "4 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n";
    const QByteArray tail = "trailer << /Root 1 0 R >>\n%%EOF\n";
    // Each case holds a trace name, the file bytes and the expected count. In the first two cases,
    // page object 4 is listed twice around a missing object or a null, so three kids give 3. A
    // bare /Count 1 gives 1. Two missing kids with no /Count give 0.
    struct Case {
        const char* name;
        QByteArray bytes;
        int pages;
    } cases[] = {
        {"a missing object between pages",
         head + "2 0 obj << /Type /Pages /Kids [4 0 R 98 0 R 4 0 R] /Count 3 >> endobj\n" + page + tail, 3},
        {"a null between pages",
         head + "2 0 obj << /Type /Pages /Kids [4 0 R null 4 0 R] /Count 3 >> endobj\n" + page + tail, 3},
        {"missing objects alone, announced",
         head + "2 0 obj << /Type /Pages /Kids [98 0 R 99 0 R] /Count 2 >> endobj\n" + tail, 2},
        {"a count without kids", head + "2 0 obj << /Type /Pages /Count 1 >> endobj\n" + tail, 1},
        {"missing objects alone, announcing none",
         head + "2 0 obj << /Type /Pages /Kids [98 0 R 99 0 R] >> endobj\n" + tail, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFDocInfoRecord record;
        // Every case overwrites the same tree.pdf, but each file is read before the next write, so
        // each read sees only its own case.
        EXPECT_EQ(ReadPDFFileInfo(write(QStringLiteral("tree.pdf"), c.bytes), record), 1);
        EXPECT_EQ(record.nPageCount, c.pages);
        EXPECT_EQ(record.szPages, QString::number(c.pages));
    }
}

// The columns of each corpus file follow from its recorded outcome; several
// threads read at once, as the file lists do.
TEST_F(PdfDocInfoTest, CorpusFilesShowTheirRecordedColumns)
{
    const QString corpus = tamvero::test::corpusDir();
    ASSERT_FALSE(corpus.isEmpty());
    // The size check keeps an empty or missing corpus listing from passing with no files checked.
    const std::map<QString, tamvero::test::CorpusOutcome> expected = tamvero::test::expectedCorpusOutcomes();
    ASSERT_GT(expected.size(), 100u);
    const std::vector<std::pair<QString, tamvero::test::CorpusOutcome>> files(expected.begin(), expected.end());
    std::vector<PDFDocInfoRecord> records(files.size());
    std::vector<int> results(files.size());
    std::vector<std::thread> threads;
    // Four threads split the files by stride: thread t takes indexes t, t+4, t+8 and so on. Each
    // slot of records and results is therefore written by exactly one thread, with no lock.
    for (std::size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = t; i < files.size(); i += 4)
                results[i] = ReadPDFFileInfo(corpus + QStringLiteral("/pdf/") + files[i].first, records[i]);
        });
    }
    // All threads are joined before any check reads records or results.
    for (std::thread& t : threads)
        t.join();

    using Kind = tamvero::test::CorpusOutcome::Kind;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [name, outcome] = files[i];
        SCOPED_TRACE(name.toStdString() + ": " + tamvero::test::outcomeText(outcome).toStdString());
        const PDFDocInfoRecord& record = records[i];
        switch (outcome.kind) {
        case Kind::Pages:
        case Kind::InfoOnly:
            EXPECT_EQ(results[i], 1);
            EXPECT_EQ(record.nPageCount, outcome.pages);
            // A negative recorded count must show as "-", while the result stays 1 and the
            // security text stays Unprotected.
            EXPECT_EQ(record.szPages.toStdString(), outcome.pages >= 0 ? std::to_string(outcome.pages) : "-");
            EXPECT_EQ(record.szSecurity, u"Unprotected");
            break;
        case Kind::Password:
            // Password and unreadable outcomes check only the result and the two texts, not the
            // page count.
            EXPECT_EQ(results[i], 0);
            EXPECT_EQ(record.szPages, u"*");
            EXPECT_EQ(record.szSecurity, u"Password protected");
            break;
        case Kind::Unreadable:
            EXPECT_EQ(results[i], 0);
            EXPECT_EQ(record.szPages, u"-");
            EXPECT_EQ(record.szSecurity, u"Can't Access PDF");
            break;
        }
    }
}

}  // namespace
}  // namespace tamvero::filelists
