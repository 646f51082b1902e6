#pragma once
// The PDF tools window, "PDF Tools (Tamvero PDF Manager)": five tabs
// ("PDF Merger", "PDF Splitter", "PDF Page Extractor", "PDF Page Remover",
// "PDF Document Info Finder"), an "Always on top" check box and "OK".
//
// A top-level window without an owner, so it stays usable while the main
// window runs a build and minimises on its own. The main window keeps one
// sheet for the whole run: it constructs it (hidden), calls
// SetProfileSection at once, shows it at every tool command with the
// tool's tab active (showPage), and calls SaveToolsSheetState while it
// closes. OK, Esc and the close box only hide it; the pages keep their
// lists and fields. Enter presses nothing. Ctrl+Tab, Ctrl+Shift+Tab,
// Ctrl+PgDn and Ctrl+PgUp change tabs wherever the focus is.
//
// "Always on top" is the sheet's only stored state (the profile value
// "<prefix>_AlwaysOnTop", 0 or 1, written by SaveToolsSheetState, which a
// click on the switch runs).
// While a tool's options or progress dialog is open the sheet's contents
// take no input, its close box does nothing and it leaves the topmost band
// (ToolSheetAccess); afterwards it is topmost again when the switch is on.
#include "platform/profilestore.h"
#include "tools/ui/toolpropertypage.h"
#include "tools/ui/toolsheetaccess.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace tamvero::tools::ui {

class CPDFToolsPropertySheet : public QWidget, public ToolSheetAccess {
    Q_OBJECT
public:
    // Tab indexes.
    enum Page : int { kMergerPage = 0, kSplitterPage, kPageExtractorPage, kPageRemoverPage, kDocInfoFinderPage };

    // The profile the switch is read from and written to.
    explicit CPDFToolsPropertySheet(platform::ProfileStore& profile);
    ~CPDFToolsPropertySheet() override;

    // Loads the switch from "<prefix>_AlwaysOnTop" in `section` (default
    // 0); nothing when the section is empty. The main window passes
    // "PDFTools\\General" and "General".
    void SetProfileSection(const QString& section, const QString& prefix);
    // Writes the switch; nothing before SetProfileSection.
    void SaveToolsSheetState();
    bool IsAlwaysOnTop() const override { return m_alwaysOnTop; }

    // Shows the sheet (normal, raised and active) with that tab active.
    void showPage(int page);
    void SetActivePage(int page);
    int GetActiveIndex() const;

    CPDFToolsPDFFileMergerPropertyPage* GetFileMergerPage() const { return m_merger; }
    CPDFToolsPDFFileSplitterPropertyPage* GetFileSplitterPage() const { return m_splitter; }
    CPDFToolsPDFPageExtractorPropertyPage* GetPageExtractorPage() const { return m_extractor; }
    CPDFToolsPDFPageRemoverPropertyPage* GetPageRemoverPage() const { return m_remover; }
    // The fifth tab (see docinfofinderpageslot.h).
    QWidget* GetDocInfoFinderPage() const { return m_finder; }
    // The four tool pages in tab order.
    std::vector<ToolPropertyPage*> toolPages() const;
    // What every tool job takes from the program's settings (fallback
    // owner password, skipping failed sources without asking); see
    // ToolPropertyPage::setJobInputPreparer.
    void setJobInputPreparer(const std::function<void(engine::ToolJobInput&)>& prepare);

    QCheckBox* alwaysOnTopCheck() const { return m_alwaysOnTopCheck; }
    QTabWidget* tabs() const { return m_tabs; }
    // Whether the window is in the topmost band now.
    bool isTopmost() const;
    bool isHeld() const { return m_holds > 0; }

    // ---- ToolSheetAccess ---------------------------------------------------
    void holdForToolDialog() override;
    void releaseAfterToolDialog() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnAlwaysOnTopClicked(bool checked);
    void setTopmost(bool on);
    QString valueName() const;

    platform::ProfileStore& m_profile;
    QString m_section;
    QString m_prefix;
    bool m_alwaysOnTop = false;
    int m_holds = 0;

    QWidget* m_content;
    QTabWidget* m_tabs;
    CPDFToolsPDFFileMergerPropertyPage* m_merger;
    CPDFToolsPDFFileSplitterPropertyPage* m_splitter;
    CPDFToolsPDFPageExtractorPropertyPage* m_extractor;
    CPDFToolsPDFPageRemoverPropertyPage* m_remover;
    QWidget* m_finder;
    QCheckBox* m_alwaysOnTopCheck;
    QPushButton* m_ok;
};

}  // namespace tamvero::tools::ui
