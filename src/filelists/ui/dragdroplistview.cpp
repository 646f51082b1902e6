/*
 * Implements the list widget pair that every file list uses: DragDropListCtrl, a table that turns
 * keys, clicks, context-menu requests, drags out and drops in into calls on its owning view, and
 * DragDropListView, which hosts the control and wires it to the FileListCore's model, selection
 * and sort state. The view dispatches the profile's commands, enables their menu entries, and
 * builds the context menu the first time it is needed. Added paths are queued and loaded one batch
 * at a time: addPaths queues, startNextBatch starts a FileBatchLoader, a 50 ms timer polls it, and
 * finishBatch commits the records and starts the next batch. The control does nothing until attach
 * has given it its view.
 */
#include "filelists/ui/dragdroplistview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDrag>
#include <QFileDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QVBoxLayout>
#include <climits>
#include <vector>

#include "controls/commandactions.h"
#include "controls/listscrolling.h"
#include "controls/shellui.h"
#include "filelists/dragdata.h"
#include "filelists/filetypes.h"
#include "filelists/pdfinforeader.h"
#include "filelists/ui/filefilterdialog.h"
#include "filelists/ui/listwarmup.h"
#include "filelists/ui/sortheaderctrl.h"
#include "platform/pathutil.h"

namespace tamvero::filelists {

namespace {

// A batch that takes longer than this shows its progress dialog.
constexpr qint64 kProgressDelayMs = 400;

// The icon of a type entry, one per entry for the life of the program.
QVariant typeIcon(const FileListItem& item)
{
    // One cache for every list, grown on demand to index+1 entries. For example, index 5 on an
    // empty cache resizes it to 6 entries, and only entry 5 gets an icon.
    static std::vector<QIcon> icons;
    const int index = item.iIcon;
    // A negative index yields an empty QVariant, so the cell shows no decoration.
    if (index < 0)
        return {};
    if (static_cast<std::size_t>(index) >= icons.size())
        icons.resize(static_cast<std::size_t>(index) + 1);
    QIcon& icon = icons[static_cast<std::size_t>(index)];
    // A null icon means this entry has not been built yet. The folder entry uses the folder icon;
    // other entries take the shell icon of their type's sample name.
    if (icon.isNull()) {
        icon = index == FileTypeTable::kFolderIndex
                   ? controls::folderIcon()
                   : controls::fileTypeIcon(FileTypeTable::instance().sampleName(index));
    }
    return icon;
}

QStringList chooseFilesWithDialog(QWidget* parent, const ListProfile& profile)
{
    // The dialog belongs to the top-level window rather than to the list widget.
    QFileDialog dialog(parent->window(), QObject::tr("Add files"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(profile.addFilesFilters);
    // The first filter is preselected only when the profile has any filters.
    if (!profile.addFilesFilters.isEmpty())
        dialog.selectNameFilter(profile.addFilesFilters.front());
    // A cancelled dialog answers an empty list, which OnAddFiles treats as nothing to add.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString chooseFolderWithDialog(QWidget* parent, const ListProfile& profile)
{
    // A cancelled dialog answers an empty string, which OnAddFolders ignores.
    return QFileDialog::getExistingDirectory(parent->window(), profile.addFolderTitle);
}

}  // namespace

// ==== List control =================================================================

DragDropListCtrl::DragDropListCtrl(QWidget* parent) : QTableView(parent)
{
    // The control selects whole rows, allows Ctrl and Shift multi-selection and never edits cells.
    // Rows have a fixed height of the font height plus 6, so a 16 px font gives 22 px rows.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab does not move between cells; handleListKey turns it into focusNextRequested.
    setTabKeyNavigation(false);
    setDragEnabled(true);
    // Drops are added through addPaths, not at the drop position, so no indicator is drawn and the
    // action is always a copy.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

// The event handlers return early while m_view is null, so attach must run before the control is
// used. Drops are enabled on the viewport too, because item views receive drops there.
void DragDropListCtrl::attach(DragDropListView* view)
{
    m_view = view;
    setAcceptDrops(view->profile().acceptsDrops);
    viewport()->setAcceptDrops(view->profile().acceptsDrops);
}

void DragDropListCtrl::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    m_bHasFocus = true;
}

void DragDropListCtrl::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    // Losing focus to a popup, such as this list's own context menu, keeps the list counted as
    // focused.
    if (event->reason() != Qt::PopupFocusReason)
        m_bHasFocus = false;
}

// Returns true when the key was consumed, which makes keyPressEvent skip the table's default
// handling.
bool DragDropListCtrl::handleListKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (!m_view)
        return false;
    FileListCore& core = m_view->core();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter opens the first selected, focused row; OpenFile does nothing when that row has no
        // item.
        m_view->OpenFile(core.firstSelectedFocusedRow());
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        Q_EMIT m_view->focusNextRequested();
        return true;
    case Qt::Key_F5:
        m_view->onCommand(cmd::RestoreFileList);
        return true;
    default:
        break;
    }
    // All other function keys are swallowed so that the table does not act on them.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return true;
    if (ctrl) {
        if (key == Qt::Key_A) {
            core.OnSelectAll();
            return true;
        }
        // Only a nonzero command counts; unmapped Ctrl keys fall through and go to the table.
        if (const int command = commandForCtrlKey(key)) {
            m_view->onCommand(command);  // keys bypass the menu's enabling, as the menu shortcuts do
            return true;
        }
        return false;
    }
    // Alt and Meta combinations are left to the table and the window's shortcuts.
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Only letters and digits start type-ahead. The event's text is preferred so that the layout's
    // character is used; otherwise the key code serves as the character, since Qt::Key_A through
    // Key_Z and Key_0 through Key_9 equal their ASCII codes.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        typeAhead(text.isEmpty() ? QString(QChar(key)) : text);
        return true;
    }
    return false;
}

