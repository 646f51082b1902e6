/*
 * Shows a tooltip with the full text wherever a combo box's text is clipped. event() handles the
 * face of a combo without an edit field, while eventFilter() and showTipFor() handle the edit
 * field and the dropped list's viewport, which watchParts() makes this object watch. Each tip is
 * laid over the clipped text's rectangle, so it hides when the pointer leaves that rectangle. A
 * text that fits hides any tip instead of showing one.
 */
#include "controls/tipcombobox.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolTip>

namespace tamvero::controls {

CTipComboBox::CTipComboBox(QWidget* parent) : QComboBox(parent)
{
    // A new combo is not editable and has no edit field yet, so at first only the list viewport is
    // watched.
    watchParts();
}

void CTipComboBox::watchParts()
{
    if (QLineEdit* edit = lineEdit())
        edit->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
}

bool CTipComboBox::isCutOff(const QString& text, int width) const
{
    // A text exactly as wide as width still counts as fitting.
    return fontMetrics().horizontalAdvance(text) > width;
}

bool CTipComboBox::event(QEvent* event)
{
    // With an edit field, tooltip events arrive through eventFilter instead. Returning true keeps
    // QComboBox's own tooltip from also showing.
    if (event->type() == QEvent::ToolTip && m_tipsEnabled && !lineEdit()) {
        // The face of a drop-down list: the selected entry beside the button.
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The edit-field sub-control is where the selected entry is drawn, so its width is the
        // room that text has.
        const QRect text = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                   QStyle::SC_ComboBoxEditField, this);
        const QString current = currentText();
        if (isCutOff(current, text.width()))
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), current, this, text,
                               kTipDisplayMilliseconds);
        else
            QToolTip::hideText();
        return true;
    }
    return QComboBox::event(event);
}

bool CTipComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_tipsEnabled) {
        auto* part = qobject_cast<QWidget*>(watched);
        if (part && showTipFor(part, static_cast<QHelpEvent*>(event)->pos()))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

bool CTipComboBox::showTipFor(QWidget* part, const QPoint& position)
{
    if (QLineEdit* edit = lineEdit(); part == edit) {
        if (isCutOff(edit->text(), edit->contentsRect().width()))
            QToolTip::showText(edit->mapToGlobal(position), edit->text(), edit, edit->rect(),
                               kTipDisplayMilliseconds);
        else
            QToolTip::hideText();
        return true;
    }
    if (part == view()->viewport()) {
        // Empty space below the last item has no index, so any tip is hidden.
        const QModelIndex index = view()->indexAt(position);
        if (!index.isValid()) {
            QToolTip::hideText();
            return true;
        }
        const QRect item = view()->visualRect(index);
        const QString text = index.data().toString();
        if (isCutOff(text, item.width()))
            QToolTip::showText(part->mapToGlobal(position), text, part, item,
                               kTipDisplayMilliseconds);
        else
            QToolTip::hideText();
        return true;
    }
    // Not a watched part: eventFilter hands the event to the base class.
    return false;
}

}  // namespace tamvero::controls
