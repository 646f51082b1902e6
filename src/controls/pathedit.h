#pragma once
// The edit field of the address bar's combo box. Enter navigates to the
// typed folder (asking Retry/Cancel while it is not accessible), a dropped
// folder or file navigates to that folder or to the file's folder, and Tab
// asks the main window to move the focus to the next pane. Navigation is
// only asked for (navigateRequested); the main window connects it to the
// folder tree and the file browser list.
#include <QLineEdit>

#include <functional>

namespace tamvero::controls {

class CHistoryCombo;

class CPathEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CPathEdit(CHistoryCombo* combo, QWidget* parent = nullptr);

    // The folder tree resynchronises with the disk for a path that is not
    // accessible (before the message asks Retry or Cancel).
    void setSyncWithFileSystem(std::function<void(const QString&)> sync);

    // What a drop of localPath navigates to: the folder itself, or the
    // folder that holds a file (or a name that does not exist).
    static QString dropTarget(const QString& localPath);

    // The Enter key's navigation on the current text.
    void navigateToText();

Q_SIGNALS:
    // path: the folder to show; empty for the Computer level. The file
    // browser list selects itemToSelect (the same path) when it shows it.
    void navigateRequested(const QString& path);
    // The user cancelled the navigation to a text that names nothing: the
    // field should show the folder that is listed again.
    void navigationCancelled();
    // Tab was pressed: the window moves the focus to its next pane (Shift+Tab
    // goes up the window's focus chain as usual).
    void focusNextPaneRequested();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CHistoryCombo* m_combo;
    std::function<void(const QString&)> m_sync;
};

}  // namespace tamvero::controls
