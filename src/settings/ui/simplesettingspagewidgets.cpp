/*
 * Builds the widgets of five settings pages: image layout, document info, security, viewer options
 * and optimizing. Each constructor lays out its controls, wires user-driven signals to the page's
 * enabling rules and ends with loadFromModel, which copies the working values into the controls
 * and recomputes the enabled states. storeToModel goes the other way: it takes a copy of the
 * working values and first reads any numeric fields through the ranged exchange, returning false
 * before anything is written back. Otherwise it overwrites the copy from the controls and hands it
 * back to the model in one call. The enabling rules come from static predicates on each model
 * class.
 */
#include "settings/ui/simplesettingspagewidgets.h"

#include "controls/historycombowithtooltip.h"
#include "settings/fieldcheck.h"
#include "settings/ui/radiogroup.h"
#include "settings/ui/updownbuttons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvero::settings::ui {
namespace {

using namespace Qt::StringLiterals;

// The texts are added in list order, so a combo's current index is the working value it is loaded
// from and stored to.
QComboBox* comboWith(const QStringList& texts, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->addItems(texts);
    return combo;
}

// Digits only, right-aligned.
QLineEdit* numberEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignRight);
    // The pattern accepts digits and also the empty text, so no sign or decimal point can be
    // typed, while an empty field still reaches the field check in storeToModel; ranges are left
    // to that check.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edit));
    return edit;
}

}  // namespace

// ---- Image Layout -------------------------------------------------------------

using ImageLayout = CPDFSettingsImageLayoutPropertyPage;

ImageLayoutSettingsPageWidget::ImageLayoutSettingsPageWidget(ImageLayout& page, QWidget* parent)
    : SettingsPageWidget(page, parent),
      m_rotation(new QButtonGroup(this)),
      m_fit(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    auto* rotationBox = new QGroupBox(u"Rotation (Counter Clock-Wise)"_s, this);
    auto* rotationGrid = new QGridLayout(rotationBox);
    // Radio ids are the model's option values, so checkedId() can be stored directly and
    // checkInGroup can select from a stored value.
    rotationGrid->addWidget(addRadio(m_rotation, ImageLayout::RotationPerFile,
                                     u"Set rotation degrees individually in file list"_s,
                                     rotationBox), 0, 0, 1, 2);
    rotationGrid->addWidget(addRadio(m_rotation, ImageLayout::RotationForAll,
                                     u"Rotate all files:"_s, rotationBox), 1, 0);
    m_rotationCombo = comboWith(ImageLayout::rotationComboTexts(), rotationBox);
    rotationGrid->addWidget(m_rotationCombo, 1, 1);
    layout->addWidget(rotationBox);

    auto* positionBox = new QGroupBox(u"Position"_s, this);
    auto* positionForm = new QFormLayout(positionBox);
    m_horizontalCombo = comboWith(ImageLayout::horizontalComboTexts(), positionBox);
    m_verticalCombo = comboWith(ImageLayout::verticalComboTexts(), positionBox);
    positionForm->addRow(u"Horizontal:"_s, m_horizontalCombo);
    positionForm->addRow(u"Vertical:"_s, m_verticalCombo);
    layout->addWidget(positionBox);

    auto* fitBox = new QGroupBox(u"Fit into PDF Page"_s, this);
    auto* fitGrid = new QGridLayout(fitBox);
    m_scalingAutoCombo = new controls::CHistoryComboWithToolTip(false, false, fitBox);
    m_scalingAutoCombo->addItems(ImageLayout::scalingAutoComboTexts());
    m_withoutScalingCombo = new controls::CHistoryComboWithToolTip(false, false, fitBox);
    m_withoutScalingCombo->addItems(ImageLayout::withoutScalingComboTexts());
    m_factorEdit = numberEdit(fitBox);
    m_factorArrows = new UpDownButtons(nullptr, ImageLayout::kScalingFactorMinimum, fitBox);
    m_resolutionCombo = comboWith(ImageLayout::resolutionComboTexts(), fitBox);
    m_customEdit = numberEdit(fitBox);
    fitGrid->addWidget(addRadio(m_fit, ImageLayout::ScalingAutomatically,
                                u"Scaling automatically:"_s, fitBox), 0, 0);
    fitGrid->addWidget(m_scalingAutoCombo, 0, 1, 1, 4);
    fitGrid->addWidget(addRadio(m_fit, ImageLayout::FitWithoutScaling,
                                u"Fit without scaling:"_s, fitBox), 1, 0);
    fitGrid->addWidget(m_withoutScalingCombo, 1, 1, 1, 4);
    fitGrid->addWidget(addRadio(m_fit, ImageLayout::SetScalingFactor,
                                u"Set scaling factor:"_s, fitBox), 2, 0);
    fitGrid->addWidget(m_factorEdit, 2, 1);
    fitGrid->addWidget(m_factorArrows, 2, 2);
    fitGrid->addWidget(new QLabel(u"%"_s, fitBox), 2, 3);
    fitGrid->addWidget(new QLabel(u"Resolution:"_s, fitBox), 3, 0);
    fitGrid->addWidget(m_resolutionCombo, 3, 1);
    fitGrid->addWidget(m_customEdit, 3, 2, 1, 2);
    fitGrid->addWidget(new QLabel(u"dpi"_s, fitBox), 3, 4);
    layout->addWidget(fitBox);
    layout->addStretch(1);

    // idClicked and activated fire only on user action, not on setChecked or setCurrentIndex, so
    // loadFromModel has to call updateEnabledStates itself.
    connect(m_rotation, &QButtonGroup::idClicked, this, [this] { updateEnabledStates(); });
    connect(m_fit, &QButtonGroup::idClicked, this, [this] { updateEnabledStates(); });
    connect(m_resolutionCombo, &QComboBox::activated, this, [this] { updateEnabledStates(); });
    connect(m_factorArrows->upButton(), &QToolButton::clicked, this, [this] { stepFactor(-1); });
    connect(m_factorArrows->downButton(), &QToolButton::clicked, this, [this] { stepFactor(1); });
    // Called last, once every control exists; from this constructor the call resolves to this
    // class's own loadFromModel.
    loadFromModel();
}

