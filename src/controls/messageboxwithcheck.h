#pragma once
// The standard message box with a check box under the message ("Do not
// show again" on an OK-only box, "Do not ask again" otherwise). The caller
// learns the button pressed and whether the box was ticked, and typically
// stops asking the same question for the rest of a job. Usable on the GUI
// thread and on worker threads (the box itself always shows on the GUI
// thread, see platform/messagebox.h).
//
// One object per question: construct, set its texts, show, read the check.
// The check texts belong to the object, so two threads showing boxes at
// the same time each keep their own.
#include "platform/messagebox.h"

#include <QString>

class QWidget;

namespace tamvero::controls {

class CMessageBoxWithCheck {
public:
    explicit CMessageBoxWithCheck(QWidget* owner = nullptr);

    // This box's check texts: for an OK-only box and for a box with a
    // choice. Starts with the process defaults.
    void SetCheckBoxTexts(const QString& okOnlyText, const QString& choiceText);
    // The text the check box shows for the given type.
    QString CheckText(unsigned type) const;

    // Shows the box and answers the pressed button's id (IDYES, IDNO, IDOK,
    // ...). A box that cannot be shown answers the declining button of its
    // type (platform::messageBoxRefusal: Cancel, No, Abort, or OK on an
    // OK-only box) and leaves the check state false.
    int DoMessageBox(const QString& text, unsigned type, const QString& caption);

    // The check state after the box closed; false before.
    bool GetCheck() const { return m_checked; }

    // Changes the defaults that new objects start with (thread-safe). Does
    // not touch existing objects; prefer the per-object setter.
    static void SetDefaultCheckBoxTexts(const QString& okOnlyText, const QString& choiceText);
    static QString DefaultOkOnlyText();
    static QString DefaultChoiceText();

private:
    QWidget* m_owner;
    QString m_okOnlyText;
    QString m_choiceText;
    bool m_checked = false;
};

}  // namespace tamvero::controls
