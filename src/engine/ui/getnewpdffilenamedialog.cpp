/*
 * Asks what to do with a destination PDF that already exists: auto rename, overwrite, skip, or a
 * new name typed in the edit. One dialog is reused for every question. ask fills in the existing
 * name, checks the last accepted choice and name again, and shows the dialog only when
 * QuestionGate says someone can answer. accept checks a typed name before closing and keeps the
 * choice and name in members. ask then copies them into the answer, and they are preselected the
 * next time.
 */
#include "engine/ui/getnewpdffilenamedialog.h"

#include "controls/questiondialog.h"
#include "platform/messagebox.h"
#include "platform/pathutil.h"
#include "platform/questiongate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tamvero::engine::ui {

namespace {
const QString kCaption = QStringLiteral("Get New PDF File Name");
}

// m_overwrite stays null until the radio loop reaches the kOverwrite entry.
CGetNewPDFFileNameDialog::CGetNewPDFFileNameDialog(QWidget* parent)
    : QDialog(parent), m_existingText(new QLabel(this)), m_choices(new QButtonGroup(this)),
      m_overwrite(nullptr), m_nameEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("GetNewPDFFileNameDialog"));
    setWindowTitle(kCaption);

    auto* destination = new QGroupBox(QStringLiteral("Destination PDF File"), this);
    auto* destinationLayout = new QVBoxLayout(destination);
    m_existingText->setObjectName(QStringLiteral("ExistingFileText"));
    // Plain text, so the existing file name is shown exactly as given.
    m_existingText->setTextFormat(Qt::PlainText);
    m_existingText->setWordWrap(true);
    destinationLayout->addWidget(m_existingText);

    auto* policy = new QGroupBox(QStringLiteral("When Destination PDF File Exist"), this);
    auto* policyLayout = new QVBoxLayout(policy);
    const struct {
        int id;
        const char16_t* text;
        const char16_t* name;
    } radios[] = {
        {kAutoRename, u"Auto rename the PDF file", u"AutoRenameRadio"},
        {kOverwrite, u"Overwrite the PDF file", u"OverwriteRadio"},
        {kSkip, u"Skip building the PDF file", u"SkipRadio"},
        {kNewName, u"Enter a new PDF file name", u"NewNameRadio"},
    };
    for (const auto& r : radios) {
        auto* radio = new QRadioButton(QString::fromUtf16(r.text), policy);
        radio->setObjectName(QString::fromUtf16(r.name));
        // The button ids are the choice constants, so checkedId() gives the choice directly.
        m_choices->addButton(radio, r.id);
        policyLayout->addWidget(radio);
        if (r.id == kOverwrite)
            m_overwrite = radio;
    }
    auto* nameRow = new QHBoxLayout;
    m_nameEdit->setObjectName(QStringLiteral("NewNameEdit"));
    nameRow->addWidget(m_nameEdit);
    nameRow->addWidget(new QLabel(QStringLiteral(".pdf"), policy));
    policyLayout->addLayout(nameRow);
    // The name edit is enabled only while "Enter a new PDF file name" is checked.
    connect(m_choices, &QButtonGroup::idClicked, this, [this](int) { updateEditState(); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(destination);
    layout->addWidget(policy);
    layout->addWidget(buttons);
}

void CGetNewPDFFileNameDialog::updateEditState()
{
    m_nameEdit->setEnabled(m_choices->checkedId() == kNewName);
}

// The name is checked for being non-empty and free of refused characters. problem may be null when
// only the verdict is wanted.
bool CGetNewPDFFileNameDialog::IsValidFileName(const QString& name, QString* problem)
{
    if (name.isEmpty()) {
        if (problem)
            *problem = QStringLiteral("Please enter PDF file name.");
        return false;
    }
    if (platform::hasRefusedNameCharacter(name)) {
        if (problem)
            *problem = platform::refusedNameCharactersText();
        return false;
    }
    return true;
}

void CGetNewPDFFileNameDialog::accept()
{
    const int choice = m_choices->checkedId();
    if (choice == kNewName) {
        const QString name = m_nameEdit->text();
        QString problem;
        if (!IsValidFileName(name, &problem)) {
            // An empty name gets a warning icon and refused characters get an error icon. In both
            // cases the dialog stays open with the focus back in the edit.
            const unsigned icon = name.isEmpty() ? platform::MB_ICONWARNING : platform::MB_ICONERROR;
            platform::messageBox(problem, kCaption, platform::MB_OK | icon, this);
            m_nameEdit->setFocus();
            return;
        }
        // The name is stored only for the new-name choice; the other choices keep the name from
        // before.
        m_newName = name;
    }
    m_choice = choice;
    QDialog::accept();
}

NewFileNameAnswer CGetNewPDFFileNameDialog::ask(const QString& existingFileName,
                                                bool overwriteDisabled)
{
    m_existingText->setText(existingFileName + QStringLiteral(" already exist."));
    m_overwrite->setEnabled(!overwriteDisabled);
    // The last accepted choice is shown again, but Overwrite falls back to New name when
    // overwriting is disabled. For example, a last choice of Overwrite with overwriteDisabled set
    // shows New name checked and the edit enabled.
    int shown = m_choice;
    if (shown == kOverwrite && overwriteDisabled)
        shown = kNewName;
    m_choices->button(shown)->setChecked(true);
    m_nameEdit->setText(m_newName);
    updateEditState();
    NewFileNameAnswer answer;
    // With no one to answer (no screen, or the program is ending) the
    // dialog is not shown: the destination is skipped.
    if (!platform::QuestionGate::personAnswers())
        return answer;
    // A beep comes before the question is shown.
    QApplication::beep();
    if (controls::execQuestion(*this) != QDialog::Accepted)
        return answer;  // not accepted: the destination is skipped
    // accept has already stored the choice and the checked name in the members copied here.
    answer.accepted = true;
    answer.choice = m_choice;
    answer.newName = m_newName;
    return answer;
}

}  // namespace tamvero::engine::ui
