#pragma once
// Finding PDF files by their document information: the matching rules, and
// the search object of the document-info finder with its two workers.
//
// The search walks listed folders on a read worker that gathers file records
// in batches of at most kFinderBatchSize, and matches each batch on a find
// worker that turns matches into result records. The two take turns: at most
// one of them works at any time, and the owner's one-second timer (tick())
// passes the turn. The batch moves from one worker to the other by value, so
// it never has two users.
//
// Halting is cooperative: a worker halts only at its own checkpoints, by
// waiting on its gate (a flag under the search's mutex and a condition
// variable), so a release can never be lost and no thread is ever stopped
// from outside. The workers never wait for the thread that owns the search:
// they report through DocInfoFinderListener (which must not block) and a
// progress snapshot the owner copies out.
//
// Widget-free (QtCore); pause, resume, cancel and tick come from one owner
// thread, normally the GUI thread.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "filelists/filebatchloader.h"
#include "filelists/filelistitem.h"

namespace tamvero::tools {

// ---- Matching ------------------------------------------------------------------

// The searchable fields, by the index of the field choices.
enum DocInfoField { kFieldAuthor = 0, kFieldTitle = 1, kFieldSubject = 2, kFieldKeywords = 3 };

// The choices' texts in index order.
QStringList docInfoFieldChoices();

// The text of the chosen field (any other index means keywords). A record
// whose information could not be read (pages "-" or "*": unreadable or
// protected) has no searchable text, so the placeholders those reads leave
// in the fields never match.
QStringView docInfoFieldText(const filelists::FileListItem& item, int field);

// The find words of a find text: white space trimmed at both ends; nothing
// left gives no words. With wholeTextIsOneWord the trimmed text, inner
// blanks included, is the one word; otherwise every run of characters other
// than U+0020 is a word, in order (tabs belong to words). Words have no
// length limit.
QStringList BuildFindWords(const QString& findText, bool wholeTextIsOneWord);

// Whether the chosen field contains any of the words as a substring (with or
// without regard to case). An empty field or no words never match.
bool MatchDocInfo(const filelists::FileListItem& item, int field, const QStringList& words,
                  bool matchCase);

// ---- The search -----------------------------------------------------------------

namespace finderstate {
inline constexpr int kReadCancelled = 1570;
inline constexpr int kReadRunning = 1572;
inline constexpr int kReadWaiting = 1574;
inline constexpr int kFindEnded = 1564;
inline constexpr int kFindRunning = 1566;
inline constexpr int kFindWaiting = 1568;
}  // namespace finderstate

inline constexpr std::size_t kFinderBatchSize = 10000;

struct DocInfoFinderQuery {
    QStringList folders;  // walked in this order
    bool subfolders = false;
    int field = kFieldAuthor;
    bool matchCase = false;
    QStringList words;  // see BuildFindWords
};

// What the progress dialog shows; the owner copies it out on a timer.
struct DocInfoFinderProgress {
    QString folderText;  // folder being walked
    QString fileText;    // name of the file just gathered
    qint64 totalFiles = 0;
    qint64 foundFiles = 0;
    int folderPos = 0;    // listed folders: position 1..count
    int folderCount = 0;
    int matchPos = 0;     // matching or adding: files done
    int matchRange = 0;
};

// Called on the worker threads. Implementations hand the calls on (a queued
// call to the GUI thread) and must never wait for the owner's thread.
class DocInfoFinderListener {
public:
    virtual ~DocInfoFinderListener() = default;
    // The find worker's first turn: the result list starts empty.
    virtual void clearResults() = 0;
    // One matched batch's result records, in gathering order.
    virtual void addResults(filelists::FileListItems records) = 0;
    // The search is over (also after Cancel): both bodies are done or about
    // to return without calling the listener again; join() is then quick.
    virtual void searchEnded() = 0;
};

class DocInfoFinderSearch {
public:
    // `reader` reads the information of ".pdf" files (thread-safe).
    DocInfoFinderSearch(DocInfoFinderQuery query, DocInfoFinderListener& listener,
                        filelists::PdfInfoReader reader);
    // Cancels a search that still runs and waits for both workers.
    ~DocInfoFinderSearch();
    DocInfoFinderSearch(const DocInfoFinderSearch&) = delete;
    DocInfoFinderSearch& operator=(const DocInfoFinderSearch&) = delete;

    // Creates both workers halted: read state waiting, find state waiting,
    // turn with the read worker, timer wanted. Nothing works before tick().
    void start();
    // The timer: with the turn at the read worker and the find worker not
    // working, the read worker goes on; with the turn at the find worker and
    // the read worker halted, the find worker matches.
    void tick();
    // The read worker halts before its next directory entry; the timer
    // stops. A find worker finishes its batch.
    void pause();
    // Releases a read worker halted by pause (a worker waiting for its turn
    // stays); the timer runs again.
    void resume();
    // Both workers stop at their next step; the search then ends as usual.
    void cancel();

    int readState() const;
    int findState() const;
    bool readWorkerTurn() const;
    // Whether the owner's timer should tick (false after pause and at the end).
    bool timerWanted() const;
    bool isEnded() const;
    DocInfoFinderProgress progress() const;

    // Waits for both threads. Only after searchEnded (or from the destructor).
    void join();

    // For tests and benchmarks: waits until neither worker works (both
    // halted or ended); false on timeout.
    bool waitUntilSettled(std::chrono::milliseconds timeout);
    // For tests: called on the read worker before each directory entry.
    void setEntryHook(std::function<void()> hook) { m_entryHook = std::move(hook); }

private:
    enum class Halt { None, Start, Turn, Pause };
    struct Gate {
        bool running = false;
        bool paused = false;
        bool ended = false;
        Halt reason = Halt::None;
        std::condition_variable wake;
    };
    using Batch = std::vector<filelists::FileListItem>;

    void halt(std::unique_lock<std::mutex>& lock, Gate& gate, Halt reason);
    void release(Gate& gate);
    void markEnded(Gate& gate);

    void readWorkerMain();
    void findWorkerMain();
    void walkFolder(const QString& folder, Batch& batch);
    bool beforeEntry();
    bool isCancelled() const;
    void handOver(Batch& batch);
    void endSearch();
    qint64 matchBatch(Batch& batch);

    template <class Edit>
    void updateProgress(Edit&& edit)
    {
        std::lock_guard lock(m_progressMutex);
        edit(m_progress);
    }

    const DocInfoFinderQuery m_query;
    DocInfoFinderListener& m_listener;
    const filelists::PdfInfoReader m_reader;
    std::function<void()> m_entryHook;

    mutable std::mutex m_mutex;  // everything below up to the threads
    int m_readState = finderstate::kReadWaiting;
    int m_findState = finderstate::kFindWaiting;
    bool m_turn = true;  // true: the read worker may gather
    bool m_timerWanted = false;
    bool m_pauseRequested = false;
    bool m_ended = false;
    Gate m_read;
    Gate m_find;
    std::condition_variable m_settled;
    Batch m_handedOver;  // the batch between the workers

    mutable std::mutex m_progressMutex;
    DocInfoFinderProgress m_progress;

    std::thread m_readThread;
    std::thread m_findThread;
};

}  // namespace tamvero::tools
