#pragma once
// "Properties" of a row of the file browser list: name, type, place, size
// and times of a file; of a folder also its size and contents, counted on a
// worker thread while the window is open (closing it stops the count); of a
// volume its file system, capacity and free space.
#include <QDialog>
#include <QTimer>

#include <memory>

#include "browser/entryproperties.h"

class QFormLayout;
class QLabel;

namespace tamvero::browser {

class CEntryPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // `volume` is the volume the row stands for, or null for a file or folder.
    CEntryPropertiesDialog(const filelists::FileListItem& item, const platform::VolumeInfo* volume,
                           QWidget* parent = nullptr);
    ~CEntryPropertiesDialog() override;

    // The value shown beside a label ("Size:"); empty when there is none.
    QString valueOf(const QString& label) const;
    // Whether a folder count is still running.
    bool isCounting() const;
    // Shows the count's progress now (also the poll timer's work).
    void showCount();

    void done(int result) override;

private:
    void addRow(const QString& label, const QString& value);

    QFormLayout* m_form;
    QLabel* m_size = nullptr;
    QLabel* m_contains = nullptr;
    std::unique_ptr<FolderCounter> m_counter;
    QTimer m_poll;
};

}  // namespace tamvero::browser
