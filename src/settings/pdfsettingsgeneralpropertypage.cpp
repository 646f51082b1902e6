/*
 * Holds the General page's committed values in members and its editable copy in m_working. The
 * destination folder has two committed copies, one for the file browser and one for the build
 * list. usesBuildList(), asked through the source given to setLastActiveFileListSource, picks one
 * copy each time the folder is read, shown, applied or cancelled. OnInitDialog fills the working
 * folder for the active list, OnApply checks the working values and copies them into the members,
 * and OnCancel copies the members back. readValues and writeValues move the members to and from
 * the profile.
 */
#include "settings/pdfsettingsgeneralpropertypage.h"

#include "platform/messagebox.h"
#include "platform/pathutil.h"

#include <QDir>
#include <QFileInfo>

namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

constexpr auto kBuildMode = u"BuildMode";
constexpr auto kNameOption = u"DestinationPDFFileNameOptions";
constexpr auto kName = u"DestinationPDFFileNameString";
constexpr auto kBrowserFolderOption = u"DestinationPDFFilePathOptions";
constexpr auto kBuildListFolderOption = u"DestinationPDFFilePathOptions_ForDragDropFileListInMainFrame";
constexpr auto kBrowserFolder = u"DestinationPDFFilePathString";
constexpr auto kBuildListFolder = u"DestinationPDFFilePathString_ForDragDropFileListInMainFrame";
constexpr auto kExistingFilePolicy = u"WhenDestinationPDFFileExistedOptions";
constexpr auto kHideWhenMinimized = u"HideMainWindowWhenMinimized";
constexpr auto kSkipUnsupported = u"SkipUnsupportedFile";
constexpr auto kOpenAfterBuilding = u"OpenPDFFileAutomatically";
constexpr auto kTurnOffWhenFinished = u"TurnPCOffAutomatically";

// An existing folder named by an absolute path. A relative path would
// depend on the program's working folder and is refused.
bool isUsableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return QDir::isAbsolutePath(folder) && info.isDir();
}

}  // namespace

CPDFSettingsGeneralPropertyPage::CPDFSettingsGeneralPropertyPage(platform::ProfileStore& store)
    : SettingsPage(u"General"_s, u"General Settings"_s, store)
{
}

void CPDFSettingsGeneralPropertyPage::setLastActiveFileListSource(std::function<int()> source)
{
    m_lastActiveFileList = std::move(source);
}

void CPDFSettingsGeneralPropertyPage::setCurrentFolderSource(std::function<QString()> source)
{
    m_currentFolder = std::move(source);
}

bool CPDFSettingsGeneralPropertyPage::usesBuildList() const
{
    // With no source set, the page always acts for the file browser.
    return m_lastActiveFileList && m_lastActiveFileList() == kBuildListId;
}

int CPDFSettingsGeneralPropertyPage::GetDestinationPathOption() const
{
    // Checked at call time, so the answer follows whichever list is active when asked.
    return usesBuildList() ? m_buildListFolderOption : m_browserFolderOption;
}

QString CPDFSettingsGeneralPropertyPage::GetDestinationPath() const
{
    return usesBuildList() ? m_buildListFolder : m_browserFolder;
}

void CPDFSettingsGeneralPropertyPage::setWorking(const WorkingValues& values)
{
    m_working = values;
    // "All to One" names the one destination: the set name is the only choice.
    if (m_working.buildMode != 0)
        m_working.nameOption = 1;
    // The build list always uses the set folder, so its folder option is forced to 1.
    if (usesBuildList())
        m_working.folderOption = 1;
}

void CPDFSettingsGeneralPropertyPage::readValues(const PageProfile& profile)
{
    m_buildMode = profile.readInt(kBuildMode, 0);
    m_nameOption = profile.readInt(kNameOption, 0);
    m_name = profile.readText(kName);
    m_browserFolderOption = profile.readInt(kBrowserFolderOption, 0);
    // The build list's folder option defaults to 1, unlike the browser's (default 0), and 1 is the
    // value OnApply always commits for it.
    m_buildListFolderOption = profile.readInt(kBuildListFolderOption, 1);
    m_browserFolder = profile.readText(kBrowserFolder);
    m_buildListFolder = profile.readText(kBuildListFolder);
    m_existingFilePolicy = profile.readInt(kExistingFilePolicy, 0);
    m_hideWhenMinimized = profile.readInt(kHideWhenMinimized, 0);
    m_skipUnsupported = profile.readInt(kSkipUnsupported, 1);
    m_openAfterBuilding = profile.readInt(kOpenAfterBuilding, 0);
    m_turnOffWhenFinished = profile.readInt(kTurnOffWhenFinished, 0);

    m_working.buildMode = m_buildMode;
    m_working.nameOption = m_nameOption;
    m_working.name = m_name;
    // Here the working folder always comes from the browser's values. takeFolderForShowing
    // replaces it with the build list's when the page is shown while that list is active.
    m_working.folderOption = m_browserFolderOption;
    m_working.folder = m_browserFolder;
    m_working.existingFilePolicy = m_existingFilePolicy;
    m_working.hideWhenMinimized = m_hideWhenMinimized;
    m_working.skipUnsupported = m_skipUnsupported;
    m_working.openAfterBuilding = m_openAfterBuilding;
    m_working.turnOffWhenFinished = m_turnOffWhenFinished;
}

