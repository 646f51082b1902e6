#pragma once
// A combo box that shows a text too wide for its place in a tip laid over
// the cut-off text: the edit field's text, the face's selected entry (a
// combo without an edit field) and an item of the dropped list. The tip
// appears after the hover time, only when the text is cut off, and hides
// when the pointer leaves or after 9 seconds.
#include <QComboBox>

namespace tamvero::controls {

class CTipComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kTipDisplayMilliseconds = 9000;

    explicit CTipComboBox(QWidget* parent = nullptr);

    bool tipsEnabled() const { return m_tipsEnabled; }
    void setTipsEnabled(bool enabled) { m_tipsEnabled = enabled; }

    // True when text, drawn in this combo's font, does not fit width pixels.
    bool isCutOff(const QString& text, int width) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Watches the edit field and the dropped list; a subclass calls it again
    // after setEditable(true).
    void watchParts();

private:
    bool showTipFor(QWidget* part, const QPoint& position);

    bool m_tipsEnabled = true;
};

}  // namespace tamvero::controls
