/*
 * Builds the General settings page from four radio groups, two text edits with a browse button,
 * and four check boxes, and moves their state to and from the page model's working values. The
 * constructor lays out the controls, connects the clicks and loads the current values. A click in
 * the build-mode, name or folder group writes every control to the model and reads it straight
 * back, so the model's rules decide what stays checked and what is enabled. Choosing a folder goes
 * through a chooser shared by the whole process, which replaces the directory dialog when it is
 * set. The existing-file group and the check boxes are only read when the page is stored.
 */
#include "settings/ui/generalsettingspagewidget.h"

#include "settings/ui/radiogroup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tamvero::settings::ui {
namespace {

using namespace Qt::StringLiterals;

// A function-local static, so one chooser serves every instance of the page in the process. An
// empty std::function here means the real directory dialog is used.
GeneralSettingsPageWidget::FolderChooser& folderChooser()
{
    static GeneralSettingsPageWidget::FolderChooser chooser;
    return chooser;
}

QString chooseWithDialog(QWidget* owner, const QString& title, const QString& initial)
{
    // QFileDialog returns an empty string when the user cancels, which chooseFolder treats as no
    // choice. ShowDirsOnly limits the list to folders.
    return QFileDialog::getExistingDirectory(owner, title, initial, QFileDialog::ShowDirsOnly);
}

}  // namespace

void GeneralSettingsPageWidget::setFolderChooser(FolderChooser chooser)
{
    // Affects every page created before or after this call, because the static is shared. Passing
    // an empty chooser makes chooseFolder fall back to the dialog again.
    folderChooser() = std::move(chooser);
}

// Each button's id in a group is the integer the model stores for that option, so checkInGroup and
// checkedId need no mapping table.
GeneralSettingsPageWidget::GeneralSettingsPageWidget(CPDFSettingsGeneralPropertyPage& page,
                                                     QWidget* parent)
    : SettingsPageWidget(page, parent),
      m_buildMode(new QButtonGroup(this)),
      m_nameOption(new QButtonGroup(this)),
      m_folderOption(new QButtonGroup(this)),
      m_existingFile(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);

    auto* buildBox = new QGroupBox(u"Build Mode"_s, this);
    auto* buildLayout = new QVBoxLayout(buildBox);
    // Ids 0 and 1 are the values written to buildMode; the name and folder groups below use the
    // same 0/1 scheme.
    m_oneToOne = addRadio(m_buildMode, 0,
                          u"Convert one source file to one PDF file (\"One to One\" mode)"_s, buildBox);
    m_allToOne = addRadio(m_buildMode, 1,
                          u"Convert all source files to one PDF file (\"All to One\" mode)"_s, buildBox);
    buildLayout->addWidget(m_oneToOne);
    buildLayout->addWidget(m_allToOne);
    layout->addWidget(buildBox);

    auto* nameBox = new QGroupBox(u"Destination PDF File Name"_s, this);
    auto* nameLayout = new QVBoxLayout(nameBox);
    m_sameName = addRadio(m_nameOption, 0,
                          u"Destination PDF file name is same as source file name"_s, nameBox);
    m_setName = addRadio(m_nameOption, 1, u"Set destination PDF file name:"_s, nameBox);
    m_nameEdit = new QLineEdit(nameBox);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_nameEdit);
    nameRow->addWidget(new QLabel(u".pdf"_s, nameBox));
    nameLayout->addWidget(m_sameName);
    nameLayout->addWidget(m_setName);
    nameLayout->addLayout(nameRow);
    layout->addWidget(nameBox);

    auto* folderBox = new QGroupBox(u"Destination PDF File Path"_s, this);
    auto* folderLayout = new QVBoxLayout(folderBox);
    m_sameFolder = addRadio(m_folderOption, 0,
                            u"Destination PDF file path is same as source file path"_s, folderBox);
    m_setFolder = addRadio(m_folderOption, 1, u"Set destination PDF file path:"_s, folderBox);
    m_folderEdit = new QLineEdit(folderBox);
    m_browse = new QPushButton(u"..."_s, folderBox);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folderEdit);
    folderRow->addWidget(m_browse);
    folderLayout->addWidget(m_sameFolder);
    folderLayout->addWidget(m_setFolder);
    folderLayout->addLayout(folderRow);
    layout->addWidget(folderBox);

    auto* existingBox = new QGroupBox(u"When Destination PDF File Exist"_s, this);
    auto* existingLayout = new QVBoxLayout(existingBox);
    // Ids 0 to 3 become existingFilePolicy. These four radios are not kept in members and are
    // reached only through existingFileGroup().
    existingLayout->addWidget(addRadio(m_existingFile, 0, u"Auto rename the PDF file"_s, existingBox));
    existingLayout->addWidget(addRadio(m_existingFile, 1, u"Overwrite the PDF file"_s, existingBox));
    existingLayout->addWidget(addRadio(m_existingFile, 2, u"Skip building the PDF file"_s, existingBox));
    existingLayout->addWidget(addRadio(m_existingFile, 3, u"Enter a new PDF file name"_s, existingBox));
    layout->addWidget(existingBox);

    auto* miscBox = new QGroupBox(u"Miscellaneous"_s, this);
    auto* miscLayout = new QVBoxLayout(miscBox);
    m_hideWhenMinimized = new QCheckBox(u"Hide main window when minimized"_s, miscBox);
    m_skipUnsupported = new QCheckBox(u"Always skip building unsupported files"_s, miscBox);
    m_openAfterBuilding = new QCheckBox(u"Open PDF file automatically after building"_s, miscBox);
    m_turnOffWhenFinished = new QCheckBox(u"Turn off computer when building finished"_s, miscBox);
    for (QCheckBox* box : {m_hideWhenMinimized, m_skipUnsupported, m_openAfterBuilding,
                           m_turnOffWhenFinished})
        miscLayout->addWidget(box);
    layout->addWidget(miscBox);
    layout->addStretch(1);

    // The existing-file group gets no handler, so a choice there reaches the model only on the
    // next storeToModel. idClicked fires on user clicks and not on setChecked, so the reload
    // inside takeChoice does not call takeChoice again.
    for (QButtonGroup* group : {m_buildMode, m_nameOption, m_folderOption})
        connect(group, &QButtonGroup::idClicked, this, [this] { takeChoice(); });
    connect(m_browse, &QPushButton::clicked, this, &GeneralSettingsPageWidget::chooseFolder);

    // Runs last because loadFromModel and updateEnabledStates touch every control created above.
    loadFromModel();
}