ImageLayout& ImageLayoutSettingsPageWidget::model() const
{
    // The constructor only accepts an ImageLayout model, so the downcast of page() always matches.
    return static_cast<ImageLayout&>(page());
}

void ImageLayoutSettingsPageWidget::loadFromModel()
{
    const ImageLayout::WorkingValues& v = model().working();
    // A stored option with no radio leaves the group's check as it was, and updateEnabledStates
    // then reads whatever the group shows.
    checkInGroup(m_rotation, v.rotationOption);
    m_rotationCombo->setCurrentIndex(v.rotationIndex);
    m_horizontalCombo->setCurrentIndex(v.horizontalPosition);
    m_verticalCombo->setCurrentIndex(v.verticalPosition);
    checkInGroup(m_fit, v.fitOption);
    m_scalingAutoCombo->setCurrentIndex(v.scalingAutoIndex);
    m_withoutScalingCombo->setCurrentIndex(v.withoutScalingIndex);
    m_factorEdit->setText(QString::number(v.scalingFactor));
    m_resolutionCombo->setCurrentIndex(v.resolutionIndex);
    m_customEdit->setText(QString::number(v.customResolution));
    updateEnabledStates();
}

bool ImageLayoutSettingsPageWidget::storeToModel()
{
    // Works on a copy: if either range check refuses, the function returns before setWorking, so a
    // refusal leaves every working value unchanged even when the factor was already read into the
    // copy. The factor is checked first, so with both fields bad only its box is shown.
    ImageLayout::WorkingValues v = model().working();
    // The ranges hold also while a field is disabled.
    if (!exchangeInteger(m_factorEdit, v.scalingFactor, ImageLayout::kScalingFactorMinimum,
                         ImageLayout::kScalingFactorMaximum)
        || !exchangeInteger(m_customEdit, v.customResolution,
                            ImageLayout::kCustomResolutionMinimum,
                            ImageLayout::kCustomResolutionMaximum))
        return false;
    // checkedId() is -1 when no radio is checked; max turns that into 0, so an unchecked group
    // stores option 0.
    v.rotationOption = std::max(0, m_rotation->checkedId());
    v.rotationIndex = m_rotationCombo->currentIndex();
    v.horizontalPosition = m_horizontalCombo->currentIndex();
    v.verticalPosition = m_verticalCombo->currentIndex();
    v.fitOption = std::max(0, m_fit->checkedId());
    v.scalingAutoIndex = m_scalingAutoCombo->currentIndex();
    v.withoutScalingIndex = m_withoutScalingCombo->currentIndex();
    v.resolutionIndex = m_resolutionCombo->currentIndex();
    model().setWorking(v);
    return true;
}

