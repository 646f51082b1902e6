/*
 * Builds the page of one PDF tool: a source list made by the given factory, destination name and
 * location fields, an options button and the two start buttons. Start copies the destination
 * fields into the model, gathers the chosen file rows and lets the model validate them against the
 * options and a free-space probe. If they pass, it builds the job input and runs it in the page's
 * progress dialog, holding the sheet for the whole run. The page itself is the job's ToolJobUi:
 * the worker's file-name and owner-password questions go to prompts that exist only during a run
 * and are parented to the progress dialog. The four subclasses differ only in the list view type
 * they create.
 */
#include "tools/ui/toolpropertypage.h"

#include "controls/enterpdffilepassworddialog.h"
#include "controls/folderdialog.h"
#include "engine/ui/getnewpdffilenamedialog.h"
#include "filelists/listprofile.h"
#include "platform/messagebox.h"
#include "platform/workerguicalls.h"
#include "tools/ui/toolsheetaccess.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tamvero::tools::ui {

namespace {

struct StartTexts {
    QString all;
    QString selected;
};

// Remove uses longer texts; its buttons are stacked vertically further down. An unknown kind gives
// empty texts.
StartTexts startTexts(ToolKind kind)
{
    switch (kind) {
    case ToolKind::Merge: return {QStringLiteral("&Merge all PDF"), QStringLiteral("Merge &selected PDF")};
    case ToolKind::Split: return {QStringLiteral("&Split all PDF"), QStringLiteral("Split &selected PDF")};
    case ToolKind::Extract: return {QStringLiteral("&Extract all PDF"), QStringLiteral("Extract &selected PDF")};
    case ToolKind::Remove:
        return {QStringLiteral("&Remove PDF pages from all PDF files"),
                QStringLiteral("Remove PDF pages from &selected PDF files")};
    }
    return {};
}

// A page's buttons never become the default button: Enter belongs to the
// sheet's "OK".
QPushButton* makePageButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The progress dialog is made without a Qt parent and is owned by the page through m_progress;
// m_probe is the free-space probe later handed to Validate.
ToolPropertyPage::ToolPropertyPage(ToolKind kind,
                                   const std::function<filelists::DragDropListView*(QWidget*)>& makeList,
                                   QWidget* parent)
    : QWidget(parent), m_model(kind), m_options(kind), m_probe(volumeFreeBytes),
      m_progress(std::make_unique<ToolProgressDialog>(kind))
{
    setObjectName(QStringLiteral("ToolPropertyPage"));
    setWindowTitle(toolPageCaption(kind));
    setAcceptDrops(true);

    // Source list and its buttons.
    auto* sources = new QGroupBox(QStringLiteral("Source PDF File List"), this);
    // The factory creates the list with the group box as its parent.
    m_list = makeList(sources);
    m_list->setObjectName(QStringLiteral("SourceList"));
    const struct {
        const char16_t* text;
        const char16_t* name;
        int command;
    } listButtons[] = {
        {u"&Add Files", u"AddFilesButton", filelists::cmd::AddFiles},
        {u"Add &Folders", u"AddFoldersButton", filelists::cmd::AddFolders},
        {u"Move &Up", u"MoveUpButton", filelists::cmd::MoveUp},
        {u"Move &Down", u"MoveDownButton", filelists::cmd::MoveDown},
        {u"&Remove", u"RemoveButton", filelists::cmd::RemoveFromList},
    };
    auto* listButtonColumn = new QVBoxLayout;
    for (const auto& b : listButtons) {
        QPushButton* button = makePageButton(QString::fromUtf16(b.text), QString::fromUtf16(b.name), sources);
        const int command = b.command;
        // The command id is captured by value; each button only forwards it to the list's
        // onCommand.
        connect(button, &QPushButton::clicked, this, [this, command] { sendListCommand(command); });
        listButtonColumn->addWidget(button);
    }
    listButtonColumn->addStretch();
    auto* sourceLayout = new QHBoxLayout(sources);
    sourceLayout->addWidget(m_list, 1);
    sourceLayout->addLayout(listButtonColumn);

    // Destination.
    auto* destination = new QGroupBox(QStringLiteral("Destination PDF File"), this);
    auto* grid = new QGridLayout(destination);
    grid->addWidget(new QLabel(QStringLiteral("File Name:"), destination), 0, 0);
    m_nameEdit = new QLineEdit(destination);
    m_nameEdit->setObjectName(QStringLiteral("NameEdit"));
    // Only the non-merger pages create m_nameMode; the code below tests it for null to tell the
    // merger apart.
    if (kind == ToolKind::Merge) {
        grid->addWidget(m_nameEdit, 0, 1, 1, 2);
    } else {
        m_nameMode = new QComboBox(destination);
        m_nameMode->setObjectName(QStringLiteral("NameModeCombo"));
        m_nameMode->addItems({QStringLiteral("Same as source PDF file name"),
                              QStringLiteral("Enter destination PDF file name (prefix)")});
        // activated fires only on a user choice, not when the index is set from code.
        connect(m_nameMode, &QComboBox::activated, this, [this] { OnNameModeChanged(); });
        grid->addWidget(m_nameMode, 0, 1);
        grid->addWidget(m_nameEdit, 0, 2);
    }
    grid->addWidget(new QLabel(QStringLiteral(".pdf"), destination), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Location:"), destination), 1, 0);
    m_locationEdit = new QLineEdit(destination);
    m_locationEdit->setObjectName(QStringLiteral("LocationEdit"));
    grid->addWidget(m_locationEdit, 1, 1, 1, 3);
    QPushButton* browse = makePageButton(QStringLiteral(">>"), QStringLiteral("BrowseButton"), destination);
    connect(browse, &QPushButton::clicked, this, &ToolPropertyPage::OnBrowseLocation);
    grid->addWidget(browse, 1, 4);
    grid->setColumnStretch(2, 1);

    // Options and start.
    const StartTexts texts = startTexts(kind);
    QPushButton* options = makePageButton(QStringLiteral("&Options"), QStringLiteral("OptionsButton"), this);
    QPushButton* selected = makePageButton(texts.selected, QStringLiteral("StartSelectedButton"), this);
    QPushButton* all = makePageButton(texts.all, QStringLiteral("StartAllButton"), this);
    connect(options, &QPushButton::clicked, this, &ToolPropertyPage::OnOptions);
    connect(selected, &QPushButton::clicked, this, [this] { Start(false); });
    connect(all, &QPushButton::clicked, this, [this] { Start(true); });
    auto* actions = new QHBoxLayout;
    actions->addWidget(options);
    actions->addStretch();
    if (kind == ToolKind::Remove) {
        auto* stacked = new QVBoxLayout;
        stacked->addWidget(selected);
        stacked->addWidget(all);
        actions->addLayout(stacked);
    } else {
        actions->addWidget(selected);
        actions->addWidget(all);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sources, 1);
    layout->addWidget(destination);
    layout->addLayout(actions);

    // Sets the starting enabled state: at index 0 ("Same as source") the name edit is disabled.
    OnNameModeChanged();
}

ToolPropertyPage::~ToolPropertyPage()
{
    // The options window belongs to the page's window; it must not outlive
    // the options it shows.
    delete m_optionsDialog.data();
    // The prompts are children of the progress dialog: release them first.
    m_newNameDialog.reset();
    m_passwordPrompt.reset();
}

// ------------------------------------------------------------------ sources

int ToolPropertyPage::GetItemCount() const { return m_list->GetFileCount(); }
int ToolPropertyPage::GetSelectedItemCount() const { return m_list->GetSelectedFileCount(); }
std::vector<int> ToolPropertyPage::GetAllItemIndices() const { return m_list->GetAllIndices(); }
std::vector<int> ToolPropertyPage::GetSelectedItemIndices() const { return m_list->GetSelectedIndices(); }
filelists::FileListItem* ToolPropertyPage::GetItem(int row) const { return m_list->GetItem(row); }

// Folder rows, parent rows and missing items are skipped, so only files reach the job; for rows
// [parent, folder, a.pdf] one row comes back.
std::vector<ToolSourceRow> ToolPropertyPage::chosenSources(bool all) const
{
    std::vector<ToolSourceRow> rows;
    for (const int index : all ? GetAllItemIndices() : GetSelectedItemIndices()) {
        const filelists::FileListItem* item = GetItem(index);
        if (!item || item->isFolder() || item->isParentRow())
            continue;
        rows.push_back({item->pszFullPath, item->szFileName, item->nFileSize});
    }
    return rows;
}

void ToolPropertyPage::sendListCommand(int command) { m_list->onCommand(command); }

// ------------------------------------------------------------------ destination

void ToolPropertyPage::OnNameModeChanged()
{
    // Index 1 (prefix) enables the edit and index 0 disables it; on the merger the edit is never
    // touched here.
    if (m_nameMode)
        m_nameEdit->setEnabled(m_nameMode->currentIndex() > 0);
}

void ToolPropertyPage::OnBrowseLocation()
{
    controls::CFolderDialog dialog(QStringLiteral("Set destination PDF file location:"), m_locationEdit->text(),
                                   this,
                                   controls::BIF_RETURNONLYFSDIRS | controls::BIF_EDITBOX
                                       | controls::BIF_NEWDIALOGSTYLE);
    // A cancelled folder dialog, an empty path or a path that is not an existing directory leaves
    // the location unchanged.
    if (dialog.DoModal() != platform::IDOK)
        return;
    const QString folder = dialog.GetFolderPath();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        m_locationEdit->setText(folder);
}

// ------------------------------------------------------------------ options

void ToolPropertyPage::OnOptions()
{
    // The window of the last opening goes (closed first should it still be
    // open, so that it gives the sheet back); a new one shows the working
    // values and holds the sheet until it closes. Its parent is the page's
    // window, not the page: the sheet's contents are disabled meanwhile,
    // and the dialog must stay usable.
    if (m_optionsDialog) {
        if (m_optionsDialog->isVisible())
            m_optionsDialog->close();
        delete m_optionsDialog.data();
    }
    // m_sheet is passed as is, and it may be null since the code elsewhere tests it.
    m_optionsDialog = createToolOptionsDialog(m_options, m_sheet, window());
    m_optionsDialog->show();
    m_optionsDialog->raise();
    m_optionsDialog->activateWindow();
}

// ------------------------------------------------------------------ starting

bool ToolPropertyPage::Start(bool all)
{
    m_progress->SetAllFiles(all);
    // The merger has no mode combo and passes mode 0.
    m_model.setDestination(m_nameEdit->text(), m_locationEdit->text(), m_nameMode ? m_nameMode->currentIndex() : 0);
    const std::vector<ToolSourceRow> chosen = chosenSources(m_progress->GetAllFiles());
    // A ToolCheck that tests true carries the refusal text; the user sees a warning and no job
    // starts.
    if (const ToolCheck refused = m_model.Validate(chosen, m_options, m_probe)) {
        platform::messageBox(refused->text, refused->caption, platform::MB_OK | platform::MB_ICONWARNING, this);
        return false;
    }
    engine::ToolJobInput input = m_model.MakeJobInput(chosen);
    // An optional hook that can change the input before the run.
    if (m_prepareInput)
        m_prepareInput(input);
    RunProgressDialog(std::move(input));
    return true;
}

// The sheet is held before the prompts exist and released after they are gone. The prompts are
// parented to the progress dialog so they open over it.
void ToolPropertyPage::RunProgressDialog(engine::ToolJobInput input)
{
    if (m_sheet)
        m_sheet->holdForToolDialog();
    m_newNameDialog = std::make_unique<engine::ui::CGetNewPDFFileNameDialog>(m_progress.get());
    m_passwordPrompt = std::make_unique<controls::OwnerPasswordPrompt>(
        m_progress.get(), QString::fromStdString(input.fallbackOwnerPassword));
    // runJob's result is not checked: after a failed start the prompts are dropped and the sheet
    // released just the same. runJob joins the worker before returning, so no question can still
    // be pending when the prompts are reset.
    m_progress->runJob(std::move(input), *this);
    m_newNameDialog.reset();
    m_passwordPrompt.reset();
    if (m_sheet)
        m_sheet->releaseAfterToolDialog();
}

// ------------------------------------------------------------------ ToolJobUi

QObject* ToolPropertyPage::messageOwner() const { return m_progress.get(); }

engine::NewFileNameAnswer ToolPropertyPage::askNewFileName(const QString& existingFileName)
{
    // The dialog is asked on the GUI thread; an empty optional or a missing dialog gives a
    // default-constructed answer.
    const auto answer = platform::callOnGuiThread([&] {
        return m_newNameDialog ? m_newNameDialog->ask(existingFileName, false) : engine::NewFileNameAnswer{};
    });
    return answer.value_or(engine::NewFileNameAnswer{});
}

engine::OwnerPasswordAnswer ToolPropertyPage::askOwnerPassword(const QString& path)
{
    engine::OwnerPasswordAnswer result;
    // With no prompt, the default answer is returned. Unlike askNewFileName, the prompt is called
    // directly here with no thread hop.
    if (!m_passwordPrompt)
        return result;
    const controls::OwnerPasswordPromptAnswer answer = m_passwordPrompt->ask(path);
    result.accepted = answer.accepted;
    // toStdString converts the password to UTF-8.
    result.password = answer.password.toStdString();
    result.skip = answer.skip;
    return result;
}

// ------------------------------------------------------------------ window

void ToolPropertyPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The merger and splitter pages give the list the focus when shown.
    if (kind() == ToolKind::Merge || kind() == ToolKind::Split)
        m_list->GetListCtrl()->setFocus();
}

void ToolPropertyPage::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URL drag is accepted here; the drop itself keeps only local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ToolPropertyPage::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    // With no local file among the URLs the drop is not accepted.
    if (paths.isEmpty())
        return;
    m_list->addPaths(paths, filelists::AddMode::Dropped);
    event->acceptProposedAction();
}

