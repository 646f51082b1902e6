// Every file of the shared corpus goes through open, queries and import: no
// crash, no hang, and each file opens (or fails) exactly as its line of the
// corpus outcomes file records.

#include <QDir>
#include <QFile>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "pdfengine/context.h"
#include "support/corpus.h"

#include <qpdf/QPDF.hh>

using namespace pdfengine;
using tamvero::test::CorpusOutcome;

namespace {

// The passwords of the corpus's protected files.
constexpr const char* kCorpusPasswords[] = {"user", "owner", "asdfqwer"};

int pageCount(Context& c, int doc)
{
    const double count = c.pdiValue("/Root/Pages/Count", doc, -1);
    return count >= 0 && count < 1e9 ? static_cast<int>(count) : -1;
}

// Opens the file as an import source, with the empty password first, then
// the corpus's passwords, then for its information only.
CorpusOutcome openOutcome(Context& c, const std::string& path, int& doc)
{
    CorpusOutcome outcome;
    doc = c.openPdi(path, "", "");
    if (doc >= 0) {
        outcome.kind = CorpusOutcome::Kind::Pages;
    } else if (c.errnum() == errc::ProtectedSource) {
        outcome.kind = CorpusOutcome::Kind::Password;
        for (const char* password : kCorpusPasswords) {
            doc = c.openPdi(path, "", password);
            if (doc >= 0 || c.errnum() != errc::ProtectedSource)
                break;
        }
    } else {
        EXPECT_FALSE(c.errmsg().empty());
        doc = c.openPdi(path, "infomode");
        outcome.kind = doc >= 0 ? CorpusOutcome::Kind::InfoOnly : CorpusOutcome::Kind::Unreadable;
    }
    if (doc >= 0)
        outcome.pages = pageCount(c, doc);
    return outcome;
}

// Queries the information and places up to 30 pages: every file that opens
// imports its pages.
void queryAndImport(Context& c, int doc, int pages)
{
    try {
        for (const char* key : {"/Info/Title", "/Info/Author", "/Info/Subject", "/Info/Keywords"})
            c.pdiParameter(key, doc, -1);
        for (int n = 1; n <= std::min(pages, 30); ++n) {
            int page = c.openPdiPage(doc, n, "");
            if (page < 0) {
                ADD_FAILURE() << "page " << n << " does not open: " << c.errmsg();
                break;
            }
            c.beginPage(595, 842);
            c.fitPdiPage(page, 0, 0, " adjustpage ");
            c.closePdiPage(page);
            c.endPage();
        }
        c.closePdi(doc);
        c.close();
    } catch (const Error& e) {
        ADD_FAILURE() << "the import failed: " << e.what();
    }
}

}  // namespace

TEST(CorpusTest, EveryCorpusPdfOpensAsRecordedAndImportsOrFailsCleanly)
{
    const QString corpus = tamvero::test::corpusDir();
    ASSERT_FALSE(corpus.isEmpty());
    const std::map<QString, CorpusOutcome> expected = tamvero::test::expectedCorpusOutcomes();
    ASSERT_GT(expected.size(), 100u);

    std::set<QString> seen;
    for (const QString& name : QDir(corpus + QStringLiteral("/pdf")).entryList(QDir::Files, QDir::Name)) {
        SCOPED_TRACE(name.toStdString());
        seen.insert(name);
        Context c;
        ASSERT_EQ(c.beginDocument("", ""), 1);
        int doc = -1;
        const CorpusOutcome observed =
            openOutcome(c, QFile::encodeName(corpus + QStringLiteral("/pdf/") + name).toStdString(), doc);
        const auto recorded = expected.find(name);
        if (recorded == expected.end())
            ADD_FAILURE() << "no recorded outcome; it gives \"" << outcomeText(observed).toStdString() << '"';
        else
            EXPECT_EQ(outcomeText(observed).toStdString(), outcomeText(recorded->second).toStdString());
        if (doc >= 0)
            queryAndImport(c, doc, observed.pages);
    }
    for (const auto& [name, outcome] : expected)
        EXPECT_TRUE(seen.count(name) == 1) << name.toStdString() << " is recorded but not in the corpus";
}

// Every corpus file whose pages libqpdf enumerates (after its repairs) gives
// exactly those pages, no fewer; one it cannot enumerate does not open, but
// for a page tree that loops back on itself, which opens with the loop left
// out and says so (the pages readers show: pagetree_test).
TEST(CorpusTest, PageCountsAreLibqpdfsOwnEnumeration)
{
    const QString corpus = tamvero::test::corpusDir();
    ASSERT_FALSE(corpus.isEmpty());
    int compared = 0;
    for (const QString& name : QDir(corpus + QStringLiteral("/pdf")).entryList(QDir::Files, QDir::Name)) {
        const std::string path = QFile::encodeName(corpus + QStringLiteral("/pdf/") + name).toStdString();
        SCOPED_TRACE(path);
        int expected = -1;  // libqpdf cannot read the file or its page tree
        try {
            QPDF oracle;
            oracle.setSuppressWarnings(true);
            oracle.setAttemptRecovery(true);
            oracle.processFile(path.c_str());
            if (oracle.isEncrypted() && !oracle.ownerPasswordMatched())
                continue;  // import needs the owner password
            expected = 0;
            for (QPDFObjectHandle page : oracle.getAllPages())
                expected += page.isDictionary() ? 1 : 0;
        } catch (const std::exception&) {
            expected = -1;
        }
        Context c;
        const int doc = c.openPdi(path, "");
        if (doc < 0) {
            // Only a file libqpdf cannot read either, or one whose pages it
            // cannot enumerate or that has none, fails to open.
            EXPECT_LE(expected, 0) << c.errmsg();
            continue;
        }
        if (expected < 0) {
            EXPECT_NE(c.pdiSourceWarning(doc).find("its page tree loops back on itself"), std::string::npos);
            continue;
        }
        EXPECT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), expected);
        ++compared;
    }
    EXPECT_GT(compared, 100);
}
