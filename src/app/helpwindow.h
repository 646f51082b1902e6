#pragma once
// The user guide in a window of the program's own, for desktops where no
// viewer opens HTML files: links to the guide's pages are followed inside
// the window (Back and Forward go through them); other links open with the
// desktop's handler.
#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace tamvero::app {

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // Shows the guide file (a local HTML file) from its start and brings
    // the window to the front. The caption is the guide's title.
    void ShowGuide(const QString& path);

    QTextBrowser* browser() const { return m_browser; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }

private:
    QTextBrowser* m_browser = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
};

}  // namespace tamvero::app
