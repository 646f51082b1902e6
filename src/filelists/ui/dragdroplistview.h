#pragma once
// The list widgets shared by every drag-and-drop list: a list control (a
// report table over the list's FileListCore) hosted by a list view, which
// handles the list's commands, context menu, add dialogs, filter dialog and
// batches of additions. Each list of the program is a thin subclass that
// passes its profile (see filelists/listprofile.h).
//
// Talking to the main window: the view emits signals (activated, build and
// settings requests, Tab) and the window connects what it needs; nothing
// here knows the window.
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

#include "filelists/filebatchloader.h"
#include "filelists/filelistcore.h"
#include "platform/commandrouter.h"

class QMenu;
class QProgressDialog;

namespace tamvero::controls {
class CommandActions;
}

namespace tamvero::filelists {

class CFileFilterDialog;
class CSortHeaderCtrl;
class DragDropListView;

class DragDropListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit DragDropListCtrl(QWidget* parent = nullptr);

    // Whether the control holds the keyboard focus. A popup menu opened from
    // the list does not take it away (so a command chosen there still acts
    // on this list).
    bool HasFocus() const { return m_bHasFocus; }
    // Whether a drag that started here is still running.
    bool IsDragSource() const { return m_dragging; }

    // The key table of the lists; answers whether the key was used. Ctrl is
    // taken from the event's modifiers, never from a remembered state.
    bool handleListKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);

    void attach(DragDropListView* view);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsDropFrom(const QDropEvent& event) const;
    void typeAhead(const QString& text);

    DragDropListView* m_view = nullptr;
    bool m_bHasFocus = false;
    bool m_dragging = false;
};

class DragDropListView : public QWidget, public platform::CommandTarget {
    Q_OBJECT
public:
    // Takes ownership of `ctrl`.
    DragDropListView(const ListProfile& profile, DragDropListCtrl* ctrl, QWidget* parent = nullptr);
    ~DragDropListView() override;

    const ListProfile& profile() const { return m_core.profile(); }
    FileListCore& core() { return m_core; }
    const FileListCore& core() const { return m_core; }
    DragDropListCtrl* GetListCtrl() const { return m_ctrl; }
    CSortHeaderCtrl& sortHeader() const { return *m_sortHeader; }
    CFileFilterDialog& fileFilterDialog() const { return *m_dlgFileFilter; }

    // Record access for the job engine and the file browser list.
    FileListItem* GetItem(int row) const { return m_core.GetItem(row); }
    const std::vector<FileListItem*>& GetItemPointers() const { return m_core.GetItemPointers(); }
    QString GetEnabledExtensions() const { return m_core.GetEnabledExtensions(); }
    int GetFileCount() const { return m_core.GetFileCount(); }
    int GetSelectedFileCount() const { return m_core.GetSelectedFileCount(); }
    std::vector<int> GetAllIndices() const { return m_core.GetAllIndices(); }
    std::vector<int> GetSelectedIndices() const { return m_core.GetSelectedIndices(); }

    // ---- Commands ----------------------------------------------------------
    bool onCommand(platform::CommandId id) override;
    bool onUpdateCommandUI(platform::CmdUI& ui) override;

    // ---- Adding ------------------------------------------------------------
    // Queues one batch; batches run one after another off the GUI thread
    // (with a progress dialog and Cancel when they take a while) and join
    // the list when done.
    void addPaths(const QStringList& paths, AddMode mode);
    bool isAdding() const { return m_loader != nullptr || !m_pending.empty(); }
    // Runs the event loop until every queued batch has joined the list.
    void waitUntilAdded();
    void setPdfInfoReader(PdfInfoReader reader) { m_reader = std::move(reader); }

    void OnAddFiles();
    void OnAddFolders();
    void OnFileFilterOptions();
    void OpenFile(int row);
    void OpenFileLocation(int row);
    // The context menu at a screen position.
    void showContextMenu(const QPoint& globalPos);
    // The menu (built on first use); for tests and for the owner's menus.
    QMenu* contextMenu();

    // ---- Seams for tests and hosts -----------------------------------------
    void setFileChooser(std::function<QStringList(QWidget*)> chooser) { m_chooseFiles = std::move(chooser); }
    void setFolderChooser(std::function<QString(QWidget*)> chooser) { m_chooseFolder = std::move(chooser); }
    void setOpener(std::function<bool(const QString&)> opener) { m_open = std::move(opener); }
    // Runs the filter dialog; answers its result.
    void setFilterDialogRunner(std::function<int(CFileFilterDialog&)> runner) { m_runFilter = std::move(runner); }

    // Row last clicked or found by type-ahead.
    int anchorRow() const { return m_nAnchorRow; }
    void setAnchorRow(int row) { m_nAnchorRow = row; }

Q_SIGNALS:
    // A click, right click or key release in a list that serves as the
    // build source (the main window makes it the active list and refreshes
    // the status bar).
    void activated();
    void buildRequested(bool allFiles);
    void pdfSettingsRequested();
    // Tab: the owner moves the focus to its next pane.
    void focusNextRequested();
    // Rows or records came or went.
    void listChanged();
    // A batch of additions has joined the list.
    void batchAdded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startNextBatch();
    void pollBatch();
    void finishBatch();
    void sendSortCommand(int command);

    FileListCore m_core;
    DragDropListCtrl* m_ctrl;
    CSortHeaderCtrl* m_sortHeader;
    std::unique_ptr<CFileFilterDialog> m_dlgFileFilter;
    int m_nAnchorRow = 0;

    platform::CommandRouter m_router;  // the view alone; feeds the menu's states
    controls::CommandActions* m_actions = nullptr;
    QMenu* m_menu = nullptr;

    PdfInfoReader m_reader;
    std::deque<std::pair<QStringList, AddMode>> m_pending;
    std::unique_ptr<FileBatchLoader> m_loader;
    QPointer<QProgressDialog> m_progress;
    QTimer m_poll;
    qint64 m_batchStarted = 0;
    bool m_waitCursor = false;

    std::function<QStringList(QWidget*)> m_chooseFiles;
    std::function<QString(QWidget*)> m_chooseFolder;
    std::function<bool(const QString&)> m_open;
    std::function<int(CFileFilterDialog&)> m_runFilter;
};

}  // namespace tamvero::filelists
