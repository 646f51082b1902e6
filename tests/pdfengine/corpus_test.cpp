// Every file of the shared corpus goes through open, queries and import: no
// crash, no hang, at most one error per file.

#include <filesystem>

#include <gtest/gtest.h>

#include "pdfengine/context.h"

#include <qpdf/QPDF.hh>

using namespace pdfengine;

TEST(CorpusTest, EveryCorpusPdfOpensQueriesAndImportsOrFailsCleanly)
{
    std::filesystem::path folder = std::filesystem::path(TAMVERO_SOURCE_DIR) / ".." / "shared" / "corpus" / "pdf";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no corpus";
    int files = 0, opened = 0, imported = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string path = entry.path().string();
        SCOPED_TRACE(path);
        ++files;
        Context c;
        ASSERT_EQ(c.beginDocument("", ""), 1);
        int doc = -1;
        for (const char* password : {"", "user", "owner", "asdfqwer"}) {
            doc = c.openPdi(path, "", password);
            if (doc >= 0 || c.errnum() != errc::ProtectedSource)
                break;
        }
        if (doc < 0) {
            EXPECT_FALSE(c.errmsg().empty());
            doc = c.openPdi(path, "infomode");
            if (doc < 0)
                continue;
        }
        ++opened;
        try {
            double count = c.pdiValue("/Root/Pages/Count", doc, -1);
            EXPECT_GE(count, 0);
            for (const char* key : {"/Info/Title", "/Info/Author", "/Info/Subject", "/Info/Keywords"})
                c.pdiParameter(key, doc, -1);
            for (int n = 1; n <= std::min(count, 30.0); ++n) {
                int page = c.openPdiPage(doc, n, "");
                if (page < 0)
                    break;
                c.beginPage(595, 842);
                c.fitPdiPage(page, 0, 0, " adjustpage ");
                c.closePdiPage(page);
                c.endPage();
            }
            c.closePdi(doc);
            c.close();
            ++imported;
        } catch (const Error& e) {
            // One clear error for a file that is damaged beyond repair.
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_GT(opened, files / 2);
    EXPECT_GT(imported, files / 2);
}

// Every corpus file whose pages libqpdf enumerates (after its repairs) gives
// exactly those pages, no fewer; one it cannot enumerate does not open.
TEST(CorpusTest, PageCountsAreLibqpdfsOwnEnumeration)
{
    std::filesystem::path folder = std::filesystem::path(TAMVERO_SOURCE_DIR) / ".." / "shared" / "corpus" / "pdf";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no corpus";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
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
        EXPECT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), expected);
        ++compared;
    }
    EXPECT_GT(compared, 100);
}
