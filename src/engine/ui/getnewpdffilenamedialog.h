#pragma once
// "Get New PDF File Name": asked when a destination already exists and the
// existing-file policy is to ask. The choice and the typed name are kept
// between showings within one job.
#include "engine/destinationnaming.h"

#include <QDialog>
#include <QString>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tamvero::engine::ui {

class CGetNewPDFFileNameDialog : public QDialog {
    Q_OBJECT
public:
    enum Choice : int { kAutoRename = 0, kOverwrite = 1, kSkip = 2, kNewName = 3 };

    explicit CGetNewPDFFileNameDialog(QWidget* parent = nullptr);

    // Shows the dialog modally for the existing file's name (no folder).
    // overwriteDisabled greys "Overwrite the PDF file" (a build that may
    // read PDF sources never overwrites in place).
    NewFileNameAnswer ask(const QString& existingFileName, bool overwriteDisabled);

    int GetChoice() const { return m_choice; }
    QString GetNewName() const { return m_newName; }

    // Empty names and names with any of \ / : * ? " < > | are refused.
    static bool IsValidFileName(const QString& name, QString* problem = nullptr);

    void accept() override;

private:
    void updateEditState();

    QLabel* m_existingText;
    QButtonGroup* m_choices;
    QRadioButton* m_overwrite;
    QLineEdit* m_nameEdit;
    int m_choice = kNewName;
    QString m_newName;
};

}  // namespace tamvero::engine::ui
