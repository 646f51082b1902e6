// Finished build documents made durable and named together: hidden until
// the batch commits, names reserved while they wait, nothing left behind.
#include "engine/destinationnaming.h"
#include "engine/finisheddocuments.h"
#include "engine/pdfjobsettings.h"

#include "support/isolatedxdg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamvero::engine;

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FinishedDocumentsTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
        input.currentFolder = folder;
        input.jobTypes = QStringLiteral(".bmp ");
        resolver = std::make_unique<DestinationResolver>(input, NewFileNameAsker{});
        job = newJobSettings(JobKind::Build);
    }

    // A one-page document for target (resolved like the build does),
    // handed to batch. Answers the name it got.
    QString addDocument(FinishedDocuments& batch, const QString& name)
    {
        DestinationDocument doc(*job, input.jobTypes);
        DocumentFailure failure;
        EXPECT_TRUE(doc.open(folder, &failure)) << failure.text.toStdString();
        doc.context().beginPage(200, 300);
        doc.context().endPage();
        doc.notePages();
        const QString target = resolver->resolve(folder + u'/' + name);
        doc.setTarget(target, DestinationResolver::exists(target));
        EXPECT_TRUE(batch.add(doc, 1, &failure)) << failure.text.toStdString();
        EXPECT_FALSE(doc.isOpen());
        return target;
    }

    QStringList entries() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
    QString folder;
    BuildJobInput input;
    std::unique_ptr<DestinationResolver> resolver;
    std::unique_ptr<PDFJobSettings> job;
};

}  // namespace

// Until the commit, the documents exist only as hidden temporary files (a
// crash there leaves no file under a final name); waiting names count as
// taken, so a colliding later document of the batch is numbered; after it,
// every document is complete under its name and counts as the job's own.
TEST_F(FinishedDocumentsTest, DocumentsAppearOnlyWhenTheBatchCommits)
{
    FinishedDocuments batch(*resolver, {100, std::chrono::hours(1)});
    EXPECT_EQ(addDocument(batch, QStringLiteral("a.pdf")), folder + u"/a.pdf");
    EXPECT_EQ(addDocument(batch, QStringLiteral("b.pdf")), folder + u"/b.pdf");
    EXPECT_EQ(addDocument(batch, QStringLiteral("a.pdf")), folder + u"/a (1).pdf");
    EXPECT_FALSE(batch.due());
    EXPECT_TRUE(resolver->isOwnFile(folder + u"/a.pdf"));
    const QStringList waiting = entries();
    ASSERT_EQ(waiting.size(), 3);
    for (const QString& name : waiting)
        EXPECT_TRUE(name.startsWith(u'.')) << name.toStdString();

    std::vector<FinishedDocuments::Written> written;
    DocumentFailure failure;
    ASSERT_TRUE(batch.commit(&written, &failure)) << failure.text.toStdString();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].target, folder + u"/a.pdf");
    EXPECT_EQ(written[1].target, folder + u"/b.pdf");
    EXPECT_EQ(written[2].target, folder + u"/a (1).pdf");
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("a (1).pdf"), QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
    for (const auto& w : written) {
        const QByteArray bytes = contentsOf(w.target);
        EXPECT_TRUE(bytes.startsWith("%PDF-")) << w.target.toStdString();
        EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF")) << w.target.toStdString();
        EXPECT_TRUE(resolver->isOwnFile(w.target));
    }
    EXPECT_TRUE(batch.empty());
}

// A file that takes a waiting document's name before the commit stays; the
// other documents are named and the failure is reported, naming the lost
// document.
TEST_F(FinishedDocumentsTest, ANameTakenMeanwhileKeepsTheOtherFile)
{
    FinishedDocuments batch(*resolver, {100, std::chrono::hours(1)});
    addDocument(batch, QStringLiteral("a.pdf"));
    addDocument(batch, QStringLiteral("b.pdf"));
    QFile other(folder + u"/a.pdf");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone else's");
    other.close();

    std::vector<FinishedDocuments::Written> written;
    DocumentFailure failure;
    QStringList notNamed;
    EXPECT_FALSE(batch.commit(&written, &failure, &notNamed));
    EXPECT_EQ(failure.text, createDestinationFailedText());
    // The lost document is named, and its line says why.
    EXPECT_EQ(notNamed, QStringList{folder + u"/a.pdf"});
    EXPECT_EQ(notNamedText(folder + u"/a.pdf"),
              u"\"" + folder + u"/a.pdf\" was not written: another file took its name meanwhile");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].target, folder + u"/b.pdf");
    EXPECT_EQ(contentsOf(folder + u"/a.pdf"), "someone else's");
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
    EXPECT_FALSE(resolver->isOwnFile(folder + u"/a.pdf"));
}

// The batch commits when it holds its limit of documents; a batch dropped
// without a commit leaves no file and frees the names it held.
TEST_F(FinishedDocumentsTest, DueAtItsLimitAndDroppedWithoutATrace)
{
    {
        FinishedDocuments batch(*resolver, {2, std::chrono::hours(1)});
        addDocument(batch, QStringLiteral("a.pdf"));
        EXPECT_FALSE(batch.due());
        addDocument(batch, QStringLiteral("b.pdf"));
        EXPECT_TRUE(batch.due());
    }
    EXPECT_TRUE(entries().isEmpty()) << entries().join(u' ').toStdString();
    EXPECT_FALSE(resolver->isOwnFile(folder + u"/a.pdf"));
    EXPECT_EQ(resolver->resolve(folder + u"/a.pdf"), folder + u"/a.pdf");
}
