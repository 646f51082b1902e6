#pragma once
// The fifth page of the tools sheet, "PDF Document Info Finder": folders to
// search, one document-information field, find words and options; Find runs
// the progress dialog and fills the result list. Nothing is stored between
// runs of the program. Files dropped anywhere on the page (the result list
// included) go to the folder list, which keeps only folders.
#include <QWidget>

#include <functional>

#include "filelists/filebatchloader.h"
#include "filelists/ui/finderresultlistviews.h"
#include "tools/docinfofinder.h"
#include "tools/ui/docinfofinderprogressdialog.h"
#include "tools/ui/finderfolderlistview.h"
#include "tools/ui/findoptionsgroup.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tamvero::tools::ui {

class ToolSheetAccess;

class CPDFToolsPDFDocInfoFinderAdvancedPropertyPage : public QWidget {
    Q_OBJECT
public:
    // `sheet` (may be null) is held while the progress dialog runs.
    explicit CPDFToolsPDFDocInfoFinderAdvancedPropertyPage(ToolSheetAccess* sheet, QWidget* parent = nullptr);
    ~CPDFToolsPDFDocInfoFinderAdvancedPropertyPage() override;

    CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList* GetFolderListView() const { return m_folders; }
    filelists::CDragDropFileListViewForPDFDocInfoFinderAdvancedFindResults* GetFindResultsView() const
    {
        return m_results;
    }
    CPDFDocInfoFinderProgressDialog& progressDialog() const { return *m_progress; }

    void OnBrowseFolder();
    void OnAddToFolderList();
    void OnFind();

    QComboBox* fieldCombo() const { return m_findOptions.field; }
    QLineEdit* findEdit() const { return m_findOptions.findText; }
    QCheckBox* matchCaseCheck() const { return m_findOptions.matchCase; }
    QCheckBox* wholeWordCheck() const { return m_findOptions.wholeWord; }
    QCheckBox* subfoldersCheck() const { return m_subfolders; }
    QLineEdit* folderEdit() const { return m_folderText; }
    QPushButton* findButton() const { return m_find; }
    QPushButton* addFolderButton() const { return m_add; }

    // ---- Seams -------------------------------------------------------------------
    void setPdfInfoReader(filelists::PdfInfoReader reader) { m_reader = std::move(reader); }
    // Runs the progress dialog (tests drive it with short ticks).
    using DialogRunner = std::function<void(CPDFDocInfoFinderProgressDialog&, DocInfoFinderQuery,
                                            filelists::PdfInfoReader,
                                            CPDFDocInfoFinderProgressDialog::ResultSink)>;
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    // "...": asks for a folder (a CFolderDialog by default).
    void setBrowseChooser(std::function<QString(const QString& initial)> chooser) { m_browse = std::move(chooser); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ResetSearch();
    bool CheckFolderList();
    void RunProgressDialog(DocInfoFinderQuery query);

    ToolSheetAccess* m_sheet;
    FindOptionsGroup m_findOptions;
    QCheckBox* m_subfolders;
    QLineEdit* m_folderText;
    QPushButton* m_browseButton;
    QPushButton* m_add;
    QPushButton* m_find;
    CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList* m_folders;
    filelists::CDragDropFileListViewForPDFDocInfoFinderAdvancedFindResults* m_results;
    // No parent window, as the tool pages' progress dialogs: a modal dialog
    // without one blocks the main window too, and it stays usable while the
    // sheet holds its own content disabled for the search.
    std::unique_ptr<CPDFDocInfoFinderProgressDialog> m_progress;

    QStringList m_findWords;
    filelists::PdfInfoReader m_reader;
    DialogRunner m_runDialog;
    std::function<QString(const QString&)> m_browse;
};

}  // namespace tamvero::tools::ui
