#pragma once
// The modeless "&Options" dialogs of the four tools. The page creates one
// anew at every "&Options" (destroying the hidden one of the last opening)
// with itself as parent; the dialog shows the tool's working values
// (tools/tooloptions.h).
//
// "&Ok" (also Enter) takes the controls, checks and commits, then closes;
// a failed check keeps the dialog open. "&Cancel" (also Esc) puts the
// working values back to the committed ones and closes. The close box
// closes with neither. Every way of closing gives the sheet back
// (ToolSheetAccess::releaseAfterToolDialog), exactly once per opening.
#include "tools/tooloptions.h"

#include <QDialog>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace tamvero::controls {
class CNumericEdit;
}

namespace tamvero::tools::ui {

class ToolSheetAccess;

// A number edit (digits only, right-aligned) with up and down arrows; the
// arrows and the Up and Down keys ask for a step.
class NumberStepField : public QWidget {
    Q_OBJECT
public:
    explicit NumberStepField(const QString& name, QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    void setValue(int value);
    // The typed integer; empty when the text is no integer.
    std::optional<int> value() const;

Q_SIGNALS:
    // -1 up, +1 down (the sign an up-down control reports).
    void stepRequested(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
};

class ToolOptionsDialog : public QDialog {
    Q_OBJECT
public:
    ~ToolOptionsDialog() override;

    ToolOptions& options() const { return m_options; }

    void OnOk();
    void OnCancel();

public Q_SLOTS:
    void reject() override;  // Esc: "&Cancel"

protected:
    ToolOptionsDialog(ToolOptions& options, ToolSheetAccess* sheet, QWidget* parent);
    // The tool's own controls go here, before the password block.
    QVBoxLayout* body() const { return m_body; }
    // Called last by the subclass's constructor: adds the password block
    // and the buttons, shows the working values and sets the enabling.
    void finishLayout();

    // The tool's own controls from and to the values. strict (from "&Ok"):
    // a number field without an integer shows "Please enter an integer.",
    // takes the focus and answers false; otherwise such a field keeps its
    // value.
    virtual bool takeToolControls(ToolOptionValues& values, bool strict) = 0;
    virtual void showToolControls(const ToolOptionValues& values) = 0;
    virtual void updateToolEnabling() = 0;

    // Takes every control into the working values (leniently) and shows
    // them again: radio clicks and arrow steps.
    void takeAndShow();
    // Steps one working value by an arrow.
    void stepField(int ToolOptionValues::*member, int delta);
    // Shows "Please enter an integer." for a field.
    bool refuseNotAnInteger(NumberStepField* field);
    // The field a range check refused (null when the tool has none).
    virtual NumberStepField* fieldOf(OptionNumberField which) { (void)which; return nullptr; }

    void closeEvent(QCloseEvent* event) override;

private:
    bool takeControls(ToolOptionValues& values, bool strict);
    void showControls(const ToolOptionValues& values);
    void updatePasswordEnabling();
    void releaseSheet();

    ToolOptions& m_options;
    ToolSheetAccess* m_sheet;
    bool m_holdingSheet = false;
    QVBoxLayout* m_body;
    QButtonGroup* m_passwordMode = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirmation = nullptr;
};

}  // namespace tamvero::tools::ui