void ImageLayoutSettingsPageWidget::updateEnabledStates()
{
    // Reads the controls rather than the model, so the states follow clicks not yet stored; the
    // resolution combo shares the factor's rule, and the custom edit also depends on the chosen
    // resolution item.
    const int fit = m_fit->checkedId();
    m_rotationCombo->setEnabled(ImageLayout::isRotationComboEnabled(m_rotation->checkedId()));
    m_scalingAutoCombo->setEnabled(ImageLayout::isScalingAutoEnabled(fit));
    m_withoutScalingCombo->setEnabled(ImageLayout::isWithoutScalingEnabled(fit));
    m_factorEdit->setEnabled(ImageLayout::isFactorEnabled(fit));
    m_factorArrows->setEnabled(ImageLayout::isFactorEnabled(fit));
    m_resolutionCombo->setEnabled(ImageLayout::isFactorEnabled(fit));
    m_customEdit->setEnabled(
        ImageLayout::isCustomResolutionEnabled(fit, m_resolutionCombo->currentIndex()));
}

void ImageLayoutSettingsPageWidget::stepFactor(int delta)
{
    // The fields are read first (their checks may speak); the step goes on
    // from the working factor regardless, without an upper stop.
    storeToModel();
    // Steps from the working factor, which holds the edit's value only if the store above
    // succeeded; the result is written to both the model and the edit so they agree.
    ImageLayout::WorkingValues v = model().working();
    v.scalingFactor = upDownStep(v.scalingFactor, delta, ImageLayout::kScalingFactorMinimum);
    model().setWorking(v);
    m_factorEdit->setText(QString::number(v.scalingFactor));
}

// ---- Document Info ------------------------------------------------------------

using DocumentInfo = CPDFSettingsDocumentInfoPropertyPage;

DocumentInfoSettingsPageWidget::DocumentInfoSettingsPageWidget(DocumentInfo& page, QWidget* parent)
    : SettingsPageWidget(page, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* infoBox = new QGroupBox(u"PDF Document Base Infomation"_s, this);
    auto* infoForm = new QFormLayout(infoBox);
    // Labels map by index onto m_edits 0 to 4, with index 5 the link in its own box; load and
    // store walk the same order, so the three lists must stay aligned.
    const std::array<QString, 5> labels{u"Title:"_s, u"Author:"_s, u"Subject:"_s,
                                        u"Keywords:"_s, u"Creator:"_s};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        m_edits[i] = new QLineEdit(infoBox);
        infoForm->addRow(labels[i], m_edits[i]);
    }
    // Index 4 (Creator) is shown but cannot be edited; storeToModel still copies its text, which
    // is the loaded one.
    m_edits[4]->setEnabled(false);
    layout->addWidget(infoBox);
    auto* linkBox = new QGroupBox(u"PDF Document Link"_s, this);
    auto* linkForm = new QFormLayout(linkBox);
    m_edits[5] = new QLineEdit(linkBox);
    linkForm->addRow(u"Link:"_s, m_edits[5]);
    layout->addWidget(linkBox);
    layout->addStretch(1);
    loadFromModel();
}

