#pragma once
// The drop-down of the colour picker: a grid of 40 named colours (ten per
// row, each with its name as tool tip), an "Automatic" box above the grid
// and a "Custmize..." box below it that opens the colour dialog.
//
// Elements: 0..39 the cells in table order, kAutomaticElement,
// kCustomElement, kNoElement. The element that matches the opening colour
// is drawn sunken: the automatic box for kDefaultColor, else the first cell
// of exactly that colour, else the custom box.
//
// Moving the mouse or the keyboard over an element makes it hot and reports
// selectionChanged; a button release inside the popup, Enter or Space end it
// with a choice (endedWithChoice); Escape, a release outside and the
// application's deactivation end it without (endedWithoutChoice, with the
// opening colour). The popup deletes itself when it ends.
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace tamvero::controls {

// Colour words: red in the low byte, then green, then blue.
using ColorWord = quint32;
// "Automatic": the system's default-colour word; its colour bytes read black.
inline constexpr ColorWord kDefaultColor = 0xFF000000u;

struct NamedColor {
    const char* name;
    ColorWord color;
};
inline constexpr int kPopupColorCount = 40;
const std::array<NamedColor, kPopupColorCount>& popupColorTable();

QColor toQColor(ColorWord color);
ColorWord fromQColor(const QColor& color);

class CColorPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = (kPopupColorCount + kColumns - 1) / kColumns;
    static constexpr int kBoxSize = 18;
    static constexpr int kAutomaticElement = -3;
    static constexpr int kCustomElement = -2;
    static constexpr int kNoElement = -1;

    // Opens at `topLeft` (screen) with `color`; `above` is the picker's
    // height, used to open above it when there is no room below.
    CColorPopup(const QPoint& topLeft, ColorWord color, QWidget* picker, const QString& automaticText = {},
                const QString& customText = {}, int pickerHeight = 0);

    // The colour dialog (replaceable for tests): answers the chosen colour
    // or nothing when cancelled.
    using ColorDialog = std::function<std::optional<ColorWord>(ColorWord initial, QWidget* parent)>;
    static void setColorDialog(ColorDialog dialog);

    int hotElement() const { return m_hot; }
    int chosenElement() const { return m_chosen; }
    ColorWord currentColor() const { return m_current; }
    QRect elementRect(int element) const;
    int elementAt(const QPoint& point) const;
    // Keyboard navigation from an element (Qt::Key_Up/Down/Left/Right).
    static int stepFrom(int element, int key);

    // Ends the popup (with or without a choice).
    void endSelection(bool withChoice);

Q_SIGNALS:
    void selectionChanged(tamvero::controls::ColorWord color);
    void endedWithChoice(tamvero::controls::ColorWord color);
    void endedWithoutChoice(tamvero::controls::ColorWord color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layOut(const QPoint& topLeft, int pickerHeight);
    void changeHot(int element);

    QString m_automaticText;
    QString m_customText;
    ColorWord m_initial;
    ColorWord m_current;
    int m_hot = kNoElement;
    int m_chosen = kNoElement;
    int m_margin = 2;
    QRect m_automaticRect;
    QRect m_customRect;
    bool m_ended = false;
};

}  // namespace tamvero::controls