// Only the first character is matched, case-insensitively, starting at the row after the anchor
// and wrapping. With 5 rows and anchor 3 it checks rows 4, 0, 1, 2 and then 3, so pressing the
// same key again cycles through the matches; with no anchor it checks 0 to 4.
void DragDropListCtrl::typeAhead(const QString& text)
{
    if (text.isEmpty() || !m_view)
        return;
    FileListCore& core = m_view->core();
    const int count = core.rowCount();
    if (count == 0)
        return;
    const QString wanted = text.left(1).toUpper();
    const int anchor = core.firstSelectedFocusedRow();
    for (int step = 1; step <= count; ++step) {
        const int row = ((anchor < 0 ? -1 : anchor) + step) % count;
        const FileListItem* item = core.GetItem(row);
        if (item && !item->szFileName.isEmpty() && item->szFileName.left(1).toUpper() == wanted) {
            // The match becomes the only selected row and the focus. It is scrolled into view and
            // becomes the anchor for later range selection.
            core.setSelectedRows({row}, row);
            scrollTo(model()->index(row, 0));
            m_view->setAnchorRow(row);
            return;
        }
    }
}

void DragDropListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (handleListKey(event->key(), event->modifiers(), event->text()))
        event->accept();
    else
        QTableView::keyPressEvent(event);
}

void DragDropListCtrl::keyReleaseEvent(QKeyEvent* event)
{
    // After each key the build list tells the main window that it is the active list.
    QTableView::keyReleaseEvent(event);
    if (m_view && m_view->profile().activatesBuildList)
        Q_EMIT m_view->activated();
}

void DragDropListCtrl::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    if (!m_view)
        return;
    if (event->button() == Qt::LeftButton) {
        const int row = m_view->core().firstSelectedFocusedRow();
        // A left click makes the focused selected row the anchor, or row 0 when there is none.
        m_view->setAnchorRow(row < 0 ? 0 : row);
    }
    if (m_view->profile().activatesBuildList)
        Q_EMIT m_view->activated();
}

void DragDropListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (m_view && event->button() == Qt::LeftButton)
        m_view->OpenFile(m_view->core().firstSelectedFocusedRow());
}

void DragDropListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu opens for the mouse only; the keyboard's menu key shows none.
    if (!m_view || event->reason() != QContextMenuEvent::Mouse) {
        event->ignore();
        return;
    }
    event->accept();
    m_view->showContextMenu(event->globalPos());
}

// The offered actions are ignored and the drag is always a copy of the selected paths. QDrag owns
// the released mime data, and exec blocks until the drag ends.
void DragDropListCtrl::startDrag(Qt::DropActions)
{
    if (!m_view)
        return;
    const QStringList paths = m_view->core().selectedPaths();
    if (paths.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(makeDragMimeData(paths).release());
    m_dragging = true;
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // Cleared whatever the outcome: a later drop from elsewhere is never ignored.
    m_dragging = false;
}

bool DragDropListCtrl::acceptsDropFrom(const QDropEvent& event) const
{
    // Only lists whose profile takes drops accept them, and only data carrying URLs.
    if (!m_view || !m_view->profile().acceptsDrops || !event.mimeData() || !event.mimeData()->hasUrls())
        return false;
    // A drag that started in this very list is not added to it again.
    return event.source() != this;
}

void DragDropListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsDropFrom(*event)) {
        event->ignore();
        return;
    }
    // Enter and move both check, so the copy cursor shows only over a list that would take the
    // drop.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DragDropListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDropFrom(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DragDropListCtrl::dropEvent(QDropEvent* event)
{
    if (!acceptsDropFrom(*event)) {
        event->ignore();
        return;
    }
    // The event is accepted even when no usable paths come out of the data; then nothing is added.
    const QStringList paths = droppedPaths(*event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (!paths.isEmpty())
        m_view->addPaths(paths, AddMode::Dropped);
}

// ==== List view ======================================================================

DragDropListView::DragDropListView(const ListProfile& profile, DragDropListCtrl* ctrl, QWidget* parent)
    : QWidget(parent),
      m_core(profile),
      m_ctrl(ctrl),
      m_sortHeader(new CSortHeaderCtrl),
      m_dlgFileFilter(std::make_unique<CFileFilterDialog>()),
      m_reader(enginePdfInfoReader())
{
    // Names come from the profile: the view takes the class name and the control takes "list" plus
    // the control id, so id 5 gives "list5".
    setObjectName(profile.className);
    auto* layout = new QVBoxLayout(this);
    // A 1 px inset leaves room for the border that paintEvent draws.
    const int inset = profile.paintsFrame ? 1 : 0;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(m_ctrl);
    // The control is created without a parent in TypedListView, so the view takes it over here.
    m_ctrl->setParent(this);
    m_ctrl->setObjectName(QStringLiteral("list%1").arg(profile.controlId));

    // Model and selection model both belong to the core, so selections the core makes show in the
    // control. Cells get their icons from typeIcon.
    m_core.model()->setDecorationProvider(&typeIcon);
    m_ctrl->setModel(m_core.model());
    m_ctrl->setSelectionModel(m_core.selectionModel());
    controls::keepSidewaysPositionAcrossResets(m_ctrl);
    m_ctrl->attach(this);
    m_sortHeader->SubclassListHeader(m_ctrl);
    // Widths come from the profile. All arrows are cleared first, so at most the active column
    // shows one.
    for (int c = 0; c < profile.columnCount(); ++c)
        m_ctrl->setColumnWidth(c, profile.columns[static_cast<std::size_t>(c)].width);
    for (int c = 0; c < profile.columnCount(); ++c)
        m_sortHeader->SetSortArrow(c, -1);
    // A list made after an earlier one of its class was sorted shows that column's arrow.
    if (const int active = m_core.sortState().activeColumn(); active >= 0)
        m_sortHeader->SetSortArrow(active,
                                   m_core.sortState().direction(active) == SortState::kAscending ? 0 : 1);

    m_dlgFileFilter->EnableAutoApplyOption(false);
    // A header click asks the core to sort; the core then reports arrow changes back through
    // sortArrowChanged.
    connect(m_sortHeader, &QHeaderView::sectionClicked, this, [this](int column) { m_core.SortItems(column); });
    connect(&m_core, &FileListCore::sortArrowChanged, this,
            [this](int column, int image) { m_sortHeader->SetSortArrow(column, image); });
    connect(&m_core, &FileListCore::ensureVisibleRequested, this,
            [this](int row) { controls::revealRow(m_ctrl, row); });
    connect(&m_core, &FileListCore::rowsChanged, this, &DragDropListView::listChanged);
    // While the core sorts, the viewport shows a busy cursor.
    connect(&m_core, &FileListCore::sortingChanged, this, [this](bool sorting) {
        if (sorting)
            m_ctrl->viewport()->setCursor(Qt::BusyCursor);
        else
            m_ctrl->viewport()->unsetCursor();
    });

    // Registers the view with the command router; the destructor removes it again.
    m_router.addTarget(this);
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, &DragDropListView::pollBatch);
}

