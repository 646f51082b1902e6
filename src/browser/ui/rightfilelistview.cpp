/*
 * Shows a folder's entries, or the mounted volumes, in a table and carries the commands that act
 * on them. A listing runs in BackgroundFolderListing; its deliveries, matched by generation, pile
 * up in m_arrived and join m_items and the model one timed turn at a time in addListedRows, while
 * PDF rows are queued to PdfColumnReader, whose results come back keyed by index in m_items. When
 * the lister has finished, finishListing applies the worker's order, any held sort clicks and any
 * newer sort, and endListing runs once sorting ends: filter, pending selection and whenListed
 * callbacks. The model only borrows pointers: m_items owns the records, and each new listing hands
 * the old ones to freeRecordsLater. CRightFileListCtrl turns keys, mouse clicks and drags into
 * calls on the view.
 */
#include "browser/ui/rightfilelistview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialog>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>
#include <QVBoxLayout>

#include <optional>

#include "browser/backgroundfolderlisting.h"
#include "browser/browserlistprofile.h"
#include "browser/fileoperations.h"
#include "browser/pdfcolumnreader.h"
#include "browser/statustexts.h"
#include "browser/ui/applicationchooserdialog.h"
#include "browser/ui/entrypropertiesdialog.h"
#include "browser/ui/recursivebuildingdialog.h"
#include "controls/listscrolling.h"
#include "controls/shellui.h"
#include "filelists/dragdata.h"
#include "filelists/filetypes.h"
#include "filelists/listworkers.h"
#include "filelists/rowset.h"
#include "filelists/pdfinforeader.h"
#include "filelists/ui/filefilterdialog.h"
#include "filelists/ui/listwarmup.h"
#include "filelists/ui/sortheaderctrl.h"
#include "platform/messagebox.h"
#include "platform/pathutil.h"
#include "platform/shellservices.h"
#include "platform/textconvert.h"

namespace tamvero::browser {

using filelists::FileListItem;
using filelists::FileListItems;

namespace {

// Startup modes with which the view serves a hand-off file list (m_servesShellInvokeList).
constexpr int kStartupListOneToOne = 1426;
constexpr int kStartupListAllToOne = 1428;

// Listed rows join the list in turns of the event loop, each with about
// this much work on the records (the turn's one model insertion and its PDF
// reads cost about as much again): the window keeps painting and taking
// input, and a large folder still fills within a second.
constexpr qint64 kListedRowsWorkNsPerTurn = 6'000'000;
constexpr std::size_t kListedRowsPerCheck = 512;  // rows between two looks at the clock

filelists::FilterChoices choicesOf(const filelists::CFileFilterDialog& dialog)
{
    return dialog.choices();
}

// More processes than this for one "Open With" are started only when the
// user confirms.
constexpr qsizetype kProcessesWithoutAsking = 10;

bool launchDetached(const LaunchCommand& command)
{
    // A bare program name is looked up on the PATH; an empty result means it was not found, and
    // nothing is started.
    const QString program = command.program.contains(u'/') ? command.program
                                                           : QStandardPaths::findExecutable(command.program);
    if (program.isEmpty())
        return false;
    // Answers false when the process could not be started; the caller then shows its "Can't start"
    // message.
    return QProcess::startDetached(program, command.arguments, command.workingFolder);
}

}  // namespace

// ---- The list control -------------------------------------------------------------

CRightFileListCtrl::CRightFileListCtrl(CRightFileListView* view) : QTableView(view), m_view(view)
{
    setObjectName(QStringLiteral("RightFileListCtrl"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the list for the window's next pane; the arrows move
    // between rows (and columns) inside it.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Rows keep a fixed height of the font's line plus 6 pixels; SetViewMode raises it for
    // 32-pixel icons.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Drops default to copy; startDrag and the drop handlers offer and accept copy only.
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(false);
    // A double click opens the focused row, just as Return does.
    connect(this, &QAbstractItemView::doubleClicked, view, [view] { view->OpenFocusedRow(); });
}

void CRightFileListCtrl::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    m_bHasFocus = true;
}

void CRightFileListCtrl::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    // A popup such as the context menu taking focus does not count as leaving the list, so
    // m_bHasFocus stays true while the menu is open.
    if (event->reason() != Qt::PopupFocusReason)
        m_bHasFocus = false;
}

void CRightFileListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Any key press drops a selection still waiting for a listing's end, so the user's own move is
    // not overridden when the listing ends.
    m_view->forgetPendingSelection();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_view->OpenFocusedRow();
        return;
    case Qt::Key_Backspace:
        m_view->UpOneLevel();
        return;
    case Qt::Key_F5:
        m_view->onCommand(browsercmd::Refresh);
        return;
    case Qt::Key_F2:
        m_view->onCommand(browsercmd::RenameFile);
        return;
    case Qt::Key_Delete:
        m_view->onCommand(browsercmd::DeleteFiles);
        return;
    default:
        break;
    }
    if (ctrl) {
        static const std::pair<int, int> kCtrlKeys[] = {
            {Qt::Key_A, browsercmd::SelectAll},         {Qt::Key_S, browsercmd::PdfSettings},
            {Qt::Key_N, browsercmd::RenameFile},        {Qt::Key_I, browsercmd::FileFilterOptions},
            {Qt::Key_R, browsercmd::RemoveFromList},    {Qt::Key_1, browsercmd::MoveUp},
            {Qt::Key_2, browsercmd::MoveDown}};
        // Ctrl with any other key falls through; type-ahead below rejects Ctrl, so such keys reach
        // the table's own handling.
        for (const auto& [key, command] : kCtrlKeys) {
            if (event->key() == key) {
                m_view->onCommand(command);
                return;
            }
        }
    }
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Only a printable, non-space character typed without Ctrl, Alt or Meta starts type-ahead;
    // Shift is allowed, so capitals count.
    if (plain && !text.isEmpty() && text.front().isPrint() && !text.front().isSpace()) {
        m_view->TypeAhead(text);
        return;
    }
    QTableView::keyPressEvent(event);
}

void CRightFileListCtrl::keyReleaseEvent(QKeyEvent* event)
{
    QTableView::keyReleaseEvent(event);
    // Each key release and each mouse release tell the window the list is active and that its
    // status figures may have changed.
    Q_EMIT m_view->activated();
    Q_EMIT m_view->statusFiguresChanged();
}

void CRightFileListCtrl::mousePressEvent(QMouseEvent* event)
{
    // A click also drops a selection waiting for the listing's end.
    m_view->forgetPendingSelection();
    QTableView::mousePressEvent(event);
}

void CRightFileListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    Q_EMIT m_view->activated();
    Q_EMIT m_view->statusFiguresChanged();
}

void CRightFileListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    Q_EMIT m_view->activated();
    Q_EMIT m_view->statusFiguresChanged();
    m_view->showContextMenu(event->globalPos());
}

