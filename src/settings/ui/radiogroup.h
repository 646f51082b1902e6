#pragma once
// Radio buttons of a settings page stand in a QButtonGroup under the ids of
// the values they choose.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>

namespace tamvero::settings::ui {

inline QRadioButton* addRadio(QButtonGroup* group, int id, const QString& text, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    group->addButton(radio, id);
    return radio;
}

// Checks the button of `id`; an id with no button (a stored value out of
// range) leaves the group as it is.
inline void checkInGroup(QButtonGroup* group, int id)
{
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

}  // namespace tamvero::settings::ui