DragDropListView::~DragDropListView()
{
    m_router.removeTarget(this);
    // A running loader is cancelled, and a pending wait cursor is restored, because override
    // cursors stack application-wide.
    if (m_loader)
        m_loader->cancel();
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
}

void DragDropListView::showEvent(QShowEvent* event)
{
    // Before the list's first rows are painted; a list that is never shown
    // (the main window's build list in a list start) prepares nothing.
    prepareFirstListing();
    QWidget::showEvent(event);
}

void DragDropListView::paintEvent(QPaintEvent* event)
{
    // The border sits inside the widget. The rect is shrunk by 1 so that the right and bottom
    // edges of a 1 px pen stay visible.
    QWidget::paintEvent(event);
    if (!profile().paintsFrame)
        return;
    QPainter painter(this);
    painter.setPen(QColor(127, 157, 185));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- Commands ----------------------------------------------------------------------

bool DragDropListView::onCommand(platform::CommandId id)
{
    // Commands the profile does not handle answer false so that the router passes them on. Sort
    // commands map to a column and are handled before the switch.
    if (!profile().handles(id))
        return false;
    if (const int column = profile().columnOfSortCommand(id); column >= 0) {
        m_core.SortItems(column);
        return true;
    }
    switch (id) {
    case cmd::AddFiles: OnAddFiles(); break;
    case cmd::AddFolders: OnAddFolders(); break;
    case cmd::OpenFile: OpenFile(m_core.firstSelectedFocusedRow()); break;
    case cmd::OpenFileLocation: OpenFileLocation(m_core.firstSelectedFocusedRow()); break;
    case cmd::SelectAll: m_core.OnSelectAll(); break;
    case cmd::InvertSelection: m_core.OnInvertSelection(); break;
    case cmd::PdfSettings: Q_EMIT pdfSettingsRequested(); break;
    case cmd::BuildAllFiles: Q_EMIT buildRequested(true); break;
    case cmd::BuildSelectedFiles: Q_EMIT buildRequested(false); break;
    // The angle is passed to the core as text.
    case cmd::Rotate0: m_core.OnSetRotation(QStringLiteral("0")); break;
    case cmd::Rotate90: m_core.OnSetRotation(QStringLiteral("90")); break;
    case cmd::Rotate180: m_core.OnSetRotation(QStringLiteral("180")); break;
    case cmd::Rotate270: m_core.OnSetRotation(QStringLiteral("270")); break;
    case cmd::FileFilterOptions: OnFileFilterOptions(); break;
    case cmd::MoveUp: m_core.OnMoveUp(); break;
    case cmd::MoveDown: m_core.OnMoveDown(); break;
    case cmd::RemoveFromList: m_core.OnRemoveFromList(); break;
    case cmd::RestoreFileList: m_core.OnRestoreFileList(); break;
    case cmd::ClearList: m_core.OnClearList(); break;
    default: return false;
    }
    return true;
}

bool DragDropListView::onUpdateCommandUI(platform::CmdUI& ui)
{
    // Commands outside the profile answer false. The others are enabled according to whether the
    // list has rows, a selection, or records.
    const int id = ui.id();
    if (!profile().handles(id))
        return false;
    const bool hasRows = m_core.rowCount() > 0;
    const bool hasSelection = hasRows && !m_core.selectionModel()->selection().isEmpty();
    // For profiles that own records, the record count decides, not the number of visible rows.
    const bool holdsRecords = profile().ownsRecords ? m_core.GetItemCount() > 0 : hasRows;
    if (const int column = profile().columnOfSortCommand(id); column >= 0) {
        // Sort entries are checked while their column has a direction.
        ui.setChecked(m_core.sortState().direction(column) != SortState::kNone);
        return true;
    }
    switch (id) {
    case cmd::OpenFile:
    case cmd::OpenFileLocation:
    case cmd::MoveUp:
    case cmd::MoveDown:
    case cmd::RemoveFromList:
        ui.setEnabled(hasSelection);
        break;
    case cmd::SelectAll:
    case cmd::InvertSelection:
    case cmd::BuildAllFiles:
    case cmd::BuildSelectedFiles:
    case cmd::ClearList:
        ui.setEnabled(hasRows);
        break;
    case cmd::FileFilterOptions:
    case cmd::RestoreFileList:
        ui.setEnabled(holdsRecords);
        break;
    default:
        break;  // always enabled
    }
    return true;
}

QMenu* DragDropListView::contextMenu()
{
    // The menu is built once, on first use, and then reused.
    if (m_menu)
        return m_menu;
    m_actions = new controls::CommandActions(m_router, this);
    m_menu = new QMenu(this);
    // std::function lets the lambda call itself for submenus. Its reference captures are used only
    // during this call.
    std::function<void(QMenu*, const std::vector<MenuEntry>&)> fill = [&](QMenu* menu,
                                                                           const std::vector<MenuEntry>& entries) {
        for (const MenuEntry& entry : entries) {
            if (entry.isSeparator()) {
                menu->addSeparator();
            } else if (entry.isSubmenu()) {
                QMenu* sub = menu->addMenu(entry.text);
                fill(sub, entry.children);
                m_actions->watchMenu(sub);
            } else {
                // Sort entries are checkable so that the check from onUpdateCommandUI can show.
                const bool checkable = profile().columnOfSortCommand(entry.command) >= 0;
                menu->addAction(m_actions->add({entry.command, entry.text, {}, {}, checkable}));
            }
        }
    };
    fill(m_menu, profile().menu);
    m_actions->watchMenu(m_menu);
    return m_menu;
}

void DragDropListView::showContextMenu(const QPoint& globalPos)
{
    // The build list announces itself as active before its menu opens.
    if (profile().activatesBuildList)
        Q_EMIT activated();
    contextMenu()->exec(globalPos);
}

// ---- Opening --------------------------------------------------------------------------

void DragDropListView::OpenFile(int row)
{
    const FileListItem* item = m_core.GetItem(row);
    if (!item)
        return;
    // An installed opener replaces the system default handler, both for files and for their
    // folders.
    if (m_open)
        m_open(item->pszFullPath);
    else
        controls::openWithDefaultApplication(item->pszFullPath);
}

void DragDropListView::OpenFileLocation(int row)
{
    const FileListItem* item = m_core.GetItem(row);
    if (!item)
        return;
    const QString folder = item->location();
    if (m_open)
        m_open(folder);
    else
        controls::openWithDefaultApplication(folder);
}

// ---- Adding -------------------------------------------------------------------------------

void DragDropListView::OnAddFiles()
{
    // An installed chooser replaces the file dialog.
    const QStringList paths = m_chooseFiles ? m_chooseFiles(this) : chooseFilesWithDialog(this, profile());
    if (!paths.isEmpty())
        addPaths(paths, AddMode::Files);
}

void DragDropListView::OnAddFolders()
{
    const QString folder = m_chooseFolder ? m_chooseFolder(this) : chooseFolderWithDialog(this, profile());
    if (!folder.isEmpty())
        addPaths({folder}, AddMode::Folder);
}

void DragDropListView::OnFileFilterOptions()
{
    // The filter choices are applied only when the dialog is accepted.
    const int result = m_runFilter ? m_runFilter(*m_dlgFileFilter) : m_dlgFileFilter->DoModal();
    if (result != QDialog::Accepted)
        return;
    m_core.setFilterChoices(m_dlgFileFilter->choices());
}

void DragDropListView::addPaths(const QStringList& paths, AddMode mode)
{
    // Requests are queued. A new batch starts only when none is running; otherwise finishBatch
    // starts it later.
    m_pending.emplace_back(paths, mode);
    if (!m_loader)
        startNextBatch();
}

void DragDropListView::startNextBatch()
{
    if (m_pending.empty())
        return;
    // The oldest request is taken first, so batches are added in the order they were requested.
    auto [paths, mode] = std::move(m_pending.front());
    m_pending.pop_front();
    m_loader = std::make_unique<FileBatchLoader>(m_reader);
    m_loader->start(std::move(paths), mode);
    m_batchStarted = QDateTime::currentMSecsSinceEpoch();
    // The wait cursor is set once for a whole chain of batches and is restored only when the queue
    // is empty.
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
    m_poll.start();
}

void DragDropListView::pollBatch()
{
    if (!m_loader)
        return;
    if (m_loader->isFinished()) {
        finishBatch();
        return;
    }
    const FileBatchLoader::Progress progress = m_loader->progress();
    // The dialog appears only after 400 ms: a batch started at time t shows none at a t+350 poll
    // and shows it at the t+400 poll.
    if (!m_progress && QDateTime::currentMSecsSinceEpoch() - m_batchStarted >= kProgressDelayMs) {
        m_progress = new QProgressDialog(window());
        m_progress->setWindowTitle(tr("Adding Files"));
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(0);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        // Cancelling the dialog cancels the loader; the batch still ends through finishBatch once
        // the loader reports finished.
        connect(m_progress, &QProgressDialog::canceled, this, [this] {
            if (m_loader)
                m_loader->cancel();
        });
        m_progress->show();
    }
    // After a cancel, the label and bar stop updating.
    if (m_progress && !m_loader->isCancelled()) {
        if (progress.listing) {
            m_progress->setLabelText(tr("Listing files... %1 found").arg(progress.filesFound));
            // A range of 0 to 0 shows a busy bar while the total is still unknown.
            m_progress->setRange(0, 0);
        } else {
            m_progress->setLabelText(tr("Reading PDF information... %1 of %2")
                                         .arg(progress.pdfDone)
                                         .arg(progress.pdfTotal));
            // Counts are clamped to INT_MAX because QProgressDialog takes int.
            m_progress->setRange(0, static_cast<int>(std::min<qsizetype>(progress.pdfTotal, INT_MAX)));
            m_progress->setValue(static_cast<int>(std::min<qsizetype>(progress.pdfDone, INT_MAX)));
        }
    }
}

void DragDropListView::finishBatch()
{
    // Polling stops and the loader is released before the records are committed.
    m_poll.stop();
    FileListItems records = m_loader->takeRecords();
    m_loader.reset();
    if (m_progress)
        m_progress->deleteLater();
    m_progress = nullptr;
    // The core takes the records, and then batchAdded tells listeners that the rows are in.
    m_core.commitBatch(std::move(records));
    Q_EMIT batchAdded();
    // A queued batch starts right away and keeps the wait cursor.
    if (!m_pending.empty()) {
        startNextBatch();
        return;
    }
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

// Blocks until every queued batch is committed. Each pass waits for the loader, polls so that a
// finished batch is committed and the next one started, and processes events so that queued
// signals run.
void DragDropListView::waitUntilAdded()
{
    while (isAdding()) {
        if (m_loader)
            m_loader->wait();
        pollBatch();
        QCoreApplication::processEvents();
    }
}

}  // namespace tamvero::filelists