CPDFSettingsGeneralPropertyPage& GeneralSettingsPageWidget::general() const
{
    // The cast holds because the constructor passed this same page object to the base class.
    return static_cast<CPDFSettingsGeneralPropertyPage&>(page());
}

void GeneralSettingsPageWidget::loadFromModel()
{
    const CPDFSettingsGeneralPropertyPage::WorkingValues& values = general().working();
    checkInGroup(m_buildMode, values.buildMode);
    checkInGroup(m_nameOption, values.nameOption);
    m_nameEdit->setText(values.name);
    checkInGroup(m_folderOption, values.folderOption);
    m_folderEdit->setText(values.folder);
    checkInGroup(m_existingFile, values.existingFilePolicy);
    // The model keeps these options as integers; any nonzero value shows as checked.
    m_hideWhenMinimized->setChecked(values.hideWhenMinimized != 0);
    m_skipUnsupported->setChecked(values.skipUnsupported != 0);
    m_openAfterBuilding->setChecked(values.openAfterBuilding != 0);
    m_turnOffWhenFinished->setChecked(values.turnOffWhenFinished != 0);
    // The enabled states are read from the model rules, so they must follow the values just
    // loaded.
    updateEnabledStates();
}

bool GeneralSettingsPageWidget::storeToModel()
{
    // A copy of the full working values, so fields this page does not show keep their values when
    // setWorking writes the copy back.
    CPDFSettingsGeneralPropertyPage::WorkingValues values = general().working();
    const auto position = [](QButtonGroup* group, int fallback) {
        // checkedId is -1 when no button in the group is checked. In that case the model's current
        // value is kept instead of being overwritten with -1.
        const int id = group->checkedId();
        return id >= 0 ? id : fallback;
    };
    values.buildMode = position(m_buildMode, values.buildMode);
    values.nameOption = position(m_nameOption, values.nameOption);
    values.name = m_nameEdit->text();
    values.folderOption = position(m_folderOption, values.folderOption);
    values.folder = m_folderEdit->text();
    values.existingFilePolicy = position(m_existingFile, values.existingFilePolicy);
    values.hideWhenMinimized = m_hideWhenMinimized->isChecked() ? 1 : 0;
    values.skipUnsupported = m_skipUnsupported->isChecked() ? 1 : 0;
    values.openAfterBuilding = m_openAfterBuilding->isChecked() ? 1 : 0;
    values.turnOffWhenFinished = m_turnOffWhenFinished->isChecked() ? 1 : 0;
    general().setWorking(values);
    // No field on this page is checked, so storing never refuses.
    return true;
}

void GeneralSettingsPageWidget::focusField(int fieldId)
{
    // Field ids not listed here are ignored.
    if (fieldId == CPDFSettingsGeneralPropertyPage::NameField)
        focusAndSelect(m_nameEdit);
    else if (fieldId == CPDFSettingsGeneralPropertyPage::FolderField)
        focusAndSelect(m_folderEdit);
}

void GeneralSettingsPageWidget::updateEnabledStates()
{
    const CPDFSettingsGeneralPropertyPage& model = general();
    // Only the same-name and same-folder choices and the edits are switched here; the set-name and
    // set-folder radios are never disabled by this code.
    m_sameName->setEnabled(model.isNameSourceChoiceEnabled());
    m_nameEdit->setEnabled(model.isNameEditEnabled());
    m_sameFolder->setEnabled(model.isFolderSourceChoiceEnabled());
    m_folderEdit->setEnabled(model.isFolderEditEnabled());
    // The browse button is enabled exactly when the folder edit is.
    m_browse->setEnabled(model.isFolderEditEnabled());
}

void GeneralSettingsPageWidget::takeChoice()
{
    // Text typed into the name and folder edits is stored too, so the reload does not throw those
    // edits away.
    storeToModel();
    loadFromModel();
}

void GeneralSettingsPageWidget::chooseFolder()
{
    // Stores first, so that folder text typed but not yet stored becomes the dialog's starting
    // folder.
    storeToModel();
    const FolderChooser& chooser = folderChooser();
    const QString title = u"Set destination PDF file path:"_s;
    const QString initial = general().working().folder;
    // An installed chooser wins over the dialog. The same title and starting folder are passed to
    // either one.
    const QString chosen = chooser ? chooser(this, title, initial) : chooseWithDialog(this, title, initial);
    // On cancel the controls stay as they are; the model already holds what was typed.
    if (chosen.isEmpty())
        return;
    // Reloads before setting the text, so the reload cannot overwrite the chosen path. The path
    // lives only in the edit until the next storeToModel.
    loadFromModel();
    m_folderEdit->setText(chosen);
}

}  // namespace tamvero::settings::ui
