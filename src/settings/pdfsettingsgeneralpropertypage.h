#pragma once
// The General page of the settings sheet: how a build turns sources into
// destination files (one PDF per source or all into one, the destination
// name and folder, the policy for an existing destination) and four
// switches. Section "Settings\\GeneralSettings", prefix "GeneralSettings".
//
// The destination folder and its option are kept twice: for builds from the
// file browser list and for builds from the drag-and-drop build list. Which
// pair the page edits and the getters serve is asked of the main window
// each time (setLastActiveFileListSource): kBuildListId means the build
// list, any other answer the file browser list.
#include "settings/settingspage.h"

#include <functional>

namespace tamvero::settings {

// The main window's answers for the last active file list.
inline constexpr int kFileBrowserListId = 1536;
inline constexpr int kBuildListId = 1538;

// Existing-file policy codes, shared with the new-name dialog and the engine.
inline constexpr int kExistingFileAutoRename = 0;
inline constexpr int kExistingFileOverwrite = 1;
inline constexpr int kExistingFileSkip = 2;
inline constexpr int kExistingFileAsk = 3;

class CPDFSettingsGeneralPropertyPage : public SettingsPage {
    Q_OBJECT
public:
    // Fields that a refusal focuses (focusRequested).
    enum Field { NameField = 1015, FolderField = 1016 };

    // The values the page's controls are bound to.
    struct WorkingValues {
        int buildMode = 0;
        int nameOption = 0;
        QString name;
        int folderOption = 0;  // of the list the page edits
        QString folder;        // of the list the page edits
        int existingFilePolicy = 0;
        int hideWhenMinimized = 0;
        int skipUnsupported = 1;
        int openAfterBuilding = 0;
        int turnOffWhenFinished = 0;
    };

    explicit CPDFSettingsGeneralPropertyPage(platform::ProfileStore& store);

    // Main-window answers; without them the file browser list with no
    // current folder is assumed.
    void setLastActiveFileListSource(std::function<int()> source);
    void setCurrentFolderSource(std::function<QString()> source);
    // True when the page edits and serves the build list's folder.
    bool usesBuildList() const;

    // ---- Getters of committed values -------------------------------------
    int GetBuildMode() const { return m_buildMode; }
    int GetDestinationFileNameOption() const { return m_nameOption; }
    QString GetDestinationFileName() const { return m_name; }
    int GetDestinationPathOption() const;
    QString GetDestinationPath() const;
    int GetWhenDestinationExistsOption() const { return m_existingFilePolicy; }
    int GetHideMainWindowWhenMinimized() const { return m_hideWhenMinimized; }
    int GetSkipUnsupportedFiles() const { return m_skipUnsupported; }
    int GetOpenPDFAfterBuilding() const { return m_openAfterBuilding; }
    int GetTurnOffComputerWhenFinished() const { return m_turnOffWhenFinished; }

    // Both folder pairs, for tests and diagnostics.
    int fileBrowserFolderOption() const { return m_browserFolderOption; }
    QString fileBrowserFolder() const { return m_browserFolder; }
    int buildListFolderOption() const { return m_buildListFolderOption; }
    QString buildListFolder() const { return m_buildListFolder; }

    // ---- Setters for the main window's list modes --------------------------
    // They override one run and change only the committed value: neither
    // the working value nor the profile.
    void SetBuildMode(int mode) { m_buildMode = mode; }
    void SetDestinationFileNameOption(int option) { m_nameOption = option; }
    void SetDestinationFileName(const QString& name) { m_name = name; }

    // ---- Working values -----------------------------------------------------
    const WorkingValues& working() const { return m_working; }
    // The widget stores what the controls hold; rules that tie the values
    // together (All to One forces the set name) are applied here.
    void setWorking(const WorkingValues& values);
    // The working build mode as the page's controls hold it (the multipage
    // TIFF page asks for it while the sheet is shown).
    int UpdateBuildModeFromControl() const { return m_working.buildMode; }

    // Enabled states of the dependent controls, from the working values.
    bool isNameSourceChoiceEnabled() const { return m_working.buildMode == 0; }
    bool isNameEditEnabled() const { return m_working.nameOption == 1; }
    bool isFolderEditEnabled() const { return m_working.folderOption == 1; }
    bool isFolderSourceChoiceEnabled() const { return !usesBuildList(); }

    void OnInitDialog() override;
    bool OnApply() override;
    void OnCancel() override;

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;

private:
    // The working folder pair from the committed pair of the list in use;
    // an empty committed folder is filled from the file browser's folder.
    void takeFolderForShowing();
    void setWorkingFolderFromCommitted();
    bool refuse(const QString& text, unsigned type, Field field);

    std::function<int()> m_lastActiveFileList;
    std::function<QString()> m_currentFolder;

    int m_buildMode = 0;
    int m_nameOption = 0;
    QString m_name;
    int m_browserFolderOption = 0;
    int m_buildListFolderOption = 1;
    QString m_browserFolder;
    QString m_buildListFolder;
    int m_existingFilePolicy = 0;
    int m_hideWhenMinimized = 0;
    int m_skipUnsupported = 1;
    int m_openAfterBuilding = 0;
    int m_turnOffWhenFinished = 0;

    WorkingValues m_working;
};

}  // namespace tamvero::settings
