#pragma once
// Asking the user for a folder (CFolderDialog) or for a file to open or a
// name to save (CNVFileDialog), with the desktop's standard dialogs.
//
// Both are made on the caller's stack and run modally. While a file dialog
// runs, its owner window (the settings sheet, say) is disabled; it is
// enabled again afterwards in every case, and the control that had the
// keyboard focus gets it back.
//
// Tests answer the dialogs through setAnswerer() without showing them.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tamvero::controls {

// Browse flags callers pass (the General page passes 0x51).
inline constexpr unsigned BIF_RETURNONLYFSDIRS = 0x1;
inline constexpr unsigned BIF_STATUSTEXT = 0x4;
inline constexpr unsigned BIF_EDITBOX = 0x10;
inline constexpr unsigned BIF_VALIDATE = 0x20;
inline constexpr unsigned BIF_NEWDIALOGSTYLE = 0x40;

class CFolderDialog {
public:
    CFolderDialog(QString title, QString initialFolder, QWidget* parent, unsigned flags);

    // IDOK with the chosen folder, IDCANCEL when cancelled, -1 when the
    // choice is not a folder of the file system.
    int DoModal();
    QString GetFolderPath() const { return m_result; }

    const QString& title() const { return m_title; }
    const QString& initialFolder() const { return m_initial; }
    unsigned flags() const { return m_flags; }

    // The answerer returns the chosen path, or an empty text to cancel.
    using Answerer = std::function<QString(const CFolderDialog&)>;
    static void setAnswerer(Answerer answerer);

private:
    QString m_title;
    QString m_initial;
    QWidget* m_parent;
    unsigned m_flags;
    QString m_result;
};

// Open/save flags callers pass.
inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
inline constexpr unsigned OFN_HIDEREADONLY = 0x4;
inline constexpr unsigned OFN_ALLOWMULTISELECT = 0x200;
inline constexpr unsigned OFN_PATHMUSTEXIST = 0x800;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;

class CNVFileDialog {
public:
    // filter: "Description|patterns|...||" with ";" between patterns, as
    // "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||".
    CNVFileDialog(bool openFileDialog, QString defaultExtension, QString initialFileName, unsigned flags,
                  QString filter, QWidget* parent);

    // The window that stays disabled while the dialog is open.
    void SetOwnerWnd(QWidget* owner) { m_owner = owner; }
    // The folder the dialog starts in (the initial name's folder otherwise).
    void setInitialFolder(const QString& folder) { m_initialFolder = folder; }

    // IDOK when the user chose a file, else IDCANCEL.
    int DoModal();
    // After IDOK the chosen path (with a multiple selection: the first);
    // empty after IDCANCEL, even when an initial name was given.
    QString GetResultPath() const { return m_result; }
    // Every chosen path (multiple selection).
    QStringList GetResultPaths() const { return m_results; }

    bool isOpenDialog() const { return m_open; }
    unsigned flags() const { return m_flags; }
    // The filter as the desktop dialog takes it ("PDF Files (*.pdf);;...").
    QString nameFilters() const;
    QWidget* owner() const { return m_owner; }

    // The answerer returns the chosen paths, or an empty list to cancel.
    using Answerer = std::function<QStringList(const CNVFileDialog&)>;
    static void setAnswerer(Answerer answerer);

private:
    bool m_open;
    QString m_defaultExtension;
    QString m_initialName;
    unsigned m_flags;
    QString m_filter;
    QWidget* m_parent;
    QWidget* m_owner;
    QString m_initialFolder;
    QString m_result;
    QStringList m_results;
};

// The desktop dialog's filter text of a "Description|patterns||" filter.
QString convertFileDialogFilter(const QString& filter);

}  // namespace tamvero::controls
