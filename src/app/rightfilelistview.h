#pragma once
// The file browser list pane of the main window (column 1 of the inner
// splitter). It hosts the list control, keeps the list's view mode in the
// profile and, in the two list-mode starts, serves the hand-off list. The
// folder listing, columns and sources for builds arrive with the folder
// browser.
#include "app/buildsources.h"
#include "app/shellinvokelist.h"
#include "platform/profilestore.h"

#include <QString>
#include <QWidget>

#include <memory>

class QTableView;

namespace tamvero::app {

class CRightFileListView : public QWidget, public FileBrowserSources {
    Q_OBJECT
public:
    // View mode codes as the profile stores them (view commands).
    static constexpr int kViewIcons = 32816;
    static constexpr int kViewSmallIcons = 32818;
    static constexpr int kViewList = 32820;
    static constexpr int kViewDetails = 32822;

    // startupMode decides whether this list serves the hand-off list.
    CRightFileListView(int startupMode, platform::ProfileStore& profile,
                       QWidget* parent = nullptr);
    ~CRightFileListView() override;

    // The hosted list control (owned by the view).
    QTableView* GetListCtrl() const { return m_list; }
    // True while the list control has the keyboard focus.
    bool HasFocus() const;

    // True in the two list-mode starts.
    bool ServesShellInvokeList() const { return m_servesShellInvokeList; }
    // Replaces the hand-off list loader (the default only checks that the
    // list is a readable regular file).
    void SetShellInvokeListLoader(std::unique_ptr<ShellInvokeListLoader> loader);
    // Loads the hand-off list; false with a one-line reason when it is
    // missing or unreadable (or this list does not serve one).
    bool OpenShellInvokeFileList(const QString& path, QString* problem);

    // Reads "<prefix>_FileListViewMode" of section (default 0) into *mode
    // and remembers section and prefix for SaveSettings(); does nothing
    // when either is empty.
    void LoadViewMode(const QString& section, const QString& prefix, int* mode);
    // 0 icons, 1 small icons, 2 list, 3 and above details.
    void SetViewMode(unsigned index);
    // The current view mode code (kViewIcons ... kViewDetails).
    int GetViewMode() const { return m_viewMode; }
    // Writes the view mode code to the remembered section.
    void SaveSettings();

    // Shows only PDF files (true) or all files.
    void ShowPDFFilesOnly(bool pdfOnly) { m_pdfFilesOnly = pdfOnly; }
    bool IsShowingPDFFilesOnly() const { return m_pdfFilesOnly; }

    // Build sources. This pane lists no folder yet: it offers no files, no
    // folder and an empty scan; every supported type is accepted.
    FileIndexList GetFileIndexList(bool all) const override;
    const filelists::FileListItem* GetFileListItem(int index) const override;
    QString GetCurrentFolder() const override;
    QString GetEnabledExtensions() const override;
    bool RunRecursiveReading(bool all) override;
    int GetRecursiveFileCount() const override;
    const filelists::FileListItem* GetRecursiveFileListItem(int index) const override;
    void FreeRecursiveItems() override;

private:
    platform::ProfileStore& m_profile;
    QTableView* m_list;
    bool m_servesShellInvokeList;
    std::unique_ptr<ShellInvokeListLoader> m_listLoader;
    QString m_section;
    QString m_prefix;
    int m_viewMode = kViewDetails;
    bool m_pdfFilesOnly = false;
};

}  // namespace tamvero::app
