#pragma once
// Turning added paths into records, off the GUI thread.
//
// A batch first lists what the paths name (files as they are, a folder's
// files without its subfolders and without names that begin with "."), then
// reads the document information of every ".pdf" file on a pool of threads.
// The GUI thread polls progress() and takes the records when the batch has
// finished; nothing of a list is touched meanwhile.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "filelists/filelistitem.h"

namespace tamvero::filelists {

// Reads the six PDF texts of one file. Called on pool threads: must be
// thread-safe. A read that fails answers the unreadable texts ("-",
// "Can't Access PDF").
using PdfInfoReader = std::function<PdfInfoTexts(const QString& path)>;

enum class AddMode {
    Dropped,  // each path: a folder adds its files, a file adds itself, anything else nothing
    Files,    // each path is added as it is (a folder path becomes a folder row)
    Folder,   // each path is a folder whose files are added; anything else adds nothing
};

// Appends the records of a folder's files: regular files (links followed)
// whose names do not begin with "."; no subfolders, no devices or pipes. In
// name order. false when the folder cannot be listed (nothing appended).
bool appendFolderFiles(const QString& folder, FileListItems& out,
                       const std::atomic<bool>* cancel = nullptr);

// Lists the records of the paths in order (no PDF reads).
FileListItems listPaths(const QStringList& paths, AddMode mode,
                        const std::atomic<bool>* cancel = nullptr);

class FileBatchLoader {
public:
    struct Progress {
        bool listing = true;     // still listing paths
        qsizetype filesFound = 0;
        qsizetype pdfDone = 0;
        qsizetype pdfTotal = 0;
    };

    // threads 0: one per processor, at most 8.
    explicit FileBatchLoader(PdfInfoReader reader, unsigned threads = 0);
    ~FileBatchLoader();  // cancels and waits
    FileBatchLoader(const FileBatchLoader&) = delete;
    FileBatchLoader& operator=(const FileBatchLoader&) = delete;

    // Starts one batch (one per loader).
    void start(QStringList paths, AddMode mode);
    bool isFinished() const { return m_finished.load(); }
    Progress progress() const;
    // Stops listing and reading as soon as possible. The batch then keeps
    // the records in adding order up to the first PDF whose information
    // was not read; later ones are dropped.
    void cancel() { m_cancel.store(true); }
    bool isCancelled() const { return m_cancel.load(); }
    void wait();
    // The records, after the batch has finished.
    FileListItems takeRecords();

    // Runs a whole batch and answers its records (calling thread + pool).
    static FileListItems loadNow(const QStringList& paths, AddMode mode, const PdfInfoReader& reader,
                                 unsigned threads = 0);

private:
    void run(QStringList paths, AddMode mode);

    PdfInfoReader m_reader;
    unsigned m_threads;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_listing{true};
    std::atomic<qsizetype> m_found{0};
    std::atomic<qsizetype> m_pdfDone{0};
    std::atomic<qsizetype> m_pdfTotal{0};
    FileListItems m_records;
};

}  // namespace tamvero::filelists
