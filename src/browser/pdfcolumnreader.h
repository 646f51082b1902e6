#pragma once
// Reads the PDF columns of a listing off the GUI thread.
//
// A listing shows its rows at once; the document information of its ".pdf"
// files is read on a pool of threads and delivered back to the owner's
// thread, one result at a time, as it arrives. Each start() opens a new
// generation and cancels the one before: reads of an older generation that
// have not begun are skipped, and results of an older generation are never
// delivered. So moving to another folder costs at most the reads already
// running. Jobs wait in one queue that a few pool tasks drain: handing over
// thousands of files costs the owner's thread one queue append, not a pool
// task (and a turn at the pool's lock) per file.
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "filelists/filebatchloader.h"

namespace tamvero::browser {

class PdfColumnReader : public QObject {
    Q_OBJECT
public:
    // threads 0: one per processor, at most 4 (the disk is the limit).
    explicit PdfColumnReader(filelists::PdfInfoReader reader, unsigned threads = 0,
                             QObject* parent = nullptr);
    ~PdfColumnReader() override;  // cancels and waits for running reads

    // One job: a caller's key (such as a record number) and the file's path.
    using Job = std::pair<int, QString>;

    // Cancels the current generation and starts reading these files;
    // answers the new generation.
    quint64 start(std::vector<Job> jobs);
    // Reads these files too, in the current generation (rows that joined
    // the listing after it started).
    void add(std::vector<Job> jobs);
    // Cancels the current generation (nothing more is delivered).
    void cancel();
    quint64 generation() const { return m_generation.load(); }
    // Reads of the current generation not delivered yet.
    int pending() const { return m_pending; }
    // Waits until every read of the pool has ended (tests, shutdown);
    // results still arrive through the event loop.
    void waitForReads();

Q_SIGNALS:
    // A read of the current generation finished.
    void infoReady(quint64 generation, int key, const tamvero::filelists::PdfInfoTexts& texts);
    // Every read of the current generation has been delivered.
    void finished(quint64 generation);

private:
    void deliver(quint64 generation, int key, const filelists::PdfInfoTexts& texts);
    // Pool task: reads queued jobs until the queue is empty.
    void drainQueue();
    void clearQueue();

    filelists::PdfInfoReader m_reader;
    QThreadPool m_pool;
    std::mutex m_queueMutex;
    std::deque<std::pair<quint64, Job>> m_queue;  // guarded by m_queueMutex
    int m_drainers = 0;                           // guarded by m_queueMutex
    std::atomic<quint64> m_generation{0};
    int m_pending = 0;
};

}  // namespace tamvero::browser
