#pragma once
// A push button showing a colour swatch with a drop-down arrow; a click
// opens CColorPopup below it. The picker's own colour changes only when the
// popup ends with a choice ("Automatic" gives kDefaultColor, drawn as the
// button face; its colour bytes read 0, 0, 0 = black).
//
// Signals to the page, each with the colour: dropDown when the popup opens,
// selectionChanged while the user moves over colours and when a choice
// changed the colour, closeUp when it ends, then selectionEndOk or
// selectionEndCancel.
#include "controls/colorpopup.h"

#include <QPointer>
#include <QPushButton>

namespace tamvero::controls {

class CColorPicker : public QPushButton {
    Q_OBJECT
public:
    explicit CColorPicker(QWidget* parent = nullptr);

    ColorWord GetColor() const { return m_color; }
    void SetColor(ColorWord color);
    bool isPopupOpen() const { return m_popupOpen; }
    CColorPopup* popup() const { return m_popup; }
    // The colour's bytes (the low three) as red, green and blue.
    static int redOf(ColorWord color) { return int(color & 0xFF); }
    static int greenOf(ColorWord color) { return int((color >> 8) & 0xFF); }
    static int blueOf(ColorWord color) { return int((color >> 16) & 0xFF); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void dropDown(tamvero::controls::ColorWord color);
    void closeUp(tamvero::controls::ColorWord color);
    void selectionChanged(tamvero::controls::ColorWord color);
    void selectionEndOk(tamvero::controls::ColorWord color);
    void selectionEndCancel(tamvero::controls::ColorWord color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openPopup();
    void onEndedWithChoice(ColorWord color);
    void onEndedWithoutChoice(ColorWord color);

    ColorWord m_color;
    bool m_popupOpen = false;
    QPointer<CColorPopup> m_popup;
};

}  // namespace tamvero::controls