DocumentInfo& DocumentInfoSettingsPageWidget::model() const
{
    return static_cast<DocumentInfo&>(page());
}

void DocumentInfoSettingsPageWidget::loadFromModel()
{
    const DocumentInfo::WorkingValues& v = model().working();
    // Pointer arrays let one loop serve all six fields; their order must match m_edits as built in
    // the constructor.
    const std::array<const QString*, 6> texts{&v.title,    &v.author,  &v.subject,
                                              &v.keywords, &v.creator, &v.baseLink};
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_edits[i]->setText(*texts[i]);
}

bool DocumentInfoSettingsPageWidget::storeToModel()
{
    DocumentInfo::WorkingValues v = model().working();
    std::array<QString*, 6> texts{&v.title,    &v.author,  &v.subject,
                                  &v.keywords, &v.creator, &v.baseLink};
    for (std::size_t i = 0; i < texts.size(); ++i)
        *texts[i] = m_edits[i]->text();
    model().setWorking(v);
    return true;
}

// ---- Security -----------------------------------------------------------------

using Security = CPDFSettingsPDFSecurityPropertyPage;

SecuritySettingsPageWidget::SecuritySettingsPageWidget(Security& page, QWidget* parent)
    : SettingsPageWidget(page, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* levelRow = new QFormLayout;
    m_level = comboWith(Security::levelComboTexts(), this);
    levelRow->addRow(u"Security level:"_s, m_level);
    layout->addLayout(levelRow);

    auto* passwordBox = new QGroupBox(u"Passwords"_s, this);
    auto* grid = new QGridLayout(passwordBox);
    m_user = new QCheckBox(u"User Password (required to open the PDF document)"_s, passwordBox);
    m_owner = new QCheckBox(u"Owner Password (required to change PDF document permission)"_s,
                            passwordBox);
    m_show = new QCheckBox(u"Show password"_s, passwordBox);
    // m_passwords 0 and 1 are the user password and its confirmation, 2 and 3 the owner pair; all
    // four start masked.
    for (std::size_t i = 0; i < m_passwords.size(); ++i) {
        m_passwords[i] = new QLineEdit(passwordBox);
        m_passwords[i]->setEchoMode(QLineEdit::Password);
    }
    m_confirmLabels[0] = new QLabel(u"Confirm:"_s, passwordBox);
    m_confirmLabels[1] = new QLabel(u"Confirm:"_s, passwordBox);
    grid->addWidget(m_user, 0, 0, 1, 3);
    grid->addWidget(m_passwords[0], 1, 0);
    grid->addWidget(m_confirmLabels[0], 1, 1);
    grid->addWidget(m_passwords[1], 1, 2);
    grid->addWidget(m_owner, 2, 0, 1, 3);
    grid->addWidget(m_passwords[2], 3, 0);
    grid->addWidget(m_confirmLabels[1], 3, 1);
    grid->addWidget(m_passwords[3], 3, 2);
    grid->addWidget(m_show, 4, 0, 1, 3);
    layout->addWidget(passwordBox);

    auto* permissionBox = new QGroupBox(u"Permissions"_s, this);
    auto* permissionGrid = new QGridLayout(permissionBox);
    const QStringList texts = Security::permissionTexts();
    for (int p = 0; p < Security::kPermissionCount; ++p) {
        m_permissions[std::size_t(p)] = new QCheckBox(texts.at(p), permissionBox);
        // Permissions fill four rows, column by column: p = 5 goes to row 1, column 1.
        permissionGrid->addWidget(m_permissions[std::size_t(p)], p % 4, p / 4);
    }
    layout->addWidget(permissionBox);
    layout->addStretch(1);

    // The box rules run before the permission rule because the latter reads the enabled and
    // checked states the former has just set.
    connect(m_level, &QComboBox::activated, this, [this] {
        applyBoxRules();
        applyPermissionRule();
    });
    connect(m_user, &QCheckBox::clicked, this, &SecuritySettingsPageWidget::userClicked);
    connect(m_owner, &QCheckBox::clicked, this, &SecuritySettingsPageWidget::ownerClicked);
    connect(m_show, &QCheckBox::clicked, this, &SecuritySettingsPageWidget::applyMasking);
    loadFromModel();
}

