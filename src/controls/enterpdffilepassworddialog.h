#pragma once
// "Enter PDF File Password": asks for the owner password of a protected
// source PDF (password and confirmation), with the choice to skip loading
// protected files that cannot be opened.
//
// The dialog keeps working values (bound to its controls) and committed
// values (what the job reads after OK). OK refuses an empty password
// ("Please enter owner password.") and a confirmation that differs
// ("Owner password do not match, please enter again."); with the skip box
// ticked it accepts at once and the password becomes the fallback owner
// password. Passwords are shown only as dots and never logged.
//
// OwnerPasswordPrompt holds a job's values between prompts and runs the
// dialog on the GUI thread from any thread. Tests answer the dialog through
// setAnswerer() without showing it.
#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <mutex>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tamvero::controls {

class CEnterPDFFilePasswordDialog : public QDialog {
    Q_OBJECT
public:
    struct Values {
        QString password;
        QString confirmation;
        int defaultPassword = 0;  // hidden box, never ticked
        int skip = 0;
    };

    explicit CEnterPDFFilePasswordDialog(QWidget* parent = nullptr);

    void setFilePath(const QString& path);
    void setFallbackOwnerPassword(const QString& password) { m_fallback = password; }
    // The values the controls start from (the last OK of the job).
    void setWorking(const Values& values);
    const Values& committed() const { return m_committed; }

    // Shows the dialog (or lets the answerer answer it): IDOK or IDCANCEL.
    // It opens with the password edit focused and its text selected, and a
    // refusal of OK selects it again: typing replaces a rejected password
    // instead of adding to it.
    int DoModal();
    // OK: validates; on success commits and closes with IDOK.
    void OnOK();

    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* confirmationEdit() const { return m_confirmation; }
    QCheckBox* skipCheck() const { return m_skip; }
    QCheckBox* defaultPasswordCheck() const { return m_default; }
    QLabel* pathLabel() const { return m_path; }

    // Answers every dialog instead of the user: it may fill the controls
    // and call OnOK() or reject(); a dialog not accepted counts as
    // cancelled. An empty answerer restores the real dialog.
    using Answerer = std::function<void(CEnterPDFFilePasswordDialog&)>;
    static void setAnswerer(Answerer answerer);

private:
    void takeControls();
    void selectPasswordForRetyping();

    QLabel* m_path;
    QLineEdit* m_password;
    QLineEdit* m_confirmation;
    QCheckBox* m_skip;
    QCheckBox* m_default;
    QString m_fallback;
    Values m_working;
    Values m_committed;
};

struct OwnerPasswordPromptAnswer {
    bool accepted = false;
    QString password;  // the fallback owner password after a skip
    bool skip = false;
};

class OwnerPasswordPrompt {
public:
    // owner: the window the dialog is centred on (may be null).
    explicit OwnerPasswordPrompt(QWidget* owner = nullptr, QString fallbackOwnerPassword = {});

    // Runs the dialog for `path` on the GUI thread and waits for it.
    OwnerPasswordPromptAnswer ask(const QString& path);

private:
    QPointer<QWidget> m_owner;
    QString m_fallback;
    std::mutex m_mutex;
    CEnterPDFFilePasswordDialog::Values m_values;  // the working values between prompts
};

}  // namespace tamvero::controls
