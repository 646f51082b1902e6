/*
 * Runs folder and file choices through QFileDialog, or through a process-wide answerer for each
 * kind when one is set. Converts the "Description|patterns||" filter format into Qt's name-filter
 * text. Both DoModal calls clear their previous results first, so a cancel leaves them empty.
 * Before asking, the file dialog disables its owner and notes the focused widget, and it restores
 * both afterwards. It tracks both with QPointer in case either is destroyed while the dialog runs.
 */
#include "controls/folderdialog.h"

#include "platform/messagebox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace tamvero::controls {
namespace {

using namespace Qt::StringLiterals;

CFolderDialog::Answerer& folderAnswerer()
{
    static CFolderDialog::Answerer instance;
    return instance;
}

CNVFileDialog::Answerer& fileAnswerer()
{
    static CNVFileDialog::Answerer instance;
    return instance;
}

}  // namespace

CFolderDialog::CFolderDialog(QString title, QString initialFolder, QWidget* parent, unsigned flags)
    : m_title(std::move(title)), m_initial(std::move(initialFolder)), m_parent(parent), m_flags(flags)
{
}

void CFolderDialog::setAnswerer(Answerer answerer)
{
    folderAnswerer() = std::move(answerer);
}

int CFolderDialog::DoModal()
{
    m_result.clear();
    QString chosen;
    if (const Answerer& answer = folderAnswerer()) {
        chosen = answer(*this);
    } else {
        QFileDialog dialog(m_parent, m_title, m_initial);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        // selectedFiles() is checked for emptiness before constFirst(), which must not be called
        // on an empty list.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (chosen.isEmpty())
        return platform::IDCANCEL;
    // A non-empty choice that is not an existing directory (a file, or a path that does not exist)
    // gives -1 rather than IDCANCEL, and GetFolderPath stays empty.
    if (!QFileInfo(chosen).isDir())
        return -1;  // nothing of the file system
    // Stored as an absolute path, so a relative path from an answerer is resolved against the
    // current directory.
    m_result = QFileInfo(chosen).absoluteFilePath();
    return platform::IDOK;
}

// Reads the parts two at a time. "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||" splits into four
// texts and two empty ones, and gives "PDF Files (*.pdf);;All Files (*)". A last description with
// no pattern part after it is dropped by the i + 1 bound.
QString convertFileDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts.at(i);
        if (description.isEmpty())
            break;  // the closing "||"
        // Empty patterns between doubled semicolons are skipped, and spaces around each pattern
        // are trimmed.
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == u"*.*")
                pattern = u"*"_s;  // every file, extension or not
        }
        // The dialog filters by the patterns in the last parentheses: a
        // description's own pattern text is replaced by the patterns used.
        QString shown = description;
        // open > 0 keeps a description that begins with " (" whole; one with no closing
        // parenthesis at its end also stays as it is.
        if (const qsizetype open = shown.lastIndexOf(u" ("_s); open > 0 && shown.endsWith(u')'))
            shown.truncate(open);
        filters.append(shown + u" ("_s + patterns.join(u' ') + u')');
    }
    return filters.join(u";;"_s);
}

CNVFileDialog::CNVFileDialog(bool openFileDialog, QString defaultExtension, QString initialFileName,
                             unsigned flags, QString filter, QWidget* parent)
    : m_open(openFileDialog),
      m_defaultExtension(std::move(defaultExtension)),
      m_initialName(std::move(initialFileName)),
      m_flags(flags),
      m_filter(std::move(filter)),
      m_parent(parent),
      m_owner(parent)
{
}

void CNVFileDialog::setAnswerer(Answerer answerer)
{
    fileAnswerer() = std::move(answerer);
}

QString CNVFileDialog::nameFilters() const
{
    return convertFileDialogFilter(m_filter);
}

int CNVFileDialog::DoModal()
{
    m_result.clear();
    m_results.clear();
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const QPointer<QWidget> owner = m_owner;
    // Only an owner that was enabled is disabled, and only that one is enabled again, so an owner
    // its caller had already disabled stays disabled.
    const bool disableOwner = owner && owner->isEnabled();
    if (disableOwner)
        owner->setEnabled(false);

    QStringList chosen;
    if (const Answerer& answer = fileAnswerer()) {
        chosen = answer(*this);
    } else {
        QFileDialog dialog(m_parent);
        dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // A save dialog accepts any name; an open dialog takes existing files, several of them
        // only with OFN_ALLOWMULTISELECT.
        dialog.setFileMode(!m_open                          ? QFileDialog::AnyFile
                           : (m_flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                              : QFileDialog::ExistingFile);
        // QFileDialog confirms overwrites by default, so confirmation is turned off unless the
        // caller passed OFN_OVERWRITEPROMPT.
        if (!m_open && !(m_flags & OFN_OVERWRITEPROMPT))
            dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!m_filter.isEmpty())
            dialog.setNameFilters(nameFilters().split(u";;"_s));
        if (!m_defaultExtension.isEmpty())
            dialog.setDefaultSuffix(m_defaultExtension);
        if (!m_initialFolder.isEmpty())
            dialog.setDirectory(m_initialFolder);
        if (!m_initialName.isEmpty())
            dialog.selectFile(m_initialName);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles();
    }

    // owner is checked again because it may have been destroyed while the dialog ran.
    if (disableOwner && owner)
        owner->setEnabled(true);
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
    if (chosen.isEmpty())
        return platform::IDCANCEL;
    m_results = chosen;
    // With several paths chosen, m_result is the first one that QFileDialog or the answerer
    // returned.
    m_result = chosen.constFirst();
    return platform::IDOK;
}

}  // namespace tamvero::controls
