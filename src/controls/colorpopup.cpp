/*
 * Draws and drives the drop-down colour grid: an automatic box, a grid of kTable colours and a
 * custom box, each addressed by an element index. Mouse moves and arrow keys change the hot
 * element through changeHot, which previews its colour with selectionChanged. Enter, Space, a
 * mouse release or Escape call endSelection, and event() handles a close from outside. m_ended
 * makes sure only one end signal is sent, and the widget deletes itself once it is closed.
 */
#include "controls/colorpopup.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

namespace tamvero::controls {
namespace {

// Packs red into the low byte, green into the next byte and blue into the third, the same order
// toQColor and the picker's redOf, greenOf and blueOf read back.
constexpr ColorWord rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// Entries are in grid order: index i is drawn at column i % kColumns and row i / kColumns, and its
// name is used as the tooltip.
constexpr std::array<NamedColor, kPopupColorCount> kTable{{
    {"Black", rgb(0, 0, 0)},           {"Brown", rgb(165, 42, 0)},
    {"Dark Olive Green", rgb(0, 64, 64)}, {"Dark Green", rgb(0, 85, 0)},
    {"Dark Teal", rgb(0, 0, 94)},      {"Dark blue", rgb(0, 0, 139)},
    {"Indigo", rgb(75, 0, 130)},       {"Dark grey", rgb(40, 40, 40)},
    {"Dark red", rgb(139, 0, 0)},      {"Orange", rgb(255, 104, 32)},
    {"Dark yellow", rgb(139, 139, 0)}, {"Green", rgb(0, 147, 0)},
    {"Teal", rgb(56, 142, 142)},       {"Blue", rgb(0, 0, 255)},
    {"Blue-grey", rgb(123, 123, 192)}, {"Grey - 40", rgb(102, 102, 102)},
    {"Red", rgb(255, 0, 0)},           {"Light orange", rgb(255, 173, 91)},
    {"Lime", rgb(50, 205, 50)},        {"Sea green", rgb(60, 179, 113)},
    {"Aqua", rgb(127, 255, 212)},      {"Light blue", rgb(125, 158, 192)},
    {"Violet", rgb(128, 0, 128)},      {"Grey - 50", rgb(127, 127, 127)},
    {"Pink", rgb(255, 192, 203)},      {"Gold", rgb(255, 215, 0)},
    {"Yellow", rgb(255, 255, 0)},      {"Bright green", rgb(0, 255, 0)},
    {"Turquoise", rgb(64, 224, 208)},  {"Skyblue", rgb(192, 255, 255)},
    {"Plum", rgb(72, 0, 72)},          {"Light grey", rgb(192, 192, 192)},
    {"Rose", rgb(255, 228, 225)},      {"Tan", rgb(210, 180, 140)},
    {"Light yellow", rgb(255, 255, 224)}, {"Pale green ", rgb(152, 251, 152)},
    {"Pale turquoise", rgb(175, 238, 238)}, {"Pale blue", rgb(104, 131, 139)},
    {"Lavender", rgb(230, 230, 250)},  {"White", rgb(255, 255, 255)},
}};

CColorPopup::ColorDialog& colorDialog()
{
    // The default dialog starts from the initial colour. An invalid result means the user
    // cancelled and becomes nullopt. Because this is a function-local static, setColorDialog
    // replaces the dialog for every later popup.
    static CColorPopup::ColorDialog dialog = [](ColorWord initial, QWidget* parent) -> std::optional<ColorWord> {
        const QColor chosen = QColorDialog::getColor(toQColor(initial), parent);
        if (!chosen.isValid())
            return std::nullopt;
        return fromQColor(chosen);
    };
    return dialog;
}

constexpr int kLastCell = kPopupColorCount - 1;

}  // namespace

const std::array<NamedColor, kPopupColorCount>& popupColorTable() { return kTable; }

QColor toQColor(ColorWord color)
{
    // Alpha is not stored, so the colour is always opaque, and a round trip keeps only the three
    // channels.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

ColorWord fromQColor(const QColor& color)
{
    return rgb(unsigned(color.red()), unsigned(color.green()), unsigned(color.blue()));
}

void CColorPopup::setColorDialog(ColorDialog dialog) { colorDialog() = std::move(dialog); }

CColorPopup::CColorPopup(const QPoint& topLeft, ColorWord color, QWidget* picker, const QString& automaticText,
                         const QString& customText, int pickerHeight)
    : QWidget(picker, Qt::Popup | Qt::FramelessWindowHint),
      m_automaticText(automaticText.isEmpty() ? QStringLiteral("Automatic") : automaticText),
      m_customText(customText.isEmpty() ? QStringLiteral("Custmize...") : customText),
      m_initial(color),
      m_current(color)
{
    // WA_DeleteOnClose frees the popup after close(), which is why the picker holds it through a
    // QPointer. Mouse tracking lets hover moves reach mouseMoveEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    m_margin = std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    // m_chosen gets the sunken mark: the automatic box for kDefaultColor, the first cell with an
    // equal colour, or the custom box when no cell matches.
    if (color == kDefaultColor) {
        m_chosen = kAutomaticElement;
    } else {
        m_chosen = kCustomElement;
        for (int i = 0; i < kPopupColorCount; ++i)
            if (kTable[std::size_t(i)].color == color) {
                m_chosen = i;
                break;
            }
    }
    layOut(topLeft, pickerHeight);
}

void CColorPopup::layOut(const QPoint& topLeft, int pickerHeight)
{
    const int m = m_margin;
    const QFontMetrics metrics(font());
    // With m = 2 and a 16 px font, textHeight = 16 + 8 + 2 = 26, so the automatic box covers y 2
    // to 27 and the grid starts at y 30. The custom box is m taller to make room for its separator
    // line.
    const int textWidth = std::max(metrics.horizontalAdvance(m_automaticText), metrics.horizontalAdvance(m_customText)) + 2 * m;
    const int textHeight = metrics.height() + 4 * m + 2;
    int width = std::max(kColumns * kBoxSize + 2 * m, textWidth);
    m_automaticRect = QRect(m, m, width - 2 * m, textHeight);
    const int gridTop = m_automaticRect.bottom() + 1 + m;
    const int gridBottom = gridTop + kRows * kBoxSize;
    m_customRect = QRect(m, gridBottom + m, width - 2 * m, m + textHeight);
    const int height = m_customRect.bottom() + 1 + m;
    QRect window(topLeft, QSize(width, height));
    // The popup is shifted left to fit the screen's right edge, then pinned to its left edge. If
    // it overruns the bottom, it moves above the picker: with topLeft.y 920, a picker height of 20
    // and a popup height of 200, the new top is 920 - 220 = 700.
    if (const QScreen* screen = QGuiApplication::screenAt(topLeft) ? QGuiApplication::screenAt(topLeft)
                                                                    : QGuiApplication::primaryScreen()) {
        const QRect available = screen->geometry();
        if (window.right() > available.right())
            window.moveLeft(window.left() - (window.right() - available.right()));
        if (window.left() < available.left())
            window.moveLeft(available.left());
        if (window.bottom() > available.bottom())
            window.moveTop(window.top() - (pickerHeight + window.height()));
    }
    setGeometry(window);
}

QRect CColorPopup::elementRect(int element) const
{
    if (element == kAutomaticElement)
        return m_automaticRect;
    if (element == kCustomElement)
        return m_customRect;
    // An index that is neither a box constant nor a table cell gives an empty rect, which contains
    // no point.
    if (element < 0 || element >= kPopupColorCount)
        return {};
    const int column = element % kColumns, row = element / kColumns;
    return QRect(m_margin + column * kBoxSize, m_automaticRect.bottom() + 1 + m_margin + row * kBoxSize, kBoxSize,
                 kBoxSize);
}

int CColorPopup::elementAt(const QPoint& point) const
{
    if (m_customRect.contains(point))
        return kCustomElement;
    if (m_automaticRect.contains(point))
        return kAutomaticElement;
    for (int i = 0; i < kPopupColorCount; ++i)
        if (elementRect(i).contains(point))
            return i;
    return kNoElement;
}

int CColorPopup::stepFrom(int element, int key)
{
    // Rows: the automatic box, the four rows of cells, the custom box.
    switch (key) {
    case Qt::Key_Down:
        if (element == kAutomaticElement)
            return 0;
        if (element == kCustomElement)
            return kAutomaticElement;
        // With nothing hot, Down and Right start at the custom box, and Up and Left start at the
        // automatic box.
        if (element == kNoElement)
            return kCustomElement;
        // Down moves one row, for example from cell 2 to cell 2 + kColumns, and goes to the custom
        // box once that would pass the last cell. From there it wraps round through the automatic
        // box.
        return element + kColumns <= kLastCell ? element + kColumns : kCustomElement;
    case Qt::Key_Up:
        if (element == kAutomaticElement)
            return kCustomElement;
        if (element == kCustomElement)
            return kLastCell;
        if (element == kNoElement)
            return kAutomaticElement;
        return element >= kColumns ? element - kColumns : kAutomaticElement;
    case Qt::Key_Right:
        if (element == kAutomaticElement)
            return 0;
        if (element == kCustomElement)
            return kAutomaticElement;
        if (element == kNoElement)
            return kCustomElement;
        // Right and Left walk the cells in table order across row ends.
        return element < kLastCell ? element + 1 : kCustomElement;
    case Qt::Key_Left:
        if (element == kAutomaticElement)
            return kCustomElement;
        if (element == kCustomElement)
            return kLastCell;
        if (element == kNoElement)
            return kAutomaticElement;
        return element > 0 ? element - 1 : kAutomaticElement;
    default:
        return element;
    }
}

void CColorPopup::changeHot(int element)
{
    if (element == m_hot)
        return;
    m_hot = element;
    update();
    // Hovering the custom box previews the initial colour and leaves m_current alone, because the
    // custom colour only comes from the dialog in endSelection.
    if (element == kCustomElement) {
        Q_EMIT selectionChanged(m_initial);
        return;
    }
    m_current = element == kAutomaticElement ? kDefaultColor : kTable[std::size_t(element)].color;
    Q_EMIT selectionChanged(m_current);
}

void CColorPopup::endSelection(bool withChoice)
{
    // m_ended is set before close(), so the Close event seen in event() does not send
    // endedWithoutChoice a second time.
    if (m_ended)
        return;
    m_ended = true;
    // If the custom box's dialog is cancelled, the whole popup ends without a choice and the
    // initial colour is restored.
    if (withChoice && m_hot == kCustomElement) {
        const std::optional<ColorWord> chosen = colorDialog()(m_initial, this);
        if (chosen)
            m_current = *chosen;
        else
            withChoice = false;
    }
    if (!withChoice)
        m_current = m_initial;
    if (withChoice)
        Q_EMIT endedWithChoice(m_current);
    else
        Q_EMIT endedWithoutChoice(m_current);
    close();
}

void CColorPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.button());
    // The hot element gets a raised frame and the chosen element a sunken one; when an element is
    // both, the raised frame wins.
    const auto frame = [&](int element, const QRect& r) {
        if (element == m_hot) {
            painter.setPen(pal.light().color());
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(pal.dark().color());
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        } else if (element == m_chosen) {
            painter.setPen(pal.dark().color());
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(pal.light().color());
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        }
    };
    const auto textBox = [&](int element, const QRect& r, const QString& text) {
        if (element == m_chosen && element != m_hot)
            painter.fillRect(r.adjusted(1, 1, -1, -1), pal.midlight());
        frame(element, r);
        painter.setPen(pal.buttonText().color());
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    };
    textBox(kAutomaticElement, m_automaticRect, m_automaticText);
    for (int i = 0; i < kPopupColorCount; ++i) {
        const QRect r = elementRect(i);
        if (i == m_chosen && i != m_hot)
            painter.fillRect(r, pal.light());
        frame(i, r);
        const QRect swatch = r.adjusted(m_margin + 1, m_margin + 1, -(m_margin + 1), -(m_margin + 1));
        painter.fillRect(swatch, toQColor(kTable[std::size_t(i)].color));
        painter.setPen(pal.dark().color());
        painter.drawRect(swatch);
    }
    // The custom box's text box is drawn 2 * m_margin lower, under the separator line, but hit
    // testing still uses the whole m_customRect.
    painter.setPen(pal.dark().color());
    painter.drawLine(m_customRect.left() + 2 * m_margin, m_customRect.top(), m_customRect.right() - 2 * m_margin,
                     m_customRect.top());
    textBox(kCustomElement, m_customRect.adjusted(0, 2 * m_margin, 0, 0), m_customText);
}

