#pragma once
// An edit for page-number lists ("1, 3, 6-20"): typed characters other than
// the digits, the comma, the minus sign and the space are dropped. Editing
// and navigation keys (backspace, delete, arrows, Home, End) and the
// standard clipboard and undo shortcuts work as in any edit; text that
// arrives by pasting or setText() is not filtered, so the page-number
// parser checks it.
#include <QLineEdit>

namespace tamvero::controls {

class CNumericEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CNumericEdit(QWidget* parent = nullptr);

    // True when a typed character is one of the characters of a page list.
    static bool isAcceptedCharacter(QChar c);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tamvero::controls
