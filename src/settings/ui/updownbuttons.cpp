/*
 * Stacks two auto-repeating arrow buttons with no margins or spacing, and sends each click through
 * step(). step reads the buddy edit's integer, passes it with the click's delta and the lower
 * limit to upDownStep, writes the result back and emits stepped with it.
 */
#include "settings/ui/updownbuttons.h"

#include "settings/fieldcheck.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvero::settings::ui {

UpDownButtons::UpDownButtons(QLineEdit* buddy, int lowerLimit, QWidget* parent)
    : QWidget(parent),
      m_buddy(buddy),
      m_lowerLimit(lowerLimit),
      m_up(new QToolButton(this)),
      m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        // NoFocus leaves keyboard focus in the buddy edit while the arrows are clicked.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    // The upper arrow passes -1 and the lower 1; upDownStep turns that delta into the new value.
    connect(m_up, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(1); });
}

void UpDownButtons::step(int delta)
{
    if (!m_buddy)
        return;
    const FieldValue<int> read = readIntegerField(m_buddy->text());
    // Text that is not an integer leaves the edit untouched, and no signal is sent.
    if (!read.ok())
        return;
    const int value = upDownStep(*read.value, delta, m_lowerLimit);
    m_buddy->setText(QString::number(value));
    Q_EMIT stepped(value);
}

}  // namespace tamvero::settings::ui
