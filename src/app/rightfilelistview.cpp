/*
 * Hosts the file list control in a margin-free layout and keeps its view mode in the profile. The
 * section and prefix given to LoadViewMode are remembered for SaveSettings. Whether hand-off lists
 * are served is fixed at construction, and the loader can be swapped.
 */
#include "app/rightfilelistview.h"

#include "app/startupmode.h"
#include "platform/pathutil.h"

#include <QTableView>
#include <QVBoxLayout>

namespace tamvero::app {

// A RegularFileListLoader is the loader until SetShellInvokeListLoader replaces it.
CRightFileListView::CRightFileListView(int startupMode, platform::ProfileStore& profile,
                                       QWidget* parent)
    : QWidget(parent), m_profile(profile), m_list(new QTableView(this)),
      m_servesShellInvokeList(isListMode(startupMode)),
      m_listLoader(std::make_unique<RegularFileListLoader>())
{
    setObjectName(QStringLiteral("RightFileListView"));
    m_list->setObjectName(QStringLiteral("RightFileListCtrl"));
    m_list->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // Focus given to the view goes on to the list control.
    setFocusProxy(m_list);
}

CRightFileListView::~CRightFileListView() = default;

bool CRightFileListView::HasFocus() const { return m_list->hasFocus(); }

void CRightFileListView::SetShellInvokeListLoader(std::unique_ptr<ShellInvokeListLoader> loader)
{
    // A null loader is ignored, and the current one stays.
    if (loader)
        m_listLoader = std::move(loader);
}

bool CRightFileListView::OpenShellInvokeFileList(const QString& path, QString* problem)
{
    // Outside the list-mode starts the loader is never called.
    if (!m_servesShellInvokeList) {
        if (problem)
            *problem = QStringLiteral("the program was not started with a file list");
        return false;
    }
    return m_listLoader->LoadShellInvokeFileList(path, problem);
}

void CRightFileListView::LoadViewMode(const QString& section, const QString& prefix, int* mode)
{
    // A null mode also stops the read, and section and prefix are then left as they were.
    if (section.isEmpty() || prefix.isEmpty() || !mode)
        return;
    m_section = section;
    m_prefix = prefix;
    *mode = m_profile.getProfileInt(section, prefix + QStringLiteral("_FileListViewMode"), 0);
}

void CRightFileListView::SetViewMode(unsigned index)
{
    // The index is clamped to 3, so 7 gives kViewDetails and 2 gives kViewList.
    static constexpr int kCodes[] = {kViewIcons, kViewSmallIcons, kViewList, kViewDetails};
    m_viewMode = kCodes[qMin(index, 3u)];
}

void CRightFileListView::SaveSettings()
{
    // Before a successful LoadViewMode nothing is written.
    if (m_section.isEmpty() || m_prefix.isEmpty())
        return;
    m_profile.writeProfileInt(m_section, m_prefix + QStringLiteral("_FileListViewMode"),
                              m_viewMode);
}

FileIndexList CRightFileListView::GetFileIndexList(bool) const { return {}; }

const filelists::FileListItem* CRightFileListView::GetFileListItem(int) const { return nullptr; }

QString CRightFileListView::GetCurrentFolder() const { return {}; }

QString CRightFileListView::GetEnabledExtensions() const
{
    // Every supported type is offered, whatever the PDF-only setting.
    return QString(platform::kAllSupportedTypes);
}

bool CRightFileListView::RunRecursiveReading(bool) { return false; }

int CRightFileListView::GetRecursiveFileCount() const { return 0; }

const filelists::FileListItem* CRightFileListView::GetRecursiveFileListItem(int) const
{
    return nullptr;
}

void CRightFileListView::FreeRecursiveItems() {}

}  // namespace tamvero::app
