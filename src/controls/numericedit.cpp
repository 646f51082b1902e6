#include "controls/numericedit.h"

#include <QKeyEvent>

namespace tamvero::controls {

CNumericEdit::CNumericEdit(QWidget* parent) : QLineEdit(parent) {}

bool CNumericEdit::isAcceptedCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u',' || c == u'-' || c == u' ';
}

void CNumericEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // Keys without a printable character (editing, navigation) and the
    // shortcuts go on; any other printable character must be accepted.
    if (!shortcut && !text.isEmpty() && text.at(0).isPrint()) {
        for (const QChar c : text) {
            if (!isAcceptedCharacter(c)) {
                event->ignore();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace tamvero::controls
