#pragma once
// Runs a dialog that puts a question to the user (the owner-password and
// new-name dialogs, a message box) under the program's question gate
// (platform/questiongate.h):
//   - when no one can answer (no screen, or the program is ending) the
//     dialog is not shown and the answer is QDialog::Rejected at once;
//   - otherwise it runs modally, and the end of the program closes it with
//     QDialog::Rejected.
// Every dialog of this kind has Rejected as its refusal (Cancel, skip).
class QDialog;

namespace tamvero::controls {

// The dialog's result (QDialog::Accepted or QDialog::Rejected).
int execQuestion(QDialog& dialog);

}  // namespace tamvero::controls