// ------------------------------------------------------------------ the four pages

CPDFToolsPDFFileMergerPropertyPage::CPDFToolsPDFFileMergerPropertyPage(QWidget* parent)
    : ToolPropertyPage(ToolKind::Merge, [](QWidget* p) { return new filelists::CDragDropFileListViewForPDFMerger(p); },
                       parent)
{
}
filelists::CDragDropFileListViewForPDFMerger* CPDFToolsPDFFileMergerPropertyPage::GetFileListView() const
{
    // The cast relies on the list having been created by this page's factory in the constructor
    // above.
    return static_cast<filelists::CDragDropFileListViewForPDFMerger*>(sourceList());
}

CPDFToolsPDFFileSplitterPropertyPage::CPDFToolsPDFFileSplitterPropertyPage(QWidget* parent)
    : ToolPropertyPage(ToolKind::Split,
                       [](QWidget* p) { return new filelists::CDragDropFileListViewForPDFSplitter(p); }, parent)
{
}
filelists::CDragDropFileListViewForPDFSplitter* CPDFToolsPDFFileSplitterPropertyPage::GetFileListView() const
{
    return static_cast<filelists::CDragDropFileListViewForPDFSplitter*>(sourceList());
}

CPDFToolsPDFPageExtractorPropertyPage::CPDFToolsPDFPageExtractorPropertyPage(QWidget* parent)
    : ToolPropertyPage(ToolKind::Extract,
                       [](QWidget* p) { return new filelists::CDragDropFileListViewForPDFPageExtractor(p); },
                       parent)
{
}
filelists::CDragDropFileListViewForPDFPageExtractor* CPDFToolsPDFPageExtractorPropertyPage::GetFileListView() const
{
    return static_cast<filelists::CDragDropFileListViewForPDFPageExtractor*>(sourceList());
}

CPDFToolsPDFPageRemoverPropertyPage::CPDFToolsPDFPageRemoverPropertyPage(QWidget* parent)
    : ToolPropertyPage(ToolKind::Remove,
                       [](QWidget* p) { return new filelists::CDragDropFileListViewForPDFPageRemover(p); },
                       parent)
{
}
filelists::CDragDropFileListViewForPDFPageRemover* CPDFToolsPDFPageRemoverPropertyPage::GetFileListView() const
{
    return static_cast<filelists::CDragDropFileListViewForPDFPageRemover*>(sourceList());
}

}  // namespace tamvero::tools::ui