void CRightFileListCtrl::startDrag(Qt::DropActions)
{
    // The ".." row is never dragged; a selection holding only that row starts no drag.
    const QStringList paths = m_view->selectedPathsWithoutParent();
    if (paths.isEmpty())
        return;
    auto* drag = new QDrag(this);
    // The mime data's ownership passes to the QDrag.
    drag->setMimeData(filelists::makeDragMimeData(paths).release());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool CRightFileListCtrl::acceptsDrop(const QDropEvent& event) const
{
    // A drag that started in this list is never dropped back onto it.
    return event.source() != this && event.mimeData() && !filelists::droppedPaths(*event.mimeData()).isEmpty();
}

// Entering is judged as a move, so a drag is accepted or refused by the same rule from its first
// event.
void CRightFileListCtrl::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void CRightFileListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrop(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CRightFileListCtrl::dropEvent(QDropEvent* event)
{
    if (!acceptsDrop(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Only the dropped paths are passed on; OnDropPaths decides what to show.
    m_view->OnDropPaths(filelists::droppedPaths(*event->mimeData()));
}

// ---- The view -------------------------------------------------------------------------

CRightFileListView::CRightFileListView(int startupMode, platform::ProfileStore& profile, QWidget* parent)
    : QWidget(parent), m_profile(profile),
      m_core(std::make_unique<filelists::FileListCore>(browserListProfile())),
      m_ctrl(new CRightFileListCtrl(this)), m_sortHeader(new filelists::CSortHeaderCtrl(m_ctrl)),
      m_dlgFileFilter(std::make_unique<filelists::CFileFilterDialog>()),
      m_servesShellInvokeList(startupMode == kStartupListOneToOne || startupMode == kStartupListAllToOne)
{
    setObjectName(QStringLiteral("RightFileListView"));
    m_ctrl->setModel(m_core->model());
    controls::keepSidewaysPositionAcrossResets(m_ctrl);
    // The core's selection model replaces the table's own, so the core's selectedRows and the
    // highlighted rows agree.
    m_ctrl->setSelectionModel(m_core->selectionModel());
    m_sortHeader->SubclassListHeader(m_ctrl);
    const auto& columns = browserListProfile().columns;
    // Each column starts at the width its profile entry gives.
    for (int i = 0; i < int(columns.size()); ++i)
        m_ctrl->setColumnWidth(i, columns[std::size_t(i)].width);
    // A list start's window is never shown: its lists are warmed up only if
    // one ever is (showEvent).
    if (!m_servesShellInvokeList)
        filelists::prepareFirstListing();
    // Folder rows, with the ".." row told apart, get folder icons; every other row gets an icon
    // chosen by its file name.
    m_core->model()->setDecorationProvider([](const FileListItem& item) -> QVariant {
        if (item.isFolder())
            return controls::folderIcon(item.isParentRow());
        return controls::fileTypeIcon(item.szFileName);
    });
    // Header clicks go through sortByColumn, which holds clicks made before any rows have arrived.
    connect(m_sortHeader, &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    connect(m_core.get(), &filelists::FileListCore::sortArrowChanged, this,
            [this](int column, int image) { m_sortHeader->SetSortArrow(column, image); });
    connect(m_core.get(), &filelists::FileListCore::ensureVisibleRequested, this,
            [this](int row) { controls::revealRow(m_ctrl, row); });
    connect(m_core->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Q_EMIT statusFiguresChanged(); });
    connect(m_core.get(), &filelists::FileListCore::rowsChanged, this, [this] { Q_EMIT statusFiguresChanged(); });
    // The busy cursor also shows while the core sorts, not only while a listing runs.
    connect(m_core.get(), &filelists::FileListCore::sortingChanged, this, &CRightFileListView::updateBusyCursor);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ctrl);
    setFocusProxy(m_ctrl);

    m_dlgFileFilter->LoadSettings(QStringLiteral("File Filter"), QStringLiteral("Criteria"), m_profile);
    // The loaded filter settings become the core's filter choices before anything is listed.
    m_core->setFilterChoices(choicesOf(*m_dlgFileFilter));

    // The engine's PDF reader is the default; setPdfInfoReader can replace it.
    setPdfInfoReader(filelists::enginePdfInfoReader());
    m_lister = std::make_unique<BackgroundFolderListing>();
    connect(m_lister.get(), &BackgroundFolderListing::rowsArrived, this,
            [this](quint64 generation) { onRowsDelivered(generation, false); });
    connect(m_lister.get(), &BackgroundFolderListing::finished, this,
            [this](quint64 generation, bool) { onRowsDelivered(generation, true); });
    m_addRows.setInterval(0);
    // A zero-interval single-shot timer lets addListedRows run again on a later turn of the event
    // loop, after pending painting and input.
    m_addRows.setSingleShot(true);
    connect(&m_addRows, &QTimer::timeout, this, &CRightFileListView::addListedRows);
    m_listingProgress.setInterval(100);
    // While a listing runs, the status figures, including the found count, are refreshed every 100
    // ms.
    connect(&m_listingProgress, &QTimer::timeout, this, [this] { Q_EMIT statusFiguresChanged(); });
    m_repaint.setInterval(100);
    m_repaint.setSingleShot(true);
    // PDF results arriving in a burst cause at most one repaint of all rows per 100 ms, not one
    // per result.
    connect(&m_repaint, &QTimer::timeout, this, [this] {
        if (m_core->rowCount() > 0)
            m_core->model()->rowsUpdated(0, m_core->rowCount() - 1);
    });

    namespace b = browsercmd;
    // Commands on the selection need a selected row; commands on all rows need a row other than
    // "..".
    auto selected = [this](platform::CmdUI& ui) { ui.setEnabled(!m_core->selectedRows().empty()); };
    auto notOnlyParent = [this](platform::CmdUI& ui) { ui.setEnabled(hasRowOtherThanParent()); };
    m_commands.on(b::Open, [this] { OpenFocusedRow(); });
    m_commands.onUpdate(b::Open, selected);
    m_commands.on(b::SelectAll, [this] { m_core->OnSelectAll(); });
    m_commands.onUpdate(b::SelectAll, notOnlyParent);
    m_commands.on(b::Refresh, [this] { OnRefresh(); });
    m_commands.on(b::BuildAll, [this] { Q_EMIT buildRequested(true); });
    m_commands.onUpdate(b::BuildAll, notOnlyParent);
    m_commands.on(b::BuildSelected, [this] { Q_EMIT buildRequested(false); });
    m_commands.onUpdate(b::BuildSelected, selected);
    m_commands.on(b::PdfSettings, [this] { Q_EMIT pdfSettingsRequested(); });
    m_commands.on(b::RecursiveBuilding, [this] { Q_EMIT recursiveBuildingToggled(); });
    m_commands.onUpdate(b::RecursiveBuilding, [this](platform::CmdUI& ui) {
        // An unset m_recursiveBuildingState leaves the item unchecked.
        ui.setChecked(m_recursiveBuildingState && m_recursiveBuildingState());
    });
    m_commands.on(b::FileFilterOptions, [this] { ShowFileFilterOptions(); });
    // Enabled whenever the view holds any record, the ".." row included.
    m_commands.onUpdate(b::FileFilterOptions, [this](platform::CmdUI& ui) { ui.setEnabled(!m_items.empty()); });
    m_commands.on(b::DeleteFiles, [this] { OnDeleteFiles(); });
    m_commands.onUpdate(b::DeleteFiles, selected);
    m_commands.on(b::RenameFile, [this] { OnRenameFile(); });
    m_commands.onUpdate(b::RenameFile, selected);
    m_commands.on(b::OpenInFileManager, [this] {
        const FileListItem* item = focusedRecord();
        // A focused folder row opens that folder; anything else opens the folder being shown.
        const QString folder = item && item->isFolder() ? item->pszFullPath : m_strCurrentFolder;
        if (!folder.isEmpty())
            (m_open ? m_open : controls::openWithDefaultApplication)(folder);
    });
    m_commands.on(b::CopyPath, [this] {
        QStringList paths;
        for (const FileListItem* item : selectedRecordsWithoutParent())
            paths << item->pszFullPath;
        if (!paths.isEmpty())
            QApplication::clipboard()->setText(paths.join(u'\n'));
    });
    m_commands.onUpdate(b::CopyPath, selected);
    m_commands.on(b::Properties, [this] { ShowProperties(); });
    m_commands.onUpdate(b::Properties, selected);
    // Moving and removing act on the rows shown only; the next listing
    // brings back the folder's own order.
    m_commands.on(b::MoveUp, [this] { m_core->OnMoveUp(); });
    m_commands.on(b::MoveDown, [this] { m_core->OnMoveDown(); });
    m_commands.on(b::RemoveFromList, [this] { m_core->OnRemoveFromList(); });
    m_commands.on(b::ApplyFileFilter, [this] {
        m_filterWhenListed = m_listing;  // the rows still to come are filtered too
        // With the volumes shown, the filter leaves the list unchanged.
        if (!m_showingDrives)
            m_core->ApplyFileFilter();
        Q_EMIT statusFiguresChanged();
    });
    // The menu variants run the same commands as the keys but are enabled only while a row is
    // selected.
    for (const auto& [menuCommand, command] : {std::pair{b::MoveUpMenu, b::MoveUp}, std::pair{b::MoveDownMenu, b::MoveDown},
                                               std::pair{b::RemoveFromListMenu, b::RemoveFromList}}) {
        m_commands.on(menuCommand, [this, command = command] { onCommand(command); });
        m_commands.onUpdate(menuCommand, selected);
    }
    static constexpr int kViewCommands[] = {b::ViewIcons, b::ViewSmallIcons, b::ViewList, b::ViewDetails};
    for (unsigned i = 0; i < 4; ++i) {
        // Indexes 0 to 3 pick icons, small icons, list or details in SetViewMode.
        m_commands.on(kViewCommands[i], [this, i] { SetViewMode(i); });
        m_commands.onUpdate(kViewCommands[i], [this, i](platform::CmdUI& ui) {
            ui.setChecked(m_viewMode == kViewIcons + 2 * int(i));
        });
    }
    for (const filelists::SortCommand& sort : browserListProfile().sortCommands) {
        m_commands.on(sort.command, [this, column = sort.column] { sortByColumn(column); });
        m_commands.onUpdate(sort.command, [this, column = sort.column](platform::CmdUI& ui) {
            // A sort item is checked while its column has any sort direction.
            ui.setChecked(m_core->sortState().direction(column) != filelists::SortState::kNone);
        });
    }
    for (const auto& [command, degrees] : {std::pair{filelists::cmd::Rotate0, u"0"},
                                           std::pair{filelists::cmd::Rotate90, u"90"},
                                           std::pair{filelists::cmd::Rotate180, u"180"},
                                           std::pair{filelists::cmd::Rotate270, u"270"}}) {
        // The rotation is handed to the core as its degrees text.
        m_commands.on(command, [this, text = QString::fromUtf16(degrees)] { m_core->OnSetRotation(text); });
    }
}

CRightFileListView::~CRightFileListView()
{
    // No result may arrive at a half-destroyed view.
    m_lister.reset();
    m_pdfReader.reset();
    // A large listing's records take a while to free: not on the GUI thread.
    // Nothing reads them any more (the list shows nothing between here and
    // its own end).
    filelists::freeRecordsLater(std::move(m_items));
    // Records still waiting to join the list, and the recursive scan's records, are freed off the
    // GUI thread the same way.
    filelists::freeRecordsLater(std::move(m_arrived));
    filelists::freeRecordsLater(std::move(m_recursive));
}

void CRightFileListView::showEvent(QShowEvent* event)
{
    // The warm-up skipped in the constructor for a list start runs here, once the view is shown.
    filelists::prepareFirstListing();
    QWidget::showEvent(event);
}

void CRightFileListView::setPdfInfoReader(filelists::PdfInfoReader reader)
{
    m_pdfReader = std::make_unique<PdfColumnReader>(std::move(reader));
    // The reader's results reach applyPdfInfo, which keeps only those of the current generation.
    connect(m_pdfReader.get(), &PdfColumnReader::infoReady, this, &CRightFileListView::applyPdfInfo);
}

void CRightFileListView::setListingStreamAfterMs(int ms) { m_lister->setStreamAfterMs(ms); }

int CRightFileListView::pendingPdfReads() const { return m_pdfReader ? m_pdfReader->pending() : 0; }

// ---- Listing ------------------------------------------------------------------------

void CRightFileListView::clearListing()
{
    // After this m_listing is false, so onRowsDelivered drops whatever the cancelled lister still
    // delivers; restarting the PDF reader on no jobs gives it a new generation, which applyPdfInfo
    // checks.
    m_lister->cancel();
    m_pdfGeneration = m_pdfReader->start({});
    m_addRows.stop();
    m_listingProgress.stop();
    m_listing = false;
    m_listingComplete = false;
    m_listedOrder.clear();
    m_sortClicksWaiting.clear();
    m_selectWhenListed.reset();
    m_selectFirstWhenListed = false;
    m_filterWhenListed = false;
    m_whenListed.clear();
    // The model lets go of its borrowed pointers before the records they point to are handed off
    // to be freed.
    m_core->setBorrowedRows({});
    updateBusyCursor();
    filelists::freeRecordsLater(std::move(m_items));
    // The moved-from vectors are cleared so that they are surely empty for the next listing.
    m_items.clear();
    filelists::freeRecordsLater(std::move(m_arrived));
    m_arrived.clear();
    m_arrivedNext = 0;
    // m_arrivedNext and m_firstEntry index into the emptied vectors and start again from zero.
    m_firstEntry = 0;
}

// Shows a complete set of rows at once (the volumes), owned by m_items, with no streaming.
void CRightFileListView::showRows(FileListItems rows, bool applyFilter)
{
    clearListing();
    m_items = std::move(rows);
    std::vector<FileListItem*> display;
    display.reserve(m_items.size());
    for (const auto& item : m_items)
        display.push_back(item.get());
    m_core->setBorrowedRows(std::move(display));
    // One row or none needs no sorting.
    if (m_core->rowCount() > 1)
        m_core->ResortItems();
    // The automatic filter applies only when the caller asks for filtering.
    if (applyFilter && m_dlgFileFilter->GetFiltFileAutomatically())
        m_core->ApplyFileFilter();
    // PDF jobs are keyed by each record's index in m_items, which applyPdfInfo looks up.
    startPdfReads();
    Q_EMIT statusFiguresChanged();
}

void CRightFileListView::ListFolder(const QString& folder)
{
    m_showingDrives = false;
    clearListing();
    // The ".." row, when the folder has one, shows at once and sits before m_firstEntry. Position
    // p in the worker's order is then m_items[m_firstEntry + p]; with a ".." row, m_firstEntry is
    // 1 and position 0 is m_items[1].
    if (filelists::FileListItemPtr parent = makeParentRow(folder)) {
        m_items.push_back(std::move(parent));
        m_core->setBorrowedRows({m_items.front().get()});
    }
    m_firstEntry = m_items.size();
    // The worker sorts as the list would: by the sort column in force.
    const filelists::SortState& sort = m_core->sortState();
    // The sort sent to the worker is remembered, so finishListing can tell whether the user
    // changed it meanwhile.
    m_listingSortColumn = sort.activeColumn();
    m_listingSortDirection = sort.direction(m_listingSortColumn);
    std::optional<BackgroundFolderListing::Sort> order;
    // With no active sort column (a negative one), no order is asked of the worker.
    if (m_listingSortColumn >= 0)
        order = BackgroundFolderListing::Sort{m_core->profile().columns[std::size_t(m_listingSortColumn)].content,
                                              m_listingSortDirection == filelists::SortState::kAscending};
    m_listing = true;
    // The generation returned here is the one onRowsDelivered and finishListing accept.
    m_listingGeneration = m_lister->start(folder, m_listingOptions, order);
    m_listingProgress.start();
    updateBusyCursor();
    Q_EMIT statusFiguresChanged();
    // The signal carries m_strCurrentFolder, not the folder argument.
    Q_EMIT folderListed(m_strCurrentFolder);
}

void CRightFileListView::onRowsDelivered(quint64 generation, bool complete)
{
    // Deliveries of a replaced listing, or arriving after the listing was cleared, are dropped.
    if (generation != m_listingGeneration || !m_listing)
        return;
    FileListItems rows = m_lister->takeRows();
    if (complete) {
        m_listingComplete = true;
        m_listedOrder = m_lister->takeOrder();
        m_listingProgress.stop();
    }
    // Rows already moved out of m_arrived are erased first, so new rows queue behind those still
    // waiting. Example: of 1000 rows, 600 have joined; those 600 go, m_arrivedNext returns to 0
    // and the remaining 400 stay ahead of the new rows.
    m_arrived.erase(m_arrived.begin(), m_arrived.begin() + std::ptrdiff_t(m_arrivedNext));
    m_arrivedNext = 0;
    filelists::appendRecords(m_arrived, std::move(rows));
    m_items.reserve(m_items.size() + m_arrived.size());  // the turns then only move pointers
    // A scheduled turn will take the new rows; without one, a turn runs at once.
    if (!m_addRows.isActive())
        addListedRows();
}

void CRightFileListView::addListedRows()
{
    QElapsedTimer turn;
    turn.start();
    // Rows are filtered while they stream when the filter command was given during this listing or
    // the filter applies automatically.
    const bool filter = m_filterWhenListed || m_dlgFileFilter->GetFiltFileAutomatically();
    const filelists::FilterChoices& choices = m_core->filterChoices();
    std::vector<FileListItem*> shown;
    std::vector<PdfColumnReader::Job> reads;
    // The clock is checked only every 512 rows, so a turn can pass its 6 ms by up to 511 rows'
    // work; each turn moves at least 512 rows when that many are waiting.
    while (m_arrivedNext < m_arrived.size() && turn.nsecsElapsed() < kListedRowsWorkNsPerTurn) {
        const std::size_t end = std::min(m_arrived.size(), m_arrivedNext + kListedRowsPerCheck);
        for (; m_arrivedNext < end; ++m_arrivedNext) {
            FileListItem* item = m_arrived[m_arrivedNext].get();
            // The key is the record's index in m_items before it is pushed, matching the lookup in
            // applyPdfInfo.
            const int key = int(m_items.size());
            m_items.push_back(std::move(m_arrived[m_arrivedNext]));
            if (!item->isFolder() && filelists::isPdfName(item->szFileName))
                reads.emplace_back(key, item->pszFullPath);
            // Filtered-out rows still join m_items, which owns every record, but not the model.
            if (!filter || !choices.IsFilteredOut(*item))
                shown.push_back(item);
        }
    }
    // One model insertion per turn covers all the rows shown in that turn.
    m_core->appendBorrowedRows(shown);
    // Sort clicks held while the list had at most one row apply as soon as rows exist.
    applyWaitingSortClicks();
    if (!reads.empty())
        m_pdfReader->add(std::move(reads));
    // Leftover rows wait for the next turn; only when m_arrived is used up and the lister has
    // finished does finishListing run.
    if (m_arrivedNext < m_arrived.size()) {
        m_addRows.start();
        return;
    }
    m_arrived.clear();
    m_arrivedNext = 0;
    if (m_listingComplete)
        finishListing();
}

void CRightFileListView::whenListed(QObject* context, std::function<void()> then)
{
    // A null context or an empty callback is ignored.
    if (!context || !then)
        return;
    // During a listing the callback waits for endListing, which skips it if its context then tests
    // false; otherwise it runs now.
    if (m_listing)
        m_whenListed.emplace_back(context, std::move(then));
    else
        then();
}

void CRightFileListView::showListedOrder()
{
    const std::vector<int> order = std::exchange(m_listedOrder, {});
    // Only the rows shown take the new order: rows the user removed from
    // the list, and rows the filter left out, while they streamed stay out.
    // The rows shown are records of this listing, each once: when there
    // are as many as records, every record is shown and none is looked up.
    const std::vector<FileListItem*>& shownRows = m_core->GetItemPointers();
    // Example: a ".." row plus 500 entries, all shown; both sizes are 501, the RowSet stays empty
    // and every lookup is skipped.
    const bool allShown = shownRows.size() == m_items.size();
    const filelists::RowSet shown =
        allShown ? filelists::RowSet() : filelists::RowSet(shownRows.begin(), shownRows.end());
    const auto isShown = [&](const FileListItem* item) { return allShown || shown.contains(item); };
    std::vector<FileListItem*> rows;
    rows.reserve(shownRows.size());
    // Rows before m_firstEntry, the ".." row, keep their place at the front.
    for (std::size_t i = 0; i < m_firstEntry; ++i) {
        if (isShown(m_items[i].get()))
            rows.push_back(m_items[i].get());
    }
    // The order holds positions among the folder's entries, offset into m_items by m_firstEntry.
    for (int position : order) {
        FileListItem* item = m_items[m_firstEntry + std::size_t(position)].get();
        if (isShown(item))
            rows.push_back(item);
    }
    m_core->reorderRows(std::move(rows));
    // The current row is brought back into view after the rows have moved.
    const QModelIndex current = m_core->selectionModel()->currentIndex();
    if (current.isValid())
        m_ctrl->scrollTo(current);
}

void CRightFileListView::sortByColumn(int column)
{
    // While listing with at most the ".." row, a click has nothing to sort and is held until rows
    // arrive.
    if (m_listing && m_core->rowCount() <= 1) {
        m_sortClicksWaiting.push_back(column);
        return;
    }
    m_core->SortItems(column);
}

void CRightFileListView::applyWaitingSortClicks()
{
    if (m_sortClicksWaiting.empty() || m_core->rowCount() <= 1)
        return;
    for (int column : std::exchange(m_sortClicksWaiting, {}))
        m_core->SortItems(column);
}

void CRightFileListView::finishListing()
{
    if (!m_listedOrder.empty())
        showListedOrder();
    // Clicks that found no rows to sort count now, or (a listing of one row
    // or none) as they would have then: not at all.
    applyWaitingSortClicks();
    m_sortClicksWaiting.clear();
    // A sort the user chose while the rows were arriving covers them all.
    const filelists::SortState& sort = m_core->sortState();
    const int column = sort.activeColumn();
    // Compared with the sort handed to the worker in ListFolder: an unchanged sort means the
    // worker's order already holds.
    if (column != m_listingSortColumn || sort.direction(column) != m_listingSortDirection)
        m_core->ResortItems();
    // endListing waits for the core's sorting to finish; if the listing was cleared or replaced
    // meanwhile, the generation or m_listing check keeps this callback from ending it.
    m_core->whenSorted(this, [this, generation = m_listingGeneration] {
        if (m_listing && generation == m_listingGeneration)
            endListing();
    });
}

void CRightFileListView::endListing()
{
    m_listing = false;
    m_listingComplete = false;
    updateBusyCursor();
    if (std::exchange(m_filterWhenListed, false))
        m_core->ApplyFileFilter();  // as the filter command does: row 0 selected
    else if (m_dlgFileFilter->GetFiltFileAutomatically())
        SelectFirstRowUnlessSelected();
    // A pending selection comes after filtering, so it picks among the rows that remain.
    applyPendingSelection();
    Q_EMIT statusFiguresChanged();
    Q_EMIT listingFinished(m_strCurrentFolder);
    // The callbacks are taken out first; with m_listing now false, any that calls whenListed again
    // runs at once.
    for (auto& [context, then] : std::exchange(m_whenListed, {})) {
        if (context)
            then();
    }
}

void CRightFileListView::updateBusyCursor()
{
    // The busy cursor shows on the table's viewport only, not on the whole window.
    if (m_listing || m_core->isSorting())
        m_ctrl->viewport()->setCursor(Qt::BusyCursor);
    else
        m_ctrl->viewport()->unsetCursor();
}

void CRightFileListView::applyPendingSelection()
{
    const std::optional<QString> name = std::exchange(m_selectWhenListed, std::nullopt);
    const bool first = std::exchange(m_selectFirstWhenListed, false);
    // A pending name wins over selecting the first row.
    if (name)
        SelectItemByName(*name);
    else if (first)
        SelectFirstRowUnlessSelected();
}

void CRightFileListView::forgetPendingSelection()
{
    m_selectWhenListed.reset();
    m_selectFirstWhenListed = false;
}

void CRightFileListView::ListDrives()
{
    m_showingDrives = true;
    FileListItems rows;
    // Each volume becomes a folder row sized by its total bytes; GetFileIndexList and
    // GetFileListItem answer nothing while volumes are shown.
    for (const platform::VolumeInfo& volume : platform::mountedVolumes()) {
        auto row = std::make_unique<FileListItem>();
        row->pszFullPath = volume.rootPath;
        row->szFileName = volume.displayName;
        row->dwAttributes = filelists::kAttributeDirectory;
        row->nFileSize = volume.totalBytes;
        row->szTypeName = volume.typeName;
        row->iIcon = filelists::FileTypeTable::kFolderIndex;
        row->szRotation.clear();
        rows.push_back(std::move(row));
    }
    // Volumes are never filtered.
    showRows(std::move(rows), false);
    // An empty path tells listeners that "Computer" is shown.
    Q_EMIT folderListed(QString());
}

void CRightFileListView::startPdfReads()
{
    std::vector<PdfColumnReader::Job> jobs;
    for (int i = 0; i < int(m_items.size()); ++i) {
        const FileListItem& item = *m_items[std::size_t(i)];
        if (!item.isFolder() && filelists::isPdfName(item.szFileName))
            jobs.emplace_back(i, item.pszFullPath);
    }
    m_pdfGeneration = m_pdfReader->start(std::move(jobs));
}

void CRightFileListView::applyPdfInfo(quint64 generation, int key, const filelists::PdfInfoTexts& texts)
{
    // Results of an older generation, or with a key outside m_items, are dropped.
    if (generation != m_pdfGeneration || key < 0 || key >= int(m_items.size()))
        return;
    m_items[std::size_t(key)]->setPdfTexts(texts);
    // Repaints are gathered by the single-shot timer instead of one per result.
    if (!m_repaint.isActive())
        m_repaint.start();
}

void CRightFileListView::SelectItemByName(const QString& name)
{
    // During a listing the name is kept and applyPendingSelection selects it at the end.
    if (m_listing) {
        m_selectWhenListed = name;
        return;
    }
    // A name that is not found selects row 0.
    int found = 0;
    const auto& rows = m_core->GetItemPointers();
    for (int i = 0; i < int(rows.size()); ++i) {
        if (rows[std::size_t(i)]->szFileName == name) {
            found = i;
            break;
        }
    }
    if (rows.empty())
        return;
    // The found row becomes both the selection and the current row.
    m_core->setSelectedRows({found}, found);
    m_ctrl->scrollTo(m_core->model()->index(found, 0));
}

void CRightFileListView::SelectFirstRowUnlessSelected()
{
    if (m_listing) {
        m_selectFirstWhenListed = true;
        return;
    }
    // Row 0 is selected only when the list has rows and nothing is selected yet.
    if (m_core->rowCount() > 0 && m_core->selectedRows().empty())
        m_core->setSelectedRows({0}, 0);
}

// ---- View mode, filter ----------------------------------------------------------------

void CRightFileListView::LoadViewMode(const QString& section, const QString& prefix, int* mode)
{
    // With a section, prefix or pointer missing, nothing is read or remembered; otherwise the
    // place is kept for SaveSettings and the mode is read, 0 when absent.
    if (section.isEmpty() || prefix.isEmpty() || !mode)
        return;
    m_viewSection = section;
    m_viewPrefix = prefix;
    *mode = m_profile.getProfileInt(section, prefix + QStringLiteral("_FileListViewMode"), 0);
}

void CRightFileListView::SetViewMode(unsigned index)
{
    static constexpr int kCodes[] = {kViewIcons, kViewSmallIcons, kViewList, kViewDetails};
    // An index above 3 clamps to the details mode.
    m_viewMode = kCodes[qMin(index, 3u)];
    // A table shows every mode; the icon and list modes keep the name column only.
    const bool details = m_viewMode == kViewDetails;
    // Column 0, the name, always stays visible.
    for (int column = 1; column < m_core->model()->columnCount(); ++column)
        m_ctrl->setColumnHidden(column, !details);
    m_ctrl->horizontalHeader()->setVisible(details);
    const int iconSize = m_viewMode == kViewIcons ? 32 : 16;
    m_ctrl->setIconSize(QSize(iconSize, iconSize));
    // The row height fits the larger of the icon and the font's line, plus 6 pixels.
    m_ctrl->verticalHeader()->setDefaultSectionSize(qMax(iconSize, m_ctrl->fontMetrics().height()) + 6);
    Q_EMIT settingsChanged();
}

void CRightFileListView::SaveSettings()
{
    m_dlgFileFilter->SaveSettings();
    // Filter settings are always saved; the view mode is saved only after LoadViewMode has given a
    // place.
    if (m_viewSection.isEmpty() || m_viewPrefix.isEmpty())
        return;
    m_profile.writeProfileInt(m_viewSection, m_viewPrefix + QStringLiteral("_FileListViewMode"), m_viewMode);
}

void CRightFileListView::ShowPDFFilesOnly(bool pdfOnly)
{
    m_pdfFilesOnly = pdfOnly;
    filelists::CFileFilterDialog& dialog = *m_dlgFileFilter;
    // Every image type is switched off, PDF follows pdfOnly and filtering becomes automatic; the
    // new choices then take effect through a fresh listing.
    dialog.SetFilterType(pdfOnly ? 1 : 0);
    dialog.SetShowJPGFile(false);
    dialog.SetShowJPG2KFile(false);
    dialog.SetShowTIFFile(false);
    dialog.SetShowBMPFile(false);
    dialog.SetShowPNGFile(false);
    dialog.SetShowGIFFile(false);
    dialog.SetShowPDFFile(pdfOnly);
    dialog.SetFiltFileAutomatically(true);
    dialog.EnableAutoApplyOption(true);
    m_core->setFilterChoices(choicesOf(dialog));
    Q_EMIT settingsChanged();
    OnRefresh();
}

int CRightFileListView::ShowFileFilterOptions()
{
    const int result = m_dlgFileFilter->DoModal();
    // Only an accepted dialog changes the filter choices and relists.
    if (result == QDialog::Accepted) {
        m_core->setFilterChoices(choicesOf(*m_dlgFileFilter));
        Q_EMIT settingsChanged();
        OnRefresh();
    }
    return result;
}

// ---- Status figures ---------------------------------------------------------------------

int CRightFileListView::GetFileCount() const { return int(GetFileIndexList(true).size()); }

int CRightFileListView::GetSelectedFileCount() const { return int(GetFileIndexList(false).size()); }

QString CRightFileListView::totalFilesStatusText() const
{
    // While the lister runs, its found count is shown; after that, the records in m_items past
    // m_firstEntry plus those still waiting in m_arrived. Example: a ".." row and 300 joined
    // entries, with 200 delivered of which 50 have joined: 301 - 1 + 200 - 50 = 450.
    if (m_listing)
        return listingText(m_lister->isRunning()
                               ? m_lister->found()
                               : int(m_items.size() - m_firstEntry + m_arrived.size() - m_arrivedNext));
    std::uint64_t bytes = 0;
    // Only files count toward the total; folders never appear in GetFileIndexList.
    const FileIndexList rows = GetFileIndexList(true);
    for (int row : rows)
        bytes += m_core->GetItem(row)->nFileSize;
    return totalFilesText(bytes, int(rows.size()));
}

QString CRightFileListView::selectedFilesStatusText() const
{
    std::uint64_t bytes = 0;
    const FileIndexList rows = GetFileIndexList(false);
    for (int row : rows)
        bytes += m_core->GetItem(row)->nFileSize;
    return selectedFilesText(bytes, int(rows.size()));
}

// ---- Build sources -----------------------------------------------------------------------

FileIndexList CRightFileListView::GetFileIndexList(bool all) const
{
    FileIndexList rows;
    // With the volumes shown there are no files.
    if (m_showingDrives)
        return rows;
    if (all) {
        // All rows are taken in display order, the selected ones in the order selectedRows gives.
        for (int row = 0; row < m_core->rowCount(); ++row) {
            if (!m_core->GetItem(row)->isFolder())
                rows.push_back(row);
        }
    } else {
        for (int row : m_core->selectedRows()) {
            if (!m_core->GetItem(row)->isFolder())
                rows.push_back(row);
        }
    }
    return rows;
}

const FileListItem* CRightFileListView::GetFileListItem(int index) const
{
    const FileListItem* item = m_core->GetItem(index);
    // Folders, and every row while volumes are shown, answer null.
    return item && !item->isFolder() && !m_showingDrives ? item : nullptr;
}

QString CRightFileListView::GetEnabledExtensions() const { return m_core->GetEnabledExtensions(); }

std::vector<const FileListItem*> CRightFileListView::selectedRecords() const
{
    std::vector<const FileListItem*> rows;
    for (int row : m_core->selectedRows())
        rows.push_back(m_core->GetItem(row));
    return rows;
}

bool CRightFileListView::RunRecursiveReading(bool all)
{
    // Earlier results are dropped first, so a refused run leaves none behind.
    FreeRecursiveItems();
    if (m_showingDrives || m_strCurrentFolder.isEmpty())
        return false;
    // A set m_scanRunner replaces the dialog entirely.
    if (m_scanRunner)
        return m_scanRunner(*this, all);
    CRecursiveBuildingDialog dialog(window());
    // For all rows the current folder is scanned; otherwise the selected records are, and the
    // folder is passed empty.
    const bool complete = dialog.RunScan(all ? std::vector<const FileListItem*>{} : selectedRecords(),
                                         all ? m_strCurrentFolder : QString());
    // The records are kept after Cancel too: what was found until then.
    m_recursive = dialog.takeRecords();
    return complete;
}

int CRightFileListView::GetRecursiveFileCount() const { return int(m_recursive.size()); }

const FileListItem* CRightFileListView::GetRecursiveFileListItem(int index) const
{
    return index >= 0 && index < int(m_recursive.size()) ? m_recursive[std::size_t(index)].get() : nullptr;
}

void CRightFileListView::FreeRecursiveItems() { m_recursive.clear(); }

// ---- Hand-off list ------------------------------------------------------------------------

bool CRightFileListView::OpenShellInvokeFileList(const QString& path, QString* problem)
{
    // Only a view created with a list-start mode loads a hand-off list; any other reports why.
    if (!m_servesShellInvokeList) {
        if (problem)
            *problem = QStringLiteral("the program was not started with a file list");
        return false;
    }
    m_shellInvoke.SetFileListPath(path);
    return m_shellInvoke.LoadShellInvokeFileList(problem);
}

// ---- Commands ---------------------------------------------------------------------------------

bool CRightFileListView::onCommand(platform::CommandId id) { return m_commands.onCommand(id); }

bool CRightFileListView::onUpdateCommandUI(platform::CmdUI& ui) { return m_commands.onUpdateCommandUI(ui); }

const FileListItem* CRightFileListView::focusedRecord() const
{
    // firstSelectedFocusedRow is asked first; when it answers a negative row, the first selected
    // row is used, and null with no selection.
    int row = m_core->firstSelectedFocusedRow();
    if (row < 0) {
        const std::vector<int> rows = m_core->selectedRows();
        if (rows.empty())
            return nullptr;
        row = rows.front();
    }
    return m_core->GetItem(row);
}

bool CRightFileListView::hasRowOtherThanParent() const
{
    const int rows = m_core->rowCount();
    // A list holding only the ".." row counts as empty.
    return rows > 1 || (rows == 1 && !m_core->GetItem(0)->isParentRow());
}

std::vector<const FileListItem*> CRightFileListView::selectedRecordsWithoutParent() const
{
    std::vector<const FileListItem*> rows = selectedRecords();
    std::erase_if(rows, [](const FileListItem* item) { return item->isParentRow(); });
    return rows;
}

void CRightFileListView::OpenFocusedRow()
{
    const FileListItem* item = focusedRecord();
    if (!item)
        return;
    // The ".." row goes up one level; a folder navigates, its path remembered in
    // m_strItemToSelect; a file opens with m_open or, unset, the default application.
    if (item->isParentRow()) {
        UpOneLevel();
    } else if (item->isFolder()) {
        m_strItemToSelect = item->pszFullPath;
        Q_EMIT navigateRequested(item->pszFullPath);
    } else {
        (m_open ? m_open : controls::openWithDefaultApplication)(item->pszFullPath);
    }
}

void CRightFileListView::UpOneLevel()
{
    if (m_showingDrives)
        return;
    const QString current = platform::withoutTrailingSeparator(m_strCurrentFolder);
    // Going up from the root, "/" or an empty path, shows "Computer".
    if (current.isEmpty() || current == u"/") {
        m_strItemToSelect.clear();
        Q_EMIT navigateRequested(QString());
        return;
    }
    // Example: from /data/projects/docs it navigates to /data/projects and selects "docs", at once
    // or, while the new listing runs, when it ends.
    const QString left = platform::fileNamePart(current);
    m_strItemToSelect = platform::parentFolder(current);
    Q_EMIT navigateRequested(m_strItemToSelect);
    SelectItemByName(left);
}

void CRightFileListView::OnRefresh()
{
    if (m_showingDrives) {
        ListDrives();
        return;
    }
    if (m_strCurrentFolder.isEmpty())
        return;
    // The focused row's name is kept so the new listing selects it again.
    const FileListItem* focused = focusedRecord();
    const QString name = focused ? focused->szFileName : QString();
    const QString nearest = nearestExistingFolder(m_strCurrentFolder);
    // A folder that no longer exists resolves to its nearest existing parent, which is navigated
    // to instead of relisted.
    if (nearest != platform::withoutTrailingSeparator(m_strCurrentFolder)) {
        m_strItemToSelect = nearest;
        Q_EMIT navigateRequested(nearest);  // the folder has gone: its nearest parent
        return;
    }
    ListFolder(m_strCurrentFolder);
    if (!name.isEmpty())
        SelectItemByName(name);
}

void CRightFileListView::OnDeleteFiles()
{
    QStringList paths;
    for (const FileListItem* item : selectedRecordsWithoutParent())
        paths << item->pszFullPath;
    // Nothing happens with only ".." selected or with volumes shown.
    if (paths.isEmpty() || m_showingDrives)
        return;
    // A set m_trashConfirm replaces the confirmation box; the box names one item or counts
    // several.
    const bool confirmed =
        m_trashConfirm
            ? m_trashConfirm(paths)
            : platform::messageBox(paths.size() == 1
                                       ? QStringLiteral("Are you sure you want to move \"%1\" to the Trash?")
                                             .arg(platform::fileNamePart(paths.front()))
                                       : QStringLiteral("Are you sure you want to move these %1 items to the Trash?")
                                             .arg(paths.size()),
                                   QStringLiteral("Move to Trash"), platform::MB_YESNO | platform::MB_ICONQUESTION) ==
                  platform::IDYES;
    if (!confirmed)
        return;
    bool anyMoved = false;
    for (const QString& path : paths) {
        const platform::TrashOutcome outcome = platform::moveToTrash(path);
        if (outcome.ok) {
            anyMoved = true;
            continue;
        }
        platform::messageBox(QStringLiteral("Can't move \"%1\" to the Trash: %2").arg(path, outcome.errorText),
                             QStringLiteral("Delete"), platform::MB_OK | platform::MB_ICONERROR);
        // The first failure stops the rest; items already moved still cause a refresh.
        break;
    }
    if (anyMoved)
        OnRefresh();
}

void CRightFileListView::OnRenameFile()
{
    const FileListItem* item = focusedRecord();
    if (!item || item->isParentRow())
        return;  // the ".." row is never renamed
    const QString oldName = item->szFileName;
    // An empty answer, as from Cancel, or the same name makes RenameFocusedRow do nothing.
    const QString newName =
        m_renamePrompt ? m_renamePrompt(oldName)
                       : QInputDialog::getText(this, QStringLiteral("Rename"), QStringLiteral("New name:"),
                                               QLineEdit::Normal, oldName);
    RenameFocusedRow(newName);
}

void CRightFileListView::RenameFocusedRow(const QString& newName)
{
    const FileListItem* item = focusedRecord();
    // The focused row is looked up again here, so the same checks hold when this is called without
    // OnRenameFile.
    if (!item || item->isParentRow() || newName.isEmpty() || newName == item->szFileName)
        return;
    if (m_showingDrives || m_strCurrentFolder.isEmpty()) {
        platform::messageBox(QStringLiteral("Can't rename ") + item->szFileName, QStringLiteral("Error"),
                             platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    const QString oldPath = platform::joinPath(m_strCurrentFolder, item->szFileName);
    const bool wasFolder = item->isFolder();
    const RenameOutcome outcome = renameEntry(m_strCurrentFolder, item->szFileName, newName);
    if (outcome.result == RenameResult::Refused) {
        platform::messageBox(QStringLiteral("Can't rename ") + oldPath, QStringLiteral("Error"),
                             platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    // NotAccessible shows its message and then still relists like a completed rename.
    if (outcome.result == RenameResult::NotAccessible)
        platform::messageBox(QStringLiteral("Path \"%1\" is not accessible").arg(oldPath), QStringLiteral("Error"),
                             platform::MB_OK | platform::MB_ICONERROR);
    // The row's record is gone with the new listing; only names are used now.
    if (wasFolder)
        Q_EMIT subfoldersChanged(m_strCurrentFolder);
    const QString nearest = nearestExistingFolder(m_strCurrentFolder);
    // If the current folder has gone, its nearest existing parent is navigated to instead.
    if (nearest != platform::withoutTrailingSeparator(m_strCurrentFolder)) {
        m_strItemToSelect = nearest;
        Q_EMIT navigateRequested(nearest);
        return;
    }
    ListFolder(m_strCurrentFolder);
    SelectItemByName(newName);
}

void CRightFileListView::TypeAhead(const QString& text)
{
    // The type-ahead gap follows the platform's keyboard input interval.
    m_typeAhead.setInterval(QGuiApplication::styleHints()->keyboardInputInterval());
    // Typing starts from the current row; a negative answer means no row matches and the selection
    // stays.
    const int row = m_typeAhead.type(text, QDateTime::currentMSecsSinceEpoch(), m_core->firstSelectedFocusedRow(),
                                     m_core->rowCount(),
                                     [this](int r) { return m_core->GetItem(r)->szFileName; });
    if (row < 0)
        return;
    m_core->setSelectedRows({row}, row);
    m_ctrl->scrollTo(m_core->model()->index(row, 0));
}

void CRightFileListView::OnDropPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Only the first name counts: a folder shows itself, a file its folder.
    const QString first = platform::withoutTrailingSeparator(paths.front());
    // A file that no longer exists is not a folder, so its parent folder is shown.
    const QString target = QFileInfo(first).isDir() ? first : platform::parentFolder(first);
    m_strItemToSelect = target;
    Q_EMIT navigateRequested(target);
}

QStringList CRightFileListView::selectedPathsWithoutParent() const
{
    QStringList paths;
    for (const FileListItem* item : selectedRecordsWithoutParent())
        paths << item->pszFullPath;
    return paths;
}

void CRightFileListView::ShowProperties()
{
    const FileListItem* item = focusedRecord();
    if (!item)
        return;
    // A set m_propertiesPresenter replaces the dialog and is told whether a volume is shown.
    if (m_propertiesPresenter) {
        m_propertiesPresenter(*item, m_showingDrives);
        return;
    }
    showProperties(*item);
}

void CRightFileListView::fillOpenWithMenu(QMenu* menu)
{
    // The submenu is rebuilt each time it opens, for the focused row at that moment.
    menu->clear();
    const FileListItem* item = focusedRecord();
    std::vector<DesktopApplication> applications;
    // No focused row, or the ".." row, lists no applications.
    if (item && !item->isParentRow()) {
        applications = m_applications ? m_applications(item->pszFullPath)
                                      : DesktopApplications::fromEnvironment().applicationsForFile(item->pszFullPath);
    }
    for (const DesktopApplication& application : applications) {
        QString text = application.name;
        text.replace(u'&', QStringLiteral("&&"));  // a name's "&" is no mnemonic
        if (application.isDefault)
            text += QStringLiteral(" (default)");
        QAction* action = menu->addAction(applicationIcon(application.iconName), text);
        // Each action holds its own copy of the application it starts.
        connect(action, &QAction::triggered, this, [this, application] { OpenSelectionWith(application); });
    }
    if (applications.empty())
        menu->addAction(QStringLiteral("No applications"))->setEnabled(false);
    menu->addSeparator();
    QAction* other = menu->addAction(QStringLiteral("Other &Application..."));
    other->setEnabled(item && !item->isParentRow());
    connect(other, &QAction::triggered, this, &CRightFileListView::OpenSelectionWithOtherApplication);
}

bool CRightFileListView::OpenSelectionWithOtherApplication()
{
    const QStringList paths = selectedPathsWithoutParent();
    if (paths.isEmpty())
        return false;
    // The chooser names a single file or counts several.
    const QString named = paths.size() == 1 ? QFileInfo(paths.front()).fileName()
                                            : QStringLiteral("%1 files").arg(paths.size());
    std::optional<DesktopApplication> application;
    if (m_applicationChooser) {
        application = m_applicationChooser(named);
    } else {
        CApplicationChooserDialog dialog(DesktopApplications::fromEnvironment().allApplications(), named, this);
        dialog.exec();
        application = dialog.chosenApplication();
    }
    // Nothing is opened when no application was chosen.
    return application && OpenSelectionWith(*application);
}

bool CRightFileListView::OpenSelectionWith(const DesktopApplication& application)
{
    const QStringList paths = selectedPathsWithoutParent();
    if (paths.isEmpty())
        return false;
    auto cannotStart = [&application] {
        platform::messageBox(QStringLiteral("Can't start \"%1\".").arg(application.name), QStringLiteral("Open With"),
                             platform::MB_OK | platform::MB_ICONERROR);
        return false;
    };
    // launchCommands may yield one command per file; none means the application cannot be started.
    const std::vector<LaunchCommand> commands = launchCommands(application, paths);
    if (commands.empty())
        return cannotStart();
    // Example: 12 commands exceed 10 and ask first; 10 or fewer start without asking.
    if (qsizetype(commands.size()) > kProcessesWithoutAsking &&
        platform::messageBox(QStringLiteral("\"%1\" opens one file at a time. Open these %2 files in %2 windows?")
                                 .arg(application.name)
                                 .arg(commands.size()),
                             QStringLiteral("Open With"), platform::MB_YESNO | platform::MB_ICONQUESTION) !=
            platform::IDYES)
        return false;
    for (const LaunchCommand& command : commands) {
        // The first command that fails stops the rest; those before it have already started.
        if (!(m_launcher ? m_launcher : launchDetached)(command))
            return cannotStart();
    }
    return true;
}

void CRightFileListView::showProperties(const FileListItem& item)
{
    std::optional<platform::VolumeInfo> volume;
    if (m_showingDrives) {
        // The volume is matched by its root path; if several match, the last one is used.
        for (const platform::VolumeInfo& candidate : platform::mountedVolumes()) {
            if (candidate.rootPath == item.pszFullPath)
                volume = candidate;
        }
    }
    CEntryPropertiesDialog dialog(item, volume ? &*volume : nullptr, this);
    dialog.exec();
}

QMenu* CRightFileListView::contextMenu()
{
    // The menu is built once and reused; its item states are refreshed each time it shows.
    if (m_menu)
        return m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("Right File List Menu"));
    auto add = [this](QMenu* menu, int command, const QString& text) {
        QAction* action = menu->addAction(text);
        // Each action's data holds its command id, which refreshStates uses to ask for the item's
        // state.
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { onCommand(command); });
        return action;
    };
    namespace b = browsercmd;
    namespace c = filelists::cmd;
    add(m_menu, b::Open, QStringLiteral("&Open"));
    QMenu* openWith = m_menu->addMenu(QStringLiteral("Open Wit&h"));
    openWith->setObjectName(QStringLiteral("Open With Menu"));
    connect(openWith, &QMenu::aboutToShow, this, [this, openWith] { fillOpenWithMenu(openWith); });
    add(m_menu, b::OpenInFileManager, QStringLiteral("Open in &File Manager"));
    add(m_menu, b::SelectAll, QStringLiteral("Select &all\tCtrl+A"));
    m_menu->addSeparator();
    add(m_menu, b::PdfSettings, QStringLiteral("PDF &settings...\tCtrl+S"));
    m_menu->addSeparator();
    add(m_menu, b::BuildAll, QStringLiteral("&Build all files to PDF"));
    add(m_menu, b::BuildSelected, QStringLiteral("&Build selected files to PDF"));
    m_menu->addSeparator();
    add(m_menu, b::RecursiveBuilding, QStringLiteral("Enable &subfolders recursive building"))->setCheckable(true);
    QMenu* rotation = m_menu->addMenu(QStringLiteral("Set &rotation degrees"));
    add(rotation, c::Rotate0, QStringLiteral("0 (counter-clockwise)"));
    add(rotation, c::Rotate90, QStringLiteral("90 (counter-clockwise)"));
    add(rotation, c::Rotate180, QStringLiteral("180 (counter-clockwise)"));
    add(rotation, c::Rotate270, QStringLiteral("270 (counter-clockwise)"));
    add(m_menu, b::FileFilterOptions, QStringLiteral("F&ile filter options...\tCtrl+I"));
    m_menu->addSeparator();
    add(m_menu, b::MoveUpMenu, QStringLiteral("Move &up\tCtrl+1"));
    add(m_menu, b::MoveDownMenu, QStringLiteral("Move &down\tCtrl+2"));
    add(m_menu, b::RemoveFromListMenu, QStringLiteral("&Remove from list\tCtrl+R"));
    add(m_menu, b::Refresh, QStringLiteral("R&efresh\tF5"));
    m_menu->addSeparator();
    add(m_menu, b::DeleteFiles, QStringLiteral("Move to &Trash\tDel"));
    add(m_menu, b::RenameFile, QStringLiteral("&Rename file\tF2"));
    add(m_menu, b::CopyPath, QStringLiteral("&Copy path"));
    m_menu->addSeparator();
    QMenu* sortBy = m_menu->addMenu(QStringLiteral("&Sort by"));
    static const char16_t* const kSortTexts[] = {u"&Name", u"&Size", u"&Type", u"&Modified time",
                                                 u"&Rotation degree", u"PDF &pages", u"PDF &security status",
                                                 u"PDF &title", u"PDF &author", u"PDF &subject", u"PDF &keywords"};
    for (const filelists::SortCommand& sort : browserListProfile().sortCommands)
        add(sortBy, sort.command, QString::fromUtf16(kSortTexts[sort.column]))->setCheckable(true);
    QMenu* viewAs = m_menu->addMenu(QStringLiteral("&View as"));
    add(viewAs, b::ViewIcons, QStringLiteral("&Tiles"))->setCheckable(true);
    add(viewAs, b::ViewList, QStringLiteral("&List"))->setCheckable(true);
    add(viewAs, b::ViewDetails, QStringLiteral("&Details"))->setCheckable(true);
    m_menu->addSeparator();
    add(m_menu, b::Properties, QStringLiteral("P&roperties"));
    auto refreshStates = [this](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            // Submenu entries are skipped here; each submenu refreshes its own items when it
            // opens.
            if (action->isSeparator() || action->menu())
                continue;
            platform::CmdUI ui(action->data().toInt());
            onUpdateCommandUI(ui);
            action->setEnabled(ui.isEnabled());
            if (action->isCheckable())
                action->setChecked(ui.isChecked());
        }
    };
    for (QMenu* menu : {m_menu, rotation, sortBy, viewAs})
        connect(menu, &QMenu::aboutToShow, this, [menu, refreshStates] { refreshStates(menu); });
    // "Open With" is enabled only for a focused row other than "..".
    connect(m_menu, &QMenu::aboutToShow, this, [this, openWith] {
        const FileListItem* item = focusedRecord();
        openWith->menuAction()->setEnabled(item && !item->isParentRow());
    });
    return m_menu;
}

// popup returns at once; the chosen action runs its command through the connections made in
// contextMenu.
void CRightFileListView::showContextMenu(const QPoint& globalPos) { contextMenu()->popup(globalPos); }

}  // namespace tamvero::browser
