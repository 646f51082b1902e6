/*
 * Implements the number field with arrows and the base of the tool options dialogs. The base
 * constructor holds the sheet. finishLayout adds the shared password block and buttons after the
 * subclass's controls. Each edit goes round one loop: copy the working values, take the controls
 * into the copy, change it, store it with setWorking and show it again. OnOk commits after a
 * strict take and OnCancel reverts; both end in close, whose closeEvent releases the sheet once.
 */
#include "tools/ui/tooloptionsdialog.h"

#include "platform/messagebox.h"
#include "tools/ui/toolsheetaccess.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvero::tools::ui {

namespace {

// The verb of the password choices: "... when merging secured PDF files".
QString securedVerb(ToolKind kind)
{
    // A kind outside the four cases falls through to an empty string.
    switch (kind) {
    case ToolKind::Merge: return QStringLiteral("merging");
    case ToolKind::Split: return QStringLiteral("splitting");
    case ToolKind::Extract: return QStringLiteral("extracting");
    case ToolKind::Remove: return QStringLiteral("removing pages from");
    }
    return {};
}

}  // namespace

// ------------------------------------------------------------ number field

NumberStepField::NumberStepField(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(name + QStringLiteral("Edit"));
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // At most nine digits, so any accepted text fits in an int (999999999 is below the int limit).
    // An empty text is accepted too; value() then reports no integer.
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_edit));
    // The filter catches the Up and Down keys before the edit gets them.
    m_edit->installEventFilter(this);
    auto* up = new QToolButton(this);
    up->setObjectName(name + QStringLiteral("Up"));
    up->setArrowType(Qt::UpArrow);
    up->setAutoRepeat(true);
    auto* down = new QToolButton(this);
    down->setObjectName(name + QStringLiteral("Down"));
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    // The up arrow sends -1 and the down arrow +1, the same signs eventFilter uses for the keys.
    connect(up, &QToolButton::clicked, this, [this] { Q_EMIT stepRequested(-1); });
    connect(down, &QToolButton::clicked, this, [this] { Q_EMIT stepRequested(1); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_edit, 1);
    layout->addWidget(up);
    layout->addWidget(down);
}

void NumberStepField::setValue(int value) { m_edit->setText(QString::number(value)); }

