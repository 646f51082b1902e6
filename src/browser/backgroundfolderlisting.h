#pragma once
// Lists folders on a worker thread, so that the GUI thread never waits for
// the disk or for sorting many thousand names.
//
// Each start() opens a new generation and cancels the one before: the older
// worker stops at its next entry and nothing more of it is delivered. The
// entries (no ".." row) are sorted on the worker exactly as the list would
// sort them: listing order (see sortListingOrder), then by a sort column
// when one is given.
//
// A listing that ends within streamAfterMs (a second) delivers its rows
// once, in their final order, with `finished`: a warm folder of 100 000
// files shows sorted without a visible reordering, and the PDF reads that
// start on the rows do not compete with the listing. One that takes longer
// (a cold disk, a huge folder) starts streaming: the rows found so far,
// then every few tenths of a second the next ones, arrive in the order
// found (`rowsArrived`), so that the user sees the folder fill; `finished`
// then brings the last rows and the final order as positions in arrival
// order (takeOrder()).
//
// While a listing runs, found() counts its entries. Records nobody wants
// any more are freed off the GUI thread too (filelists::freeRecordsLater):
// freeing a hundred thousand records is itself a stall.
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "browser/folderlisting.h"
#include "filelists/sortkeys.h"

namespace tamvero::browser {

class BackgroundFolderListing : public QObject {
    Q_OBJECT
public:
    struct Sort {
        filelists::ColumnContent content = filelists::ColumnContent::Name;
        bool ascending = true;
    };

    explicit BackgroundFolderListing(QObject* parent = nullptr);
    ~BackgroundFolderListing() override;  // cancels and waits for the workers

    // How long a listing may run before its rows stream (0: at once).
    void setStreamAfterMs(int ms) { m_streamAfterMs = ms; }

    // Cancels the running listing and lists `folder`; answers the new
    // generation.
    quint64 start(const QString& folder, const ListingOptions& options = {}, std::optional<Sort> sort = {});
    // Cancels the running listing (nothing more is delivered).
    void cancel();
    quint64 generation() const { return m_generation; }
    // A listing was started and has neither finished nor been cancelled.
    bool isRunning() const { return m_running; }
    // Entries the running listing has found so far.
    int found() const;
    // The rows delivered so far and not taken yet, in delivery order.
    filelists::FileListItems takeRows() { return std::move(m_rows); }
    // After `finished` of a listing whose rows streamed: position i of the
    // final order holds the arrival position of its row. Empty when the
    // rows arrived in their final order.
    std::vector<int> takeOrder() { return std::move(m_order); }
    // Waits until every worker has ended (tests, shutdown); results still
    // arrive through the event loop.
    void waitForWorkers();

Q_SIGNALS:
    // More rows of a streaming listing wait in takeRows().
    void rowsArrived(quint64 generation);
    // The listing is complete: its (last) rows wait in takeRows(), its
    // order in takeOrder(). `readable` false: the folder could not be
    // enumerated.
    void finished(quint64 generation, bool readable);

private:
    struct Job {
        std::atomic<bool> cancel{false};
        std::atomic<int> found{0};
    };
    void run(const std::shared_ptr<Job>& job, quint64 generation, const QString& folder,
             const ListingOptions& options, const std::optional<Sort>& sort, int streamAfterMs);
    void post(quint64 generation, filelists::FileListItems rows);
    void arrive(quint64 generation, filelists::FileListItems rows);
    void complete(quint64 generation, filelists::FileListItems rows, std::vector<int> order, bool readable);

    QThreadPool m_pool;
    int m_streamAfterMs = 1000;
    quint64 m_generation = 0;
    bool m_running = false;
    std::shared_ptr<Job> m_job;
    filelists::FileListItems m_rows;
    std::vector<int> m_order;
};

}  // namespace tamvero::browser
