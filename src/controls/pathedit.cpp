/*
 * Turns the address bar's edit field into a navigation control, so that Enter, drops and Tab
 * become signals instead of edits. Enter is swallowed on press and handled on release by
 * navigateToText(). That method repeats a Retry/Cancel message until the text names an existing
 * path or the Computer level, runs the sync callback before each message, then records the text in
 * the combo's history and emits navigateRequested. A drop emits navigateRequested for dropTarget()
 * of the first URL and leaves the history alone. Tab is caught in event() and becomes
 * focusNextPaneRequested.
 */
#include "controls/pathedit.h"

#include "controls/historycombo.h"
#include "platform/messagebox.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace tamvero::controls {

using namespace Qt::StringLiterals;

CPathEdit::CPathEdit(CHistoryCombo* combo, QWidget* parent) : QLineEdit(parent), m_combo(combo)
{
    setAcceptDrops(true);
}

void CPathEdit::setSyncWithFileSystem(std::function<void(const QString&)> sync)
{
    m_sync = std::move(sync);
}

// A path that is not a directory, whether it exists or not, maps to its parent part; for example
// "/home/u/a.txt" gives "/home/u". An empty parent part falls back to the root "/".
QString CPathEdit::dropTarget(const QString& localPath)
{
    if (QFileInfo(localPath).isDir())
        return localPath;
    const QString folder = QFileInfo(localPath).path();
    return folder.isEmpty() ? u"/"_s : folder;
}

void CPathEdit::navigateToText()
{
    const QString text = this->text();
    bool exists = CHistoryCombo::PathExists(text);
    bool computer = !exists && m_combo->IsMyComputer(text);
    // exists and computer are checked again after each Retry, so the loop ends only when the path
    // appears, when the text names the Computer level, or when the user cancels. Cancel leaves the
    // history unchanged.
    while (!exists && !computer) {
        if (m_sync)
            m_sync(text);
        const int answer = platform::messageBox(u"Path \"%1\" is not accessible"_s.arg(text),
                                                u"Error"_s,
                                                platform::MB_RETRYCANCEL | platform::MB_ICONERROR,
                                                this);
        if (answer != platform::IDRETRY) {
            Q_EMIT navigationCancelled();
            return;
        }
        exists = CHistoryCombo::PathExists(text);
        computer = !exists && m_combo->IsMyComputer(text);
    }
    m_combo->AddString(text);
    // The Computer level is signalled with an empty path.
    Q_EMIT navigateRequested(exists ? text : QString());
}

bool CPathEdit::event(QEvent* event)
{
    // Tab belongs to the edit field: it moves to the next pane, not to the
    // next widget of the bar.
    if (event->type() == QEvent::KeyPress) {
        // QWidget's own event handling uses a plain Tab to move focus, so it is caught here before
        // that. Only an unmodified Tab is taken; Shift+Tab passes through.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            Q_EMIT focusNextPaneRequested();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CPathEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // no character, no beep; navigation runs on release
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Navigation runs only on a release that is not an auto-repeat, so holding Enter navigates once.
// The press was already accepted, so QLineEdit never handles this Enter.
void CPathEdit::keyReleaseEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !event->isAutoRepeat()) {
        event->accept();
        navigateToText();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void CPathEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QLineEdit::dragEnterEvent(event);
}

void CPathEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QLineEdit::dragMoveEvent(event);
}

void CPathEdit::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        QLineEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // Only the first URL is used. A URL with no local file gives an empty name, and the drop is
    // accepted but does nothing.
    const QString name = urls.first().toLocalFile();
    if (name.isEmpty())
        return;
    // A drop navigates but does not change the history.
    Q_EMIT navigateRequested(dropTarget(name));
}

}  // namespace tamvero::controls
