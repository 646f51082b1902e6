/*
 * Sets up a two-pane status bar: pane 0 stretches, and each resize fixes pane 1's width from the
 * bar's new width.
 */
#include "app/mainstatusbar.h"

#include <QLabel>
#include <QResizeEvent>

namespace tamvero::app {

CMainStatusBar::CMainStatusBar(QWidget* parent)
    : QStatusBar(parent), m_pane0(new QLabel(this)), m_pane1(new QLabel(this))
{
    setObjectName(QStringLiteral("MainStatusBar"));
    setSizeGripEnabled(true);
    // Long figures in the stretching pane are cut; they never widen the
    // window (pane 1 has its width from the bar's).
    m_pane0->setMinimumWidth(0);
    // An Ignored horizontal policy keeps long text in pane 0 from asking for more room.
    m_pane0->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(m_pane0, 1);
    addPermanentWidget(m_pane1, 0);
}

int CMainStatusBar::PaneOneWidth(int statusBarWidth)
{
    if (statusBarWidth <= 0)
        return 0;
    // For a 1000-pixel bar: 900 / 2 = 450. For 5 pixels: trunc(4.5) = 4, then 2.
    return static_cast<int>(statusBarWidth * 0.9) / 2;
}

void CMainStatusBar::SetPaneText(int pane, const QString& text)
{
    if (QLabel* label = Pane(pane))
        label->setText(text);
}

QString CMainStatusBar::GetPaneText(int pane) const
{
    const QLabel* label = Pane(pane);
    return label ? label->text() : QString();
}

QLabel* CMainStatusBar::Pane(int pane) const
{
    return pane == 0 ? m_pane0 : pane == 1 ? m_pane1 : nullptr;
}

void CMainStatusBar::resizeEvent(QResizeEvent* event)
{
    // The width is set before the base handler lays out the panes, so the layout uses it.
    m_pane1->setFixedWidth(PaneOneWidth(event->size().width()));
    QStatusBar::resizeEvent(event);
}

}  // namespace tamvero::app
