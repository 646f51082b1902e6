#pragma once
// The small pair of arrow buttons beside a numeric edit. They have no range
// of their own: the upper arrow adds 1 to the edit's number, the lower one
// subtracts 1 but never below the page's lower limit (settings::upDownStep).
// An edit that holds no integer is left as it is.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tamvero::settings::ui {

class UpDownButtons : public QWidget {
    Q_OBJECT
public:
    UpDownButtons(QLineEdit* buddy, int lowerLimit, QWidget* parent = nullptr);

    void setLowerLimit(int lowerLimit) { m_lowerLimit = lowerLimit; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

    // A click with the given delta (negative: the upper arrow).
    void step(int delta);

Q_SIGNALS:
    void stepped(int value);

private:
    QLineEdit* m_buddy;
    int m_lowerLimit;
    QToolButton* m_up;
    QToolButton* m_down;
};

}  // namespace tamvero::settings::ui
