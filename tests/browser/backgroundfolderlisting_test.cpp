/*
 * Tests BackgroundFolderListing, which lists a folder on a worker and reports through signals:
 * rowsArrived for each streamed batch, then finished with the listing's generation and whether the
 * folder was readable. ListingCollector drains takeRows on every signal, and on finished it
 * applies takeOrder to rebuild the order the list would show. The tests compare that result with
 * the synchronous listFolder, and check that a newer start, a cancel or a destruction drops the
 * older output. They also check that unreadable paths finish empty. The collector spins the Qt
 * event loop itself to receive the signals.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "browser/backgroundfolderlisting.h"
#include "browser/folderlisting.h"
#include "filelists/sortkeys.h"
#include "support/isolatedxdg.h"

namespace tamvero::browser {
namespace {

using filelists::FileListItem;
using filelists::FileListItems;

// What one listing delivered, with streamed rows put into their final order.
struct Delivery {
    QStringList names;
    QStringList fullPaths;
    // finishedCount counts finished signals, and each test expects it to be 0 or 1.
    // batchesBeforeFinished counts only rowsArrived signals, and generation keeps the last one
    // seen.
    int finishedCount = 0;
    int batchesBeforeFinished = 0;
    bool readable = true;
    quint64 generation = 0;
};

// Collects one lister's output. It keeps the rows in arrival order in m_rows and fills the
// Delivery when finished arrives.
class ListingCollector {
public:
    explicit ListingCollector(BackgroundFolderListing& lister) : m_lister(lister)
    {
        // Each streamed batch counts as a batch before the end and pulls the rows waiting at that
        // moment.
        QObject::connect(&lister, &BackgroundFolderListing::rowsArrived, [this](quint64 generation) {
            ++m_delivery.batchesBeforeFinished;
            take(generation);
        });
        QObject::connect(&lister, &BackgroundFolderListing::finished, [this](quint64 generation, bool readable) {
            // Rows still queued are taken before the order is applied, so the order covers every
            // row.
            take(generation);
            ++m_delivery.finishedCount;
            m_delivery.readable = readable;
            // An empty order means the rows already arrived in their final order. Otherwise
            // order[i] is the arrival index of the row shown at position i, so an order of {2, 0,
            // 1} shows the third arrived row first.
            const std::vector<int> order = m_lister.takeOrder();
            std::vector<const FileListItem*> rows;
            for (const auto& row : m_rows)
                rows.push_back(row.get());
            if (!order.empty()) {
                // The sizes must match before indexing. The ASSERT only returns from this lambda,
                // leaving the delivery unfilled.
                ASSERT_EQ(order.size(), m_rows.size());
                for (std::size_t i = 0; i < order.size(); ++i)
                    rows[i] = m_rows[std::size_t(order[i])].get();
            }
            for (const FileListItem* row : rows) {
                m_delivery.names << row->szFileName;
                m_delivery.fullPaths << row->pszFullPath;
            }
        });
    }
    // Runs the event loop until a listing has finished (or `ms` passed).
    const Delivery& wait(int ms = 10000)
    {
        // Pumps events for up to 10 ms per round until finished has arrived or the limit passes.
        // It returns a reference to the same Delivery, so a later call sees the same object and
        // returns at once once something has finished.
        QElapsedTimer timer;
        timer.start();
        while (m_delivery.finishedCount == 0 && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return m_delivery;
    }

private:
    // Records the generation and takes ownership of the rows, appending them in arrival order.
    void take(quint64 generation)
    {
        m_delivery.generation = generation;
        for (auto& row : m_lister.takeRows())
            m_rows.push_back(std::move(row));
    }
    BackgroundFolderListing& m_lister;
    FileListItems m_rows;
    Delivery m_delivery;
};

// Names of the real entries only, skipping the parent row, as the expected side of the comparisons
// with the background delivery.
QStringList entryNames(const FileListItems& rows)
{
    QStringList out;
    for (const auto& row : rows) {
        if (!row->isParentRow())
            out << row->szFileName;
    }
    return out;
}

class BackgroundFolderListingTest : public test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        base = root() + QStringLiteral("/work");
        // Written out of name order, mixed case, sizes that differ from the
        // name order, hidden names and subfolders.
        const char* const files[] = {"m.pdf", "B.jpg", "a.txt", "zz.png", "Ärger.tif", "c10.pdf", "c9.pdf",
                                     ".hidden.pdf", "y/inside.jpg", "Alpha/inside.png", ".git/config", "b"};
        // Each size is derived from the one before. 40 gives (40 * 7) % 53 + 1 = 16, and 16 gives
        // 112 % 53 + 1 = 7, so size order and name order differ.
        int size = 40;
        for (const char* file : files) {
            test::writeFile(base + u'/' + QString::fromUtf8(file), QByteArray(size, 'x'));
            size = (size * 7) % 53 + 1;
        }
    }
    QString base;
};

TEST_F(BackgroundFolderListingTest, RowsComeInTheOrderOfASynchronousListingStreamedOrNot)
{
    // The listing order, then each sort column the worker may apply.
    struct Case {
        const char* name;
        int streamAfterMs;
        std::optional<BackgroundFolderListing::Sort> sort;
    };
    using filelists::ColumnContent;
    // With 60000 ms nothing is streamed and all rows come with finished. With 0 the batches start
    // at once.
    const Case cases[] = {
        {"listing order, delivered sorted", 60000, std::nullopt},
        {"listing order, streamed", 0, std::nullopt},
        {"size descending, delivered sorted", 60000, BackgroundFolderListing::Sort{ColumnContent::Size, false}},
        {"size descending, streamed", 0, BackgroundFolderListing::Sort{ColumnContent::Size, false}},
        {"type ascending, streamed", 0, BackgroundFolderListing::Sort{ColumnContent::Type, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the list shows after a synchronous listing and its resort.
        FolderListingResult expected = listFolder(base);
        // The expected order sorts the synchronous rows the way the worker is asked to and writes
        // that order back into expected.rows.
        if (c.sort) {
            std::vector<FileListItem*> rows;
            for (const auto& row : expected.rows)
                rows.push_back(row.get());
            filelists::sortRows(rows, 1, c.sort->content, c.sort->ascending);
            applyOrder(expected.rows, 0, rows);
        }
        BackgroundFolderListing lister;
        lister.setStreamAfterMs(c.streamAfterMs);
        ListingCollector collector(lister);
        // The trailing slash on the path must not show up doubled in the full paths checked below.
        const quint64 generation = lister.start(base + u'/', {}, c.sort);
        EXPECT_TRUE(lister.isRunning());
        const Delivery& delivery = collector.wait();
        ASSERT_EQ(delivery.finishedCount, 1);
        EXPECT_EQ(delivery.generation, generation);
        EXPECT_TRUE(delivery.readable);
        EXPECT_FALSE(lister.isRunning());
        EXPECT_EQ(delivery.names, entryNames(expected.rows));
        // In every case the first delivered row is the Alpha subfolder, with its path joined by
        // one slash.
        EXPECT_EQ(delivery.fullPaths.value(0), base + QStringLiteral("/Alpha"));
        // Streaming must deliver at least one batch before finished, and a non-streamed listing
        // none.
        if (c.streamAfterMs == 0)
            EXPECT_GE(delivery.batchesBeforeFinished, 1);  // the first rows came before the end
        else
            EXPECT_EQ(delivery.batchesBeforeFinished, 0);
    }
}

TEST_F(BackgroundFolderListingTest, HiddenEntriesOnlyWhenAskedFor)
{
    BackgroundFolderListing lister;
    ListingCollector collector(lister);
    ListingOptions options;
    options.showHidden = true;
    lister.start(base, options);
    // With showHidden the background result matches the synchronous one under the same options.
    EXPECT_EQ(collector.wait().names, entryNames(listFolder(base, options).rows));
    // The second wait returns the finished delivery at once.
    EXPECT_TRUE(collector.wait().names.contains(QStringLiteral(".hidden.pdf")));
}

TEST_F(BackgroundFolderListingTest, ANewListingDropsEverythingOfTheOneBefore)
{
    // 2000 files keep the first listing busy long enough for the second start to overtake it.
    for (int i = 0; i < 2000; ++i)
        test::writeFile(base + QStringLiteral("/many/%1.pdf").arg(i), "x");
    for (int streamAfterMs : {0, 60000}) {
        SCOPED_TRACE(testing::Message() << "stream after " << streamAfterMs << " ms");
        BackgroundFolderListing lister;
        lister.setStreamAfterMs(streamAfterMs);
        ListingCollector collector(lister);
        lister.start(base + QStringLiteral("/many"));
        lister.waitForWorkers();  // its rows are posted, not yet delivered
        // Starting again must discard everything the first listing produced, even rows already
        // posted.
        const quint64 second = lister.start(base + QStringLiteral("/y"));
        const Delivery& delivery = collector.wait();
        // After the workers end, one more round of events would deliver anything left over. Still
        // exactly one finished, for the second generation, with only y's one entry.
        lister.waitForWorkers();
        QCoreApplication::processEvents();
        EXPECT_EQ(delivery.finishedCount, 1);
        EXPECT_EQ(delivery.generation, second);
        EXPECT_EQ(delivery.names, QStringList{QStringLiteral("inside.jpg")});
    }
}

TEST_F(BackgroundFolderListingTest, AFolderThatCannotBeListedFinishesUnreadableAndEmpty)
{
    // A path that does not exist and a path to a regular file must both finish as unreadable with
    // no rows.
    const struct {
        const char* name;
        QString path;
    } cases[] = {{"missing", base + QStringLiteral("/nothing")}, {"a file", base + QStringLiteral("/a.txt")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundFolderListing lister;
        ListingCollector collector(lister);
        lister.start(c.path);
        const Delivery& delivery = collector.wait();
        EXPECT_EQ(delivery.finishedCount, 1);
        EXPECT_FALSE(delivery.readable);
        EXPECT_TRUE(delivery.names.isEmpty());
    }
}

TEST_F(BackgroundFolderListingTest, CancelAndDestructionMidListingDeliverNothingAndLeakNothing)
{
    for (int i = 0; i < 3000; ++i)
        test::writeFile(base + QStringLiteral("/many/%1.jpg").arg(i), "x");
    {
        BackgroundFolderListing lister;
        lister.setStreamAfterMs(0);
        ListingCollector collector(lister);
        lister.start(base + QStringLiteral("/many"));
        // Cancelling ends the run at once. The two event rounds give any posted rows or finished
        // signal a chance to arrive, and none may.
        lister.cancel();
        EXPECT_FALSE(lister.isRunning());
        lister.waitForWorkers();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(lister.takeRows().empty());
        // A short wait is enough here, since success means nothing arrives.
        EXPECT_EQ(collector.wait(300).finishedCount, 0);
    }
    // For both delivery modes, the lister is destroyed first while the worker runs and then after
    // the worker has posted its rows. The processEvents afterwards runs whatever was still queued,
    // which must not reach the destroyed lister.
    for (int streamAfterMs : {0, 60000}) {
        // Destroyed while the worker runs, and after it has posted its rows.
        auto lister = std::make_unique<BackgroundFolderListing>();
        lister->setStreamAfterMs(streamAfterMs);
        lister->start(base + QStringLiteral("/many"));
        lister.reset();
        lister = std::make_unique<BackgroundFolderListing>();
        lister->setStreamAfterMs(streamAfterMs);
        lister->start(base + QStringLiteral("/many"));
        lister->waitForWorkers();
        lister.reset();
        QCoreApplication::processEvents();
    }
}

}  // namespace
}  // namespace tamvero::browser