void CColorPopup::mouseMoveEvent(QMouseEvent* event)
{
    const int element = elementAt(event->position().toPoint());
    // Moves over a margin keep the previous hot element.
    if (element != kNoElement)
        changeHot(element);
}

void CColorPopup::mouseReleaseEvent(QMouseEvent* event)
{
    // A release anywhere inside the popup takes the current hot element as the choice, even over a
    // margin; a release outside its rect ends without a choice.
    endSelection(rect().contains(event->position().toPoint()));
}

void CColorPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // For arrow keys, stepFrom never returns kNoElement.
        changeHot(stepFrom(m_hot, event->key()));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        endSelection(true);
        return;
    case Qt::Key_Escape:
        endSelection(false);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool CColorPopup::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int element = elementAt(help->pos());
        // Only cell indices from 0 upward have a name. Tying the tooltip to the cell rect hides it
        // once the mouse leaves the cell, and the event is consumed either way.
        if (element >= 0)
            QToolTip::showText(help->globalPos(), QString::fromLatin1(kTable[std::size_t(element)].name), this,
                               elementRect(element));
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::Close && !m_ended) {
        // Closed from outside (a click elsewhere, deactivation): no choice.
        m_ended = true;
        // The preview is dropped, so the picker gets its starting colour back.
        m_current = m_initial;
        Q_EMIT endedWithoutChoice(m_current);
    }
    return QWidget::event(event);
}

}  // namespace tamvero::controls
