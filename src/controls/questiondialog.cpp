#include "controls/questiondialog.h"

#include "platform/questiongate.h"

#include <QDialog>
#include <QPointer>

namespace tamvero::controls {

int execQuestion(QDialog& dialog)
{
    if (!platform::QuestionGate::personAnswers()) {
        dialog.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    // The nested event loop may delete the dialog (its owner went away);
    // the closer must not touch it then.
    const QPointer<QDialog> guarded(&dialog);
    const platform::QuestionGate::OpenQuestion open([guarded] {
        if (guarded)
            guarded->done(QDialog::Rejected);
    });
    return dialog.exec();
}

}  // namespace tamvero::controls