void CPDFSettingsGeneralPropertyPage::writeValues(PageProfile& profile) const
{
    // Both folders and both options are written, whichever list is active.
    profile.writeInt(kBuildMode, m_buildMode);
    profile.writeInt(kNameOption, m_nameOption);
    profile.writeText(kName, m_name);
    profile.writeInt(kBrowserFolderOption, m_browserFolderOption);
    profile.writeInt(kBuildListFolderOption, m_buildListFolderOption);
    profile.writeText(kBrowserFolder, m_browserFolder);
    profile.writeText(kBuildListFolder, m_buildListFolder);
    profile.writeInt(kExistingFilePolicy, m_existingFilePolicy);
    profile.writeInt(kHideWhenMinimized, m_hideWhenMinimized);
    profile.writeInt(kSkipUnsupported, m_skipUnsupported);
    profile.writeInt(kOpenAfterBuilding, m_openAfterBuilding);
    profile.writeInt(kTurnOffWhenFinished, m_turnOffWhenFinished);
}

void CPDFSettingsGeneralPropertyPage::takeFolderForShowing()
{
    const bool buildList = usesBuildList();
    // A reference, so the proposal below is written into the committed member itself.
    QString& committedFolder = buildList ? m_buildListFolder : m_browserFolder;
    if (committedFolder.isEmpty() && m_currentFolder) {
        // The first showing proposes the folder the file browser shows; the
        // proposal stays committed even when the sheet is cancelled.
        committedFolder = m_currentFolder();
    }
    m_working.folderOption = buildList ? 1 : m_browserFolderOption;
    m_working.folder = committedFolder;
}

void CPDFSettingsGeneralPropertyPage::setWorkingFolderFromCommitted()
{
    if (usesBuildList()) {
        m_working.folderOption = 1;
        m_working.folder = m_buildListFolder;
    } else {
        m_working.folderOption = m_browserFolderOption;
        m_working.folder = m_browserFolder;
    }
}

void CPDFSettingsGeneralPropertyPage::OnInitDialog()
{
    // The same name rule as setWorking: any build mode other than 0 forces the set name.
    if (m_working.buildMode != 0)
        m_working.nameOption = 1;
    takeFolderForShowing();
    // Emitted after the folder is chosen, so the controls show the final working values.
    Q_EMIT workingValuesChanged();
}

bool CPDFSettingsGeneralPropertyPage::refuse(const QString& text, unsigned type, Field field)
{
    // Always returns false, so OnApply can return refuse(...) and stop before anything is
    // committed.
    showRefusal(text, type);
    Q_EMIT focusRequested(field);
    return false;
}

bool CPDFSettingsGeneralPropertyPage::OnApply()
{
    using namespace platform;
    // Name and folder are checked only when their option is 1. The name checks come first, so when
    // both are wrong only the name is reported and focused.
    if (m_working.nameOption == 1) {
        if (m_working.name.isEmpty())
            return refuse(u"Please enter destination PDF file name."_s, MB_OK | MB_ICONWARNING,
                          NameField);
        if (platform::hasRefusedNameCharacter(m_working.name))
            return refuse(platform::refusedNameCharactersText(), MB_OK | MB_ICONERROR, NameField);
    }
    if (m_working.folderOption == 1) {
        if (m_working.folder.isEmpty())
            return refuse(u"Please set destination PDF file path."_s, MB_OK | MB_ICONWARNING,
                          FolderField);
        // A relative path, or one that names a file rather than a folder, is refused here even
        // though it is not empty.
        if (!isUsableFolder(m_working.folder))
            return refuse(u"Destination PDF file path is invalid."_s, MB_OK | MB_ICONERROR,
                          FolderField);
    }

    m_buildMode = m_working.buildMode;
    m_nameOption = m_working.nameOption;
    m_name = m_working.name;
    // Only the active list's folder is committed; the other list's folder and option keep their
    // values. The build list's option is set to 1 whatever the working option says.
    if (usesBuildList()) {
        m_buildListFolderOption = 1;
        m_buildListFolder = m_working.folder;
    } else {
        m_browserFolderOption = m_working.folderOption;
        m_browserFolder = m_working.folder;
    }
    m_existingFilePolicy = m_working.existingFilePolicy;
    m_hideWhenMinimized = m_working.hideWhenMinimized;
    m_skipUnsupported = m_working.skipUnsupported;
    m_openAfterBuilding = m_working.openAfterBuilding;
    m_turnOffWhenFinished = m_working.turnOffWhenFinished;
    return true;
}

void CPDFSettingsGeneralPropertyPage::OnCancel()
{
    // Restores every working value from the members, taking the folder from the active list's
    // copy, then tells the controls.
    m_working.buildMode = m_buildMode;
    m_working.nameOption = m_nameOption;
    m_working.name = m_name;
    setWorkingFolderFromCommitted();
    m_working.existingFilePolicy = m_existingFilePolicy;
    m_working.hideWhenMinimized = m_hideWhenMinimized;
    m_working.skipUnsupported = m_skipUnsupported;
    m_working.openAfterBuilding = m_openAfterBuilding;
    m_working.turnOffWhenFinished = m_turnOffWhenFinished;
    Q_EMIT workingValuesChanged();
}

}  // namespace tamvero::settings
