/*
 * Paints the picker as a button bevel with a colour swatch and a down arrow, and opens a
 * CColorPopup below itself on each click. The popup's previews are passed straight on as
 * selectionChanged, and its two end signals become the picker's closeUp and end signals, updating
 * m_color.
 */
#include "controls/colorpicker.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace tamvero::controls {

CColorPicker::CColorPicker(QWidget* parent)
    : QPushButton(parent), m_color(fromQColor(palette().color(QPalette::Button)))
{
    connect(this, &QPushButton::clicked, this, &CColorPicker::openPopup);
}

void CColorPicker::SetColor(ColorWord color)
{
    m_color = color;
    update();
}

QSize CColorPicker::sizeHint() const
{
    const int arrow = std::max(style()->pixelMetric(QStyle::PM_ScrollBarExtent), 16);
    // Leaves room for two arrow widths plus 4: with a 16 px scroll bar extent the hint is at least
    // 36 wide and 20 high.
    return {std::max(QPushButton::sizeHint().width(), 4 + 2 * arrow), arrow + 4};
}

void CColorPicker::openPopup()
{
    m_popupOpen = true;
    update();
    // The popup's top-left is the button's bottom-left in global coordinates, and the button
    // height lets the popup flip above the button when there is no room below.
    auto* popup = new CColorPopup(mapToGlobal(QPoint(0, height())), m_color, this, QStringLiteral("Automatic"),
                                  QStringLiteral("Custmize..."), height());
    m_popup = popup;
    connect(popup, &CColorPopup::selectionChanged, this, &CColorPicker::selectionChanged);
    connect(popup, &CColorPopup::endedWithChoice, this, &CColorPicker::onEndedWithChoice);
    connect(popup, &CColorPopup::endedWithoutChoice, this, &CColorPicker::onEndedWithoutChoice);
    popup->show();
    popup->setFocus();
    Q_EMIT dropDown(m_color);
}

void CColorPicker::onEndedWithChoice(ColorWord color)
{
    m_popupOpen = false;
    const ColorWord old = m_color;
    SetColor(color);
    // closeUp and selectionEndOk follow every choice, and selectionChanged is sent only when the
    // chosen colour differs from the old one.
    Q_EMIT closeUp(color);
    Q_EMIT selectionEndOk(color);
    if (color != old)
        Q_EMIT selectionChanged(color);
}

void CColorPicker::onEndedWithoutChoice(ColorWord color)
{
    m_popupOpen = false;
    // The popup passes back the colour it started from, and SetColor's update() redraws the button
    // without the sunken look.
    SetColor(color);
    Q_EMIT closeUp(color);
    Q_EMIT selectionEndCancel(color);
}

void CColorPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    if (m_popupOpen)
        option.state |= QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    const int arrowWidth = std::max(style()->pixelMetric(QStyle::PM_ScrollBarExtent), 12);
    QRect arrow(width() - arrowWidth - 2, 2, arrowWidth, height() - 4);
    QStyleOption arrowOption;
    arrowOption.initFrom(this);
    arrowOption.rect = arrow.adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrowOption, &painter, this);
    painter.setPen(palette().dark().color());
    painter.drawLine(arrow.left() - 1, arrow.top() + 2, arrow.left() - 1, arrow.bottom() - 2);
    painter.setPen(palette().light().color());
    painter.drawLine(arrow.left(), arrow.top() + 2, arrow.left(), arrow.bottom() - 2);

    QRect swatch = rect().adjusted(5, 5, 0, -5);
    swatch.setRight(arrow.left() - 4);
    if (m_popupOpen)
        swatch.translate(1, 1);
    // Disabled pickers and kDefaultColor show the button face instead of a colour.
    const bool plain = !isEnabled() || m_color == kDefaultColor;
    painter.setPen(isEnabled() ? Qt::black : Qt::white);
    painter.setBrush(plain ? palette().button().color() : toQColor(m_color));
    painter.drawRect(swatch);
}

}  // namespace tamvero::controls