Security& SecuritySettingsPageWidget::model() const
{
    return static_cast<Security&>(page());
}

void SecuritySettingsPageWidget::loadFromModel()
{
    const Security::WorkingValues& v = model().working();
    m_level->setCurrentIndex(v.securityLevel);
    // A programmatic setChecked emits no clicked, so the box, masking and permission rules are
    // re-applied explicitly below.
    m_user->setChecked(v.userPasswordEnabled != 0);
    m_passwords[0]->setText(v.userPassword);
    m_passwords[1]->setText(v.userConfirmation);
    m_owner->setChecked(v.ownerPasswordEnabled != 0);
    m_passwords[2]->setText(v.ownerPassword);
    m_passwords[3]->setText(v.ownerConfirmation);
    m_show->setChecked(v.showPassword != 0);
    for (std::size_t p = 0; p < m_permissions.size(); ++p)
        m_permissions[p]->setChecked(v.permissions[p] != 0);
    applyBoxRules();
    applyMasking();
    applyPermissionRule();
}

bool SecuritySettingsPageWidget::storeToModel()
{
    // Copies every control as it stands, disabled ones included, and never refuses, so this page
    // never keeps the user.
    Security::WorkingValues v = model().working();
    v.securityLevel = m_level->currentIndex();
    v.userPasswordEnabled = m_user->isChecked() ? 1 : 0;
    v.userPassword = m_passwords[0]->text();
    v.userConfirmation = m_passwords[1]->text();
    v.ownerPasswordEnabled = m_owner->isChecked() ? 1 : 0;
    v.ownerPassword = m_passwords[2]->text();
    v.ownerConfirmation = m_passwords[3]->text();
    v.showPassword = m_show->isChecked() ? 1 : 0;
    for (std::size_t p = 0; p < m_permissions.size(); ++p)
        v.permissions[p] = m_permissions[p]->isChecked() ? 1 : 0;
    model().setWorking(v);
    return true;
}

void SecuritySettingsPageWidget::applyBoxRules()
{
    const int level = m_level->currentIndex();
    m_user->setEnabled(Security::isPasswordBoxEnabled(level));
    // userOn uses the enabled state just set, so a level that disables the box also disables the
    // user fields even while the box stays checked.
    const bool userOn = m_user->isEnabled() && m_user->isChecked();
    // With the user password on, the owner box is forced checked before its own enabled state is
    // reapplied, so ownerOn below counts it.
    if (userOn) {
        m_owner->setEnabled(true);
        m_owner->setChecked(true);  // a user password needs an owner password
    }
    m_owner->setEnabled(Security::isPasswordBoxEnabled(level));
    const bool ownerOn = m_owner->isEnabled() && m_owner->isChecked();
    m_show->setEnabled(Security::isShowBoxEnabled(level));
    m_passwords[0]->setEnabled(userOn);
    m_confirmLabels[0]->setEnabled(userOn);
    m_passwords[1]->setEnabled(userOn);
    m_passwords[2]->setEnabled(ownerOn);
    m_confirmLabels[1]->setEnabled(ownerOn);
    m_passwords[3]->setEnabled(ownerOn);
}

void SecuritySettingsPageWidget::applyMasking()
{
    // One mode is applied to all four edits, so the confirmations are unmasked together with the
    // passwords.
    const QLineEdit::EchoMode mode = m_show->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    for (QLineEdit* edit : m_passwords)
        edit->setEchoMode(mode);
}

