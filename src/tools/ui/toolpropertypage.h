#pragma once
// A tool page of the tools sheet: the source list with its five buttons,
// the destination (name or name mode with prefix, location and ">>"),
// "&Options" and the two start buttons (all sources, selected sources).
//
// A start takes the page's fields, copies the committed options and checks
// them in the tool's order (tools/toolpagemodel.h); the first failure shows
// its warning box with the tool's caption and nothing runs. Otherwise the
// page copies the job's input on the GUI thread and runs its progress
// dialog modally, holding the sheet (disabled, out of the topmost band)
// meanwhile. The page answers the job's questions (ToolJobUi) on the GUI
// thread: the new name of an existing destination and owner passwords.
//
// The four pages are the thin subclasses at the end, by the names the main
// window uses.
#include "engine/tooljobs.h"
#include "filelists/ui/dragdropfilelistview.h"
#include "tools/toolpagemodel.h"
#include "tools/ui/tooloptionsdialogs.h"
#include "tools/ui/toolprogressdialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tamvero::controls {
class OwnerPasswordPrompt;
}
namespace tamvero::engine::ui {
class CGetNewPDFFileNameDialog;
}

namespace tamvero::tools::ui {

class ToolSheetAccess;

class ToolPropertyPage : public QWidget, public engine::ToolJobUi {
    Q_OBJECT
public:
    ~ToolPropertyPage() override;

    ToolKind kind() const { return m_model.kind(); }
    // The sheet the page holds while its dialogs are open (may be null).
    void setSheet(ToolSheetAccess* sheet) { m_sheet = sheet; }
    // Fills what the tool job takes from the program's settings (the
    // fallback owner password, whether failed sources are skipped without
    // asking) into every job's input before it starts.
    void setJobInputPreparer(std::function<void(engine::ToolJobInput&)> prepare)
    {
        m_prepareInput = std::move(prepare);
    }
    // Seam: the free-space probe of the start's checks.
    void setFreeSpaceProbe(FreeSpaceProbe probe) { m_probe = std::move(probe); }

    // ---- starting --------------------------------------------------------
    // All sources (true) or the selected ones: checks and runs the job.
    // Answers whether the job ran.
    bool Start(bool all);
    void OnOptions();
    void OnBrowseLocation();
    void OnNameModeChanged();
    // Sends a list command (1266 add files, 1268 add folders, 1262 up,
    // 1264 down, 1258 remove) to the source list.
    void sendListCommand(int command);

    // ---- sources -----------------------------------------------------------
    filelists::DragDropListView* sourceList() const { return m_list; }
    int GetItemCount() const;
    int GetSelectedItemCount() const;
    std::vector<int> GetAllItemIndices() const;
    std::vector<int> GetSelectedItemIndices() const;
    filelists::FileListItem* GetItem(int row) const;

    // ---- what the last start took ------------------------------------------
    const ToolPageModel& model() const { return m_model; }
    int GetDestinationNameMode() const { return m_model.GetDestinationNameMode(); }
    QString GetDestinationFileName() const { return m_model.GetDestinationFileName(); }
    QString GetDestinationFolder() const { return m_model.GetDestinationFolder(); }
    QString GetDestinationFilePath() const { return m_model.GetDestinationFilePath(); }

    // ---- dialogs ---------------------------------------------------------
    ToolProgressDialog& GetProgressDialog() const { return *m_progress; }
    // The options (committed and working values) and the dialog window of
    // the last "&Options" (null before it, or after the page destroyed it).
    ToolOptions& GetOptionsDialog() { return m_options; }
    ToolOptionsDialog* optionsWindow() const { return m_optionsDialog; }

    // ---- controls (for the sheet's keyboard handling and for tests) --------
    QLineEdit* nameEdit() const { return m_nameEdit; }
    QLineEdit* locationEdit() const { return m_locationEdit; }
    QComboBox* nameModeCombo() const { return m_nameMode; }

    // ---- ToolJobUi (called by the worker; answered on the GUI thread) ------
    QObject* messageOwner() const override;
    engine::NewFileNameAnswer askNewFileName(const QString& existingFileName) override;
    engine::OwnerPasswordAnswer askOwnerPassword(const QString& path) override;

protected:
    ToolPropertyPage(ToolKind kind, const std::function<filelists::DragDropListView*(QWidget*)>& makeList,
                     QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::vector<ToolSourceRow> chosenSources(bool all) const;
    void RunProgressDialog(engine::ToolJobInput input);

    ToolPageModel m_model;
    ToolOptions m_options;
    ToolSheetAccess* m_sheet = nullptr;
    std::function<void(engine::ToolJobInput&)> m_prepareInput;
    FreeSpaceProbe m_probe;

    filelists::DragDropListView* m_list;
    QComboBox* m_nameMode = nullptr;
    QLineEdit* m_nameEdit;
    QLineEdit* m_locationEdit;
    QPointer<ToolOptionsDialog> m_optionsDialog;
    bool m_listFocusedOnce = false;

    // The progress dialog has no parent window: as a modal dialog it blocks
    // the main window too. The job's prompts are its children and live for
    // one run.
    std::unique_ptr<ToolProgressDialog> m_progress;
    std::unique_ptr<engine::ui::CGetNewPDFFileNameDialog> m_newNameDialog;
    std::unique_ptr<controls::OwnerPasswordPrompt> m_passwordPrompt;
};

class CPDFToolsPDFFileMergerPropertyPage : public ToolPropertyPage {
    Q_OBJECT
public:
    explicit CPDFToolsPDFFileMergerPropertyPage(QWidget* parent = nullptr);
    bool StartMerge(bool all) { return Start(all); }
    filelists::CDragDropFileListViewForPDFMerger* GetFileListView() const;
};

class CPDFToolsPDFFileSplitterPropertyPage : public ToolPropertyPage {
    Q_OBJECT
public:
    explicit CPDFToolsPDFFileSplitterPropertyPage(QWidget* parent = nullptr);
    bool StartSplit(bool all) { return Start(all); }
    filelists::CDragDropFileListViewForPDFSplitter* GetFileListView() const;
};

class CPDFToolsPDFPageExtractorPropertyPage : public ToolPropertyPage {
    Q_OBJECT
public:
    explicit CPDFToolsPDFPageExtractorPropertyPage(QWidget* parent = nullptr);
    bool StartExtract(bool all) { return Start(all); }
    filelists::CDragDropFileListViewForPDFPageExtractor* GetFileListView() const;
};

class CPDFToolsPDFPageRemoverPropertyPage : public ToolPropertyPage {
    Q_OBJECT
public:
    explicit CPDFToolsPDFPageRemoverPropertyPage(QWidget* parent = nullptr);
    bool StartRemove(bool all) { return Start(all); }
    filelists::CDragDropFileListViewForPDFPageRemover* GetFileListView() const;
};

}  // namespace tamvero::tools::ui
