#pragma once
// "Recursive Building": the modal wait dialog of the recursive folder scan.
// The scan runs on a worker thread; the dialog polls its progress (the file
// last added and the number found) and offers Cancel, which stops the scan
// before its next entry and keeps what was found. The close box acts as
// Cancel. The dialog never waits for the worker while it runs; it ends when
// the worker is done and joins it afterwards.
#include <QDialog>
#include <QTimer>

#include <memory>
#include <thread>
#include <vector>

#include "browser/recursivefilereadingadmin.h"

class QLabel;

namespace tamvero::browser {

class CRecursiveBuildingDialog : public QDialog {
    Q_OBJECT
public:
    explicit CRecursiveBuildingDialog(QWidget* parent = nullptr);
    ~CRecursiveBuildingDialog() override;

    // Scans `folder` (non-empty) or else the selected rows, behind the modal
    // dialog. Answers true for a complete scan, false after Cancel.
    bool RunScan(const std::vector<const filelists::FileListItem*>& selection, const QString& folder);
    filelists::FileListItems takeRecords() { return m_admin.takeRecords(); }

    // Cancel button, Escape and the close box.
    void reject() override;
    // Shows the scan's progress now (also the poll timer's work).
    void showProgress();

private:
    CRecursiveFileReadingAdmin m_admin;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    QTimer m_poll;
    QLabel* m_currentFile;
    QLabel* m_totalFiles;
};

}  // namespace tamvero::browser
