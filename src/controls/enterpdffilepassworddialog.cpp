/*
 * Builds the owner-password dialog, and OwnerPasswordPrompt's way of asking for it from another
 * thread. On OK the dialog copies its controls into working values and validates them; only an
 * accepted dialog copies them into the committed values. DoModal returns IDCANCEL without showing
 * anything when QuestionGate reports that no person answers. Otherwise it hands the dialog to a
 * process-wide answerer or to execQuestion. OwnerPasswordPrompt::ask lets one prompt run at a time
 * and builds a fresh dialog on the GUI thread from the values kept since the last OK. It stores
 * the committed values back for the next prompt.
 */
#include "controls/enterpdffilepassworddialog.h"

#include "controls/questiondialog.h"
#include "platform/workerguicalls.h"
#include "platform/questiongate.h"
#include "platform/messagebox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamvero::controls {
namespace {

using namespace Qt::StringLiterals;

// Every dialog in the process shares this one answerer, a function-local static made on first use;
// an empty function means the real dialog is shown.
CEnterPDFFilePasswordDialog::Answerer& answerer()
{
    static CEnterPDFFilePasswordDialog::Answerer instance;
    return instance;
}

QLineEdit* passwordField(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

}  // namespace

CEnterPDFFilePasswordDialog::CEnterPDFFilePasswordDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(u"Enter PDF File Password"_s);
    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(u"Current PDF file:"_s, this));
    m_path = new QLabel(this);
    m_path->setTextFormat(Qt::PlainText);
    m_path->setMinimumWidth(240);
    fileRow->addWidget(m_path, 1);
    layout->addLayout(fileRow);
    layout->addWidget(new QLabel(u"has been protected by Owner Password, please enter the password:"_s, this));

    auto* box = new QGroupBox(u"Enter Owner Password"_s, this);
    auto* grid = new QGridLayout(box);
    m_password = passwordField(box);
    m_confirmation = passwordField(box);
    grid->addWidget(new QLabel(u"Password:"_s, box), 0, 0);
    grid->addWidget(m_password, 0, 1);
    grid->addWidget(new QLabel(u"Confirm:"_s, box), 1, 0);
    grid->addWidget(m_confirmation, 1, 1);
    layout->addWidget(box);

    m_skip = new QCheckBox(u"Skip loading protected PDF files that can't be load successful"_s, this);
    m_default = new QCheckBox(u"Set current owner password as the default owner password"_s, this);
    // The default-password box is neither shown nor enabled, so its value only round-trips from
    // setWorking through takeControls.
    m_default->setVisible(false);
    m_default->setEnabled(false);
    layout->addWidget(m_skip);
    layout->addWidget(m_default);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(u"&Ok"_s, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(u"&Cancel"_s, QDialogButtonBox::RejectRole);
    // OK goes through OnOK rather than accept(), so a failed check can keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CEnterPDFFilePasswordDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CEnterPDFFilePasswordDialog::setAnswerer(Answerer answer)
{
    answerer() = std::move(answer);
}

void CEnterPDFFilePasswordDialog::setFilePath(const QString& path)
{
    // Long paths are shortened in the middle, as a path.
    m_path->setText(m_path->fontMetrics().elidedText(path, Qt::ElideMiddle, m_path->minimumWidth()));
    // The tooltip keeps the full path when the label shows it shortened.
    m_path->setToolTip(path);
}

void CEnterPDFFilePasswordDialog::setWorking(const Values& values)
{
    // m_working is set as well as the controls, though takeControls overwrites all four fields
    // when OK is pressed.
    m_working = values;
    m_password->setText(values.password);
    m_confirmation->setText(values.confirmation);
    // Any non-zero int ticks the box.
    m_skip->setChecked(values.skip != 0);
    m_default->setChecked(values.defaultPassword != 0);
}

void CEnterPDFFilePasswordDialog::takeControls()
{
    m_working.password = m_password->text();
    m_working.confirmation = m_confirmation->text();
    m_working.skip = m_skip->isChecked() ? 1 : 0;
    m_working.defaultPassword = m_default->isChecked() ? 1 : 0;
}

void CEnterPDFFilePasswordDialog::OnOK()
{
    takeControls();
    const auto refuse = [this](const QString& text) {
        platform::messageBox(text, u"Enter PDF Password"_s, platform::MB_OK | platform::MB_ICONWARNING, this);
        selectPasswordForRetyping();
    };
    // With skip ticked, the typed texts are dropped and the fallback is committed as both password
    // and confirmation, without either check below.
    if (m_working.skip) {
        m_working.password = m_fallback;
        m_working.confirmation = m_fallback;
    } else if (m_working.password.isEmpty() && m_working.confirmation.isEmpty()) {
        refuse(u"Please enter owner password."_s);
        return;
    } else if (m_working.password != m_working.confirmation) {
        refuse(u"Owner password do not match, please enter again."_s);
        return;
    }
    // m_committed changes only here, so a cancelled or refused dialog leaves committed() as it
    // was.
    m_committed = m_working;
    done(QDialog::Accepted);
}

void CEnterPDFFilePasswordDialog::selectPasswordForRetyping()
{
    // As the edit that gets the focus when a dialog opens on Windows: the
    // text it holds (the password the job rejected, or the last one given)
    // is selected, so that what the user types replaces it. The
    // confirmation is selected when Tab reaches it.
    m_password->setFocus(Qt::OtherFocusReason);
    m_password->selectAll();
}

int CEnterPDFFilePasswordDialog::DoModal()
{
    // Rejected is set first, so an answerer that returns without calling OnOK or reject() yields
    // IDCANCEL.
    setResult(QDialog::Rejected);
    selectPasswordForRetyping();
    // With no one to answer, the dialog is cancelled without being shown
    // (the source stays closed and the job goes on); an answerer stands
    // for a person.
    if (!platform::QuestionGate::personAnswers())
        return platform::IDCANCEL;
    if (const Answerer& answer = answerer()) {
        answer(*this);
    } else {
        execQuestion(*this);
    }
    return result() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

OwnerPasswordPrompt::OwnerPasswordPrompt(QWidget* owner, QString fallbackOwnerPassword)
    : m_owner(owner), m_fallback(std::move(fallbackOwnerPassword))
{
}

OwnerPasswordPromptAnswer OwnerPasswordPrompt::ask(const QString& path)
{
    // Refused here, without a trip to the GUI thread, when no one can
    // answer (DoModal refuses there as well, should that change meanwhile).
    if (!platform::QuestionGate::personAnswers())
        return {};
    // The lock makes prompts from several threads wait their turn. It also guards m_values, which
    // the GUI-thread lambda reads and writes while this thread waits.
    const std::lock_guard lock(m_mutex);
    const std::optional<OwnerPasswordPromptAnswer> answer = platform::callOnGuiThread([&] {
        // A new dialog for each prompt, parented to the owner if it still exists; the QPointer is
        // null once the owner is destroyed.
        CEnterPDFFilePasswordDialog dialog(m_owner.data());
        dialog.setFallbackOwnerPassword(m_fallback);
        dialog.setFilePath(path);
        dialog.setWorking(m_values);
        OwnerPasswordPromptAnswer result;
        if (dialog.DoModal() == platform::IDOK) {
            // Only an accepted dialog updates m_values, so the next prompt starts from the last
            // OK; after a skip, that includes the fallback as the password.
            m_values = dialog.committed();
            result.accepted = true;
            result.password = m_values.password;
            result.skip = m_values.skip != 0;
        }
        return result;
    });
    // A call that yields no value gives the default answer, with accepted false.
    return answer.value_or(OwnerPasswordPromptAnswer{});
}

}  // namespace tamvero::controls