void SecuritySettingsPageWidget::applyPermissionRule()
{
    const int level = m_level->currentIndex();
    const bool userOn = m_user->isEnabled() && m_user->isChecked();
    const bool ownerOn = m_owner->isEnabled() && m_owner->isChecked();
    for (int p = 0; p < Security::kPermissionCount; ++p)
        m_permissions[std::size_t(p)]->setEnabled(
            Security::isPermissionEnabled(p, level, userOn, ownerOn));
}

void SecuritySettingsPageWidget::userClicked()
{
    applyBoxRules();
    applyPermissionRule();
}

void SecuritySettingsPageWidget::ownerClicked()
{
    // Unticking the owner clears the user box first; otherwise applyBoxRules would see the user
    // password still on and tick the owner again.
    if (!m_owner->isChecked())
        m_user->setChecked(false);  // no user password without an owner password
    applyBoxRules();
    applyPermissionRule();
}

// ---- Viewer Options -----------------------------------------------------------

using Viewer = CPDFSettingsPDFViewerOptionsPropertyPage;

ViewerOptionsSettingsPageWidget::ViewerOptionsSettingsPageWidget(Viewer& page, QWidget* parent)
    : SettingsPageWidget(page, parent), m_fit(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    auto* uiBox = new QGroupBox(u"Viewer Window"_s, this);
    auto* uiLayout = new QVBoxLayout(uiBox);
    const std::array<QString, 4> switchTexts{u"Hide tool bar"_s, u"Hide menu bar"_s,
                                             u"Hide window controls"_s,
                                             u"Display PDF file title"_s};
    for (std::size_t i = 0; i < switchTexts.size(); ++i) {
        m_switches[i] = new QCheckBox(switchTexts[i], uiBox);
        uiLayout->addWidget(m_switches[i]);
    }
    layout->addWidget(uiBox);

    auto* fitBox = new QGroupBox(u"Page Fit"_s, this);
    auto* fitGrid = new QGridLayout(fitBox);
    const QStringList fitTexts = Viewer::pageFitTexts();
    for (int i = 0; i < fitTexts.size(); ++i)
        fitGrid->addWidget(addRadio(m_fit, i, fitTexts.at(i), fitBox), i % 3, i / 3);
    layout->addWidget(fitBox);

    auto* openForm = new QFormLayout;
    m_pageMode = comboWith(Viewer::pageModeComboTexts(), this);
    m_layout = comboWith(Viewer::pageLayoutComboTexts(), this);
    openForm->addRow(u"Page mode:"_s, m_pageMode);
    openForm->addRow(u"Page layout:"_s, m_layout);
    layout->addLayout(openForm);

    auto* transitionBox = new QGroupBox(
        u"PDF Page Transition Options (Only Available in \"Full Screen\" Page Mode)"_s, this);
    auto* transitionForm = new QFormLayout(transitionBox);
    m_effect = comboWith(Viewer::GetTransitionEffectNames(), transitionBox);
    m_duration = comboWith(Viewer::durationComboTexts(), transitionBox);
    m_custom = numberEdit(transitionBox);
    transitionForm->addRow(u"Effect:"_s, m_effect);
    transitionForm->addRow(u"Duration:"_s, m_duration);
    transitionForm->addRow(u"Seconds:"_s, m_custom);
    layout->addWidget(transitionBox);
    layout->addStretch(1);

    // Only page mode and duration feed the enabling rules, so only they are connected; the rules
    // read the controls, not the model.
    connect(m_pageMode, &QComboBox::activated, this, [this] { updateEnabledStates(); });
    connect(m_duration, &QComboBox::activated, this, [this] { updateEnabledStates(); });
    loadFromModel();
}

Viewer& ViewerOptionsSettingsPageWidget::model() const
{
    return static_cast<Viewer&>(page());
}

