/*
 * Implements the finder's advanced page: find options, a folder list fed by the edit, the browse
 * dialog or drag and drop, a results list, and a Find button. OnFind clears the last results,
 * checks every listed folder, builds the search words and then hands a DocInfoFinderQuery to
 * RunProgressDialog. The progress dialog fills the results list through a sink of two callbacks.
 * m_browse and m_runDialog, when set, take the place of the folder dialog and the progress run.
 */
#include "tools/ui/docinfofinderpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/folderdialog.h"
#include "filelists/pdfinforeader.h"
#include "platform/messagebox.h"
#include "tools/docinfofinderfolders.h"
#include "tools/ui/findercaption.h"
#include "tools/ui/toolsheetaccess.h"

namespace tamvero::tools::ui {

CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::CPDFToolsPDFDocInfoFinderAdvancedPropertyPage(
    ToolSheetAccess* sheet, QWidget* parent)
    : QWidget(parent),
      m_sheet(sheet),
      m_progress(std::make_unique<CPDFDocInfoFinderProgressDialog>()),
      m_reader(filelists::enginePdfInfoReader())
{
    setObjectName(QStringLiteral("DocInfoFinderPage"));
    setAcceptDrops(true);

    m_findOptions = makeFindOptionsGroup(this);
    QGroupBox* options = m_findOptions.group;
    m_subfolders = new QCheckBox(QStringLiteral("&Look in subfolders"), options);
    // The subfolder box goes into the shared find-options grid at row 2, column 2.
    m_findOptions.layout->addWidget(m_subfolders, 2, 2);

    auto* folderGroup = new QGroupBox(QStringLiteral("Find in Folder List"), this);
    m_folderText = new QLineEdit(folderGroup);
    m_browseButton = new QPushButton(QStringLiteral("..."), folderGroup);
    m_add = new QPushButton(QStringLiteral("Add to folder list >>"), folderGroup);
    m_folders = new CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList(folderGroup);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Find in folder:"), folderGroup));
    folderRow->addWidget(m_folderText, 1);
    folderRow->addWidget(m_browseButton);
    folderRow->addWidget(m_add);
    auto* folderLayout = new QVBoxLayout(folderGroup);
    folderLayout->addLayout(folderRow);
    folderLayout->addWidget(m_folders, 1);

    auto* resultGroup = new QGroupBox(QStringLiteral("Find Results"), this);
    m_results = new filelists::CDragDropFileListViewForPDFDocInfoFinderAdvancedFindResults(resultGroup);
    auto* resultLayout = new QVBoxLayout(resultGroup);
    resultLayout->addWidget(m_results);

    m_find = new QPushButton(QStringLiteral("Find"), this);
    // With auto-default off, Enter in the folder edit reaches returnPressed instead of pressing
    // one of these buttons.
    m_find->setAutoDefault(false);
    m_add->setAutoDefault(false);
    m_browseButton->setAutoDefault(false);
    auto* findRow = new QHBoxLayout;
    findRow->addStretch();
    findRow->addWidget(m_find);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(folderGroup, 1);
    layout->addWidget(resultGroup, 2);
    layout->addLayout(findRow);

    connect(m_browseButton, &QPushButton::clicked, this, &CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::OnBrowseFolder);
    connect(m_add, &QPushButton::clicked, this, &CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::OnAddToFolderList);
    connect(m_find, &QPushButton::clicked, this, &CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::OnFind);
    // Enter in the folder edit adds the folder; the focus stays in the edit.
    connect(m_folderText, &QLineEdit::returnPressed, this,
            &CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::OnAddToFolderList);
}

CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::~CPDFToolsPDFDocInfoFinderAdvancedPropertyPage() = default;

void CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::OnBrowseFolder()
{
    QString initial = m_folderText->text();
    // A trailing "/" is added so the dialog starts inside the typed folder; an empty edit passes
    // an empty start.
    if (!initial.isEmpty() && !initial.endsWith(u'/'))
        initial += u'/';
    QString chosen;
    if (m_browse) {
        // When m_browse is set it replaces the folder dialog and answers the chosen folder
        // directly; an empty answer means cancelled.
        chosen = m_browse(initial);
    } else {
        controls::CFolderDialog dialog(QStringLiteral("Find in current folder:"), initial, this,
                                       controls::BIF_RETURNONLYFSDIRS | controls::BIF_EDITBOX |
                                           controls::BIF_NEWDIALOGSTYLE);
        if (dialog.DoModal() == platform::IDOK)
            chosen = dialog.GetFolderPath();
    }
    // A cancelled or empty choice leaves the edit text as it was.
    if (!chosen.isEmpty())
        m_folderText->setText(chosen);
}

void CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::OnAddToFolderList()
{
    const QString text = m_folderText->text();
    const auto folder = CheckFolderEntry(text);
    if (!folder) {
        // The warning shows the trimmed text as typed, not the cleaned form.
        platform::messageBox(QStringLiteral("Can't access folder - \n \"%1\".").arg(text.trimmed()),
                             finderCaption(), platform::MB_OK | platform::MB_ICONWARNING, this);
        return;
    }
    // The edit is rewritten with the cleaned folder so the user sees the path that was added.
    m_folderText->setText(*folder);
    m_folders->AddFolder(*folder);
}

void CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::ResetSearch()
{
    m_findWords.clear();
    m_results->ClearResults();
}

bool CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::CheckFolderList()
{
    const QStringList folders = m_folders->folderPaths();
    // Folders are checked in list order and only the first bad one is named; the user must remove
    // it before Find can proceed.
    const int bad = firstInaccessibleFolder(folders);
    if (bad < 0)
        return true;
    platform::messageBox(
        QStringLiteral("Can't access folder \n\"%1\",\nplease remove it from folder list.").arg(folders.at(bad)),
        finderCaption(), platform::MB_OK | platform::MB_ICONWARNING, this);
    return false;
}

void CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::OnFind()
{
    // Clearing comes before every check, so a refused or empty search still empties the results
    // list.
    ResetSearch();
    if (!CheckFolderList())
        return;
    m_findWords = BuildFindWords(m_findOptions.findText->text(), m_findOptions.wholeWord->isChecked());
    // No usable words ends the search with no message.
    if (m_findWords.isEmpty())
        return;
    DocInfoFinderQuery query;
    // The folder list is read again here rather than reusing the list CheckFolderList tested.
    query.folders = m_folders->folderPaths();
    query.subfolders = m_subfolders->isChecked();
    query.field = m_findOptions.field->currentIndex();
    query.matchCase = m_findOptions.matchCase->isChecked();
    query.words = m_findWords;
    RunProgressDialog(std::move(query));
}

void CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::RunProgressDialog(DocInfoFinderQuery query)
{
    CPDFDocInfoFinderProgressDialog::ResultSink sink;
    // Both callbacks capture this, so they must not run after the page is gone.
    sink.clear = [this] { m_results->ClearResults(); };
    sink.add = [this](filelists::FileListItems records) { m_results->AddResults(std::move(records)); };
    // The sheet is held for the whole run and released afterwards; both calls are skipped when no
    // sheet was given.
    if (m_sheet)
        m_sheet->holdForToolDialog();
    // m_runDialog, when set, is given the progress dialog and the query instead of runSearch
    // running the search itself.
    if (m_runDialog)
        m_runDialog(*m_progress, std::move(query), m_reader, std::move(sink));
    else
        m_progress->runSearch(std::move(query), m_reader, std::move(sink));
    if (m_sheet)
        m_sheet->releaseAfterToolDialog();
}

void CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted, always as a copy; others are left unaccepted and
    // cannot be dropped.
    if (event->mimeData() && event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void CPDFToolsPDFDocInfoFinderAdvancedPropertyPage::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // URLs that are not local files are dropped silently; the remaining paths go to the folder
        // list, even when none remain.
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile());
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_folders->AddDroppedPaths(paths);
}

}  // namespace tamvero::tools::ui
