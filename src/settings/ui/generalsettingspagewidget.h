#pragma once
// The controls of the General page, bound to its working values.
#include "settings/pdfsettingsgeneralpropertypage.h"
#include "settings/ui/settingspagewidget.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tamvero::settings::ui {

class GeneralSettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    // Asks for a folder: (owner, title, initial folder) -> the chosen folder,
    // empty when the user cancelled.
    using FolderChooser = std::function<QString(QWidget*, const QString&, const QString&)>;

    explicit GeneralSettingsPageWidget(CPDFSettingsGeneralPropertyPage& page,
                                       QWidget* parent = nullptr);

    void loadFromModel() override;
    bool storeToModel() override;
    void focusField(int fieldId) override;

    // Replaces the folder dialog (tests); an empty chooser restores it.
    static void setFolderChooser(FolderChooser chooser);

    QRadioButton* oneToOneRadio() const { return m_oneToOne; }
    QRadioButton* allToOneRadio() const { return m_allToOne; }
    QRadioButton* sameNameRadio() const { return m_sameName; }
    QRadioButton* setNameRadio() const { return m_setName; }
    QLineEdit* nameEdit() const { return m_nameEdit; }
    QRadioButton* sameFolderRadio() const { return m_sameFolder; }
    QRadioButton* setFolderRadio() const { return m_setFolder; }
    QLineEdit* folderEdit() const { return m_folderEdit; }
    QPushButton* browseButton() const { return m_browse; }
    QButtonGroup* existingFileGroup() const { return m_existingFile; }
    QCheckBox* hideWhenMinimizedCheck() const { return m_hideWhenMinimized; }
    QCheckBox* skipUnsupportedCheck() const { return m_skipUnsupported; }
    QCheckBox* openAfterBuildingCheck() const { return m_openAfterBuilding; }
    QCheckBox* turnOffWhenFinishedCheck() const { return m_turnOffWhenFinished; }

private:
    CPDFSettingsGeneralPropertyPage& general() const;
    void updateEnabledStates();
    // A radio button was clicked: the model applies its rules, the controls follow.
    void takeChoice();
    void chooseFolder();

    QRadioButton* m_oneToOne;
    QRadioButton* m_allToOne;
    QRadioButton* m_sameName;
    QRadioButton* m_setName;
    QLineEdit* m_nameEdit;
    QRadioButton* m_sameFolder;
    QRadioButton* m_setFolder;
    QLineEdit* m_folderEdit;
    QPushButton* m_browse;
    QButtonGroup* m_buildMode;
    QButtonGroup* m_nameOption;
    QButtonGroup* m_folderOption;
    QButtonGroup* m_existingFile;
    QCheckBox* m_hideWhenMinimized;
    QCheckBox* m_skipUnsupported;
    QCheckBox* m_openAfterBuilding;
    QCheckBox* m_turnOffWhenFinished;
};

}  // namespace tamvero::settings::ui