void ViewerOptionsSettingsPageWidget::loadFromModel()
{
    const Viewer::WorkingValues& v = model().working();
    // A nonzero value means on; the array order must match m_switches as built from switchTexts.
    const std::array<int, 4> switches{v.hideToolBar, v.hideMenuBar, v.hideWindowControls,
                                      v.displayDocumentTitle};
    for (std::size_t i = 0; i < switches.size(); ++i)
        m_switches[i]->setChecked(switches[i] != 0);
    checkInGroup(m_fit, v.pageFit);
    m_pageMode->setCurrentIndex(v.pageMode);
    m_layout->setCurrentIndex(v.pageLayout);
    m_effect->setCurrentIndex(v.transitionEffect);
    m_duration->setCurrentIndex(v.transitionDuration);
    m_custom->setText(QString::number(v.customDuration));
    updateEnabledStates();
}

bool ViewerOptionsSettingsPageWidget::storeToModel()
{
    Viewer::WorkingValues v = model().working();
    // Only the custom seconds field is checked, even while it is disabled, and a refusal returns
    // before setWorking, leaving the working values as they were.
    if (!exchangeInteger(m_custom, v.customDuration, Viewer::kCustomDurationMinimum,
                         Viewer::kCustomDurationMaximum))
        return false;
    std::array<int*, 4> switches{&v.hideToolBar, &v.hideMenuBar, &v.hideWindowControls,
                                 &v.displayDocumentTitle};
    for (std::size_t i = 0; i < switches.size(); ++i)
        *switches[i] = m_switches[i]->isChecked() ? 1 : 0;
    // With no page fit radio checked (checkedId() is -1) the previous working value is kept,
    // whereas the image layout page falls back to 0.
    v.pageFit = m_fit->checkedId() >= 0 ? m_fit->checkedId() : v.pageFit;
    v.pageMode = m_pageMode->currentIndex();
    v.pageLayout = m_layout->currentIndex();
    v.transitionEffect = m_effect->currentIndex();
    v.transitionDuration = m_duration->currentIndex();
    model().setWorking(v);
    return true;
}

void ViewerOptionsSettingsPageWidget::updateEnabledStates()
{
    const int mode = m_pageMode->currentIndex();
    m_layout->setEnabled(Viewer::isLayoutEnabled(mode));
    m_effect->setEnabled(Viewer::isTransitionEnabled(mode));
    m_duration->setEnabled(Viewer::isTransitionEnabled(mode));
    // The custom duration follows both the page mode and the chosen duration item; the layout and
    // transition controls follow the mode only.
    m_custom->setEnabled(Viewer::isCustomDurationEnabled(mode, m_duration->currentIndex()));
}

// ---- Optimizing ---------------------------------------------------------------

using Optimize = CPDFSettingsPDFOptimizeOptionsPropertyPage;

OptimizeSettingsPageWidget::OptimizeSettingsPageWidget(Optimize& page, QWidget* parent)
    : SettingsPageWidget(page, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(u"Optimize PDF Document for Fast Web Viewing"_s, this);
    auto* boxLayout = new QVBoxLayout(box);
    m_fastWebView = new QCheckBox(
        u"Enable optimizing destination PDF document for \"fast web viewing\""_s, box);
    boxLayout->addWidget(m_fastWebView);
    layout->addWidget(box);
    layout->addStretch(1);
    loadFromModel();
}

Optimize& OptimizeSettingsPageWidget::model() const
{
    return static_cast<Optimize&>(page());
}

void OptimizeSettingsPageWidget::loadFromModel()
{
    // The page has a single flag, exchanged through its own accessor pair instead of a
    // WorkingValues copy.
    m_fastWebView->setChecked(model().workingFastWebView() != 0);
}

bool OptimizeSettingsPageWidget::storeToModel()
{
    model().setWorkingFastWebView(m_fastWebView->isChecked() ? 1 : 0);
    return true;
}

}  // namespace tamvero::settings::ui
