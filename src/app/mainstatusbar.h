#pragma once
// The main window's status bar: pane 0 stretches (prompts and totals),
// pane 1 takes a fixed share of the bar (selection figures).
#include <QStatusBar>

class QLabel;

namespace tamvero::app {

class CMainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CMainStatusBar(QWidget* parent = nullptr);

    // Width of pane 1 for a status bar of the given width:
    // trunc(width * 0.9) / 2, rounded toward zero.
    static int PaneOneWidth(int statusBarWidth);

    void SetPaneText(int pane, const QString& text);
    QString GetPaneText(int pane) const;
    QLabel* Pane(int pane) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_pane0;
    QLabel* m_pane1;
};

}  // namespace tamvero::app