std::optional<int> NumberStepField::value() const
{
    bool ok = false;
    // Surrounding spaces are trimmed before conversion; an empty text fails, so "" gives nullopt
    // while " 42 " gives 42.
    const int number = m_edit->text().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

bool NumberStepField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Q_EMIT stepRequested(key == Qt::Key_Up ? -1 : 1);
            // Returning true consumes the key, so the edit never sees it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ dialog

ToolOptionsDialog::ToolOptionsDialog(ToolOptions& options, ToolSheetAccess* sheet, QWidget* parent)
    : QDialog(parent), m_options(options), m_sheet(sheet)
{
    setObjectName(QStringLiteral("ToolOptionsDialog"));
    setWindowTitle(toolOptionsCaption(options.kind()));
    setModal(false);
    m_body = new QVBoxLayout(this);
    // The hold starts as soon as the dialog exists; m_holdingSheet lets releaseSheet give it back
    // once.
    if (m_sheet) {
        m_sheet->holdForToolDialog();
        m_holdingSheet = true;
    }
}

ToolOptionsDialog::~ToolOptionsDialog()
{
    // A dialog destroyed while still open (its page goes away with the
    // sheet) gives nothing back: the sheet is going too.
}

void ToolOptionsDialog::finishLayout()
{
    const QString verb = securedVerb(m_options.kind());
    auto* secured = new QGroupBox(QStringLiteral("Secured PDF Loading Mode"), this);
    auto* ask = new QRadioButton(
        QStringLiteral("Enter owner password individually when %1 secured PDF files").arg(verb), secured);
    ask->setObjectName(QStringLiteral("PasswordModeAsk"));
    auto* apply = new QRadioButton(
        QStringLiteral("Apply following owner password when %1 secured PDF files").arg(verb), secured);
    apply->setObjectName(QStringLiteral("PasswordModeApply"));
    // Ids 0 and 1 are the passwordMode values that takeControls and showControls read and write.
    m_passwordMode = new QButtonGroup(this);
    m_passwordMode->addButton(ask, 0);
    m_passwordMode->addButton(apply, 1);
    // A mode click only changes which edits are enabled; the values are taken at the next take.
    connect(m_passwordMode, &QButtonGroup::idClicked, this, [this] { updatePasswordEnabling(); });
    m_password = new QLineEdit(secured);
    m_password->setObjectName(QStringLiteral("PasswordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirmation = new QLineEdit(secured);
    m_confirmation->setObjectName(QStringLiteral("ConfirmEdit"));
    m_confirmation->setEchoMode(QLineEdit::Password);
    auto* grid = new QGridLayout(secured);
    grid->addWidget(ask, 0, 0, 1, 4);
    grid->addWidget(apply, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Password:"), secured), 2, 0);
    grid->addWidget(m_password, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Confirm:"), secured), 2, 2);
    grid->addWidget(m_confirmation, 2, 3);
    m_body->addWidget(secured);

    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // Only OK answers Enter, because Cancel is not auto-default.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &ToolOptionsDialog::OnOk);
    connect(cancel, &QPushButton::clicked, this, &ToolOptionsDialog::OnCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    m_body->addLayout(buttons);

    // Runs last, so both the tool's controls and the password block exist before any value is
    // shown.
    showControls(m_options.working());
}

bool ToolOptionsDialog::takeControls(ToolOptionValues& values, bool strict)
{
    // A refused tool field stops here, before the password edits are read; OnOk then discards the
    // partly filled copy.
    if (!takeToolControls(values, strict))
        return false;
    // Any id but 1, including -1 with nothing checked, becomes mode 0.
    values.passwordMode = m_passwordMode->checkedId() == 1 ? 1 : 0;
    values.ownerPassword = m_password->text();
    values.confirmation = m_confirmation->text();
    return true;
}

void ToolOptionsDialog::showControls(const ToolOptionValues& values)
{
    showToolControls(values);
    // Any stored mode but 1 checks the first radio.
    if (QAbstractButton* button = m_passwordMode->button(values.passwordMode == 1 ? 1 : 0))
        button->setChecked(true);
    m_password->setText(values.ownerPassword);
    m_confirmation->setText(values.confirmation);
    // Enabling reads the checked radios, so it must follow the values being shown.
    updateToolEnabling();
    updatePasswordEnabling();
}

void ToolOptionsDialog::updatePasswordEnabling()
{
    const bool apply = m_passwordMode->checkedId() == 1;
    m_password->setEnabled(apply);
    m_confirmation->setEnabled(apply);
}

void ToolOptionsDialog::takeAndShow()
{
    ToolOptionValues values = m_options.working();
    // A lenient take keeps a field's previous value when its text is no integer, so a radio click
    // cannot fail on a half-typed number.
    takeControls(values, false);
    m_options.setWorking(values);
    showControls(values);
}

void ToolOptionsDialog::stepField(int ToolOptionValues::*member, int delta)
{
    ToolOptionValues values = m_options.working();
    takeControls(values, false);
    // The step applies to the value just taken. For example, a typed 7 with the down arrow passes
    // (7, 1) to stepOptionNumber.
    values.*member = stepOptionNumber(values.*member, delta);
    m_options.setWorking(values);
    showControls(values);
}

bool ToolOptionsDialog::refuseNotAnInteger(NumberStepField* field)
{
    // Always answers false, so a strict take can return it as its failure.
    platform::messageBox(QStringLiteral("Please enter an integer."), toolOptionsCaption(m_options.kind()),
                         platform::MB_OK | platform::MB_ICONWARNING, this);
    field->edit()->setFocus();
    field->edit()->selectAll();
    return false;
}

void ToolOptionsDialog::OnOk()
{
    ToolOptionValues values = m_options.working();
    // A failed strict take returns before setWorking, so neither the working nor the committed
    // values change.
    if (!takeControls(values, true))
        return;
    m_options.setWorking(values);
    OptionNumberField refusedField = OptionNumberField::None;
    // A refusal comes back as a ToolCheck holding the message text and caption. refusedField names
    // the number field to focus, and the dialog stays open.
    if (const ToolCheck refused = m_options.commitWorking(&refusedField)) {
        platform::messageBox(refused->text, refused->caption, platform::MB_OK | platform::MB_ICONWARNING, this);
        if (NumberStepField* field = fieldOf(refusedField)) {
            field->edit()->setFocus();
            field->edit()->selectAll();
        }
        return;
    }
    // The controls are refreshed from the working values as they stand after the commit.
    showControls(m_options.working());
    close();
}

void ToolOptionsDialog::OnCancel()
{
    // Reverting before the close means the hidden dialog keeps showing the committed values.
    m_options.revertWorking();
    showControls(m_options.working());
    close();
}

// Esc and every other reject path go through OnCancel, whose close still releases the sheet.
void ToolOptionsDialog::reject() { OnCancel(); }

void ToolOptionsDialog::closeEvent(QCloseEvent* event)
{
    // Not the dialog's default close handling, which would cancel: the
    // close box keeps the working values as they are.
    releaseSheet();
    event->accept();
}

void ToolOptionsDialog::releaseSheet()
{
    // The flag limits the release to one per dialog, however it closes.
    if (!m_holdingSheet)
        return;
    m_holdingSheet = false;
    if (m_sheet)
        m_sheet->releaseAfterToolDialog();
}

}  // namespace tamvero::tools::ui
