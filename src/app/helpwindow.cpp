/*
 * Shows local HTML guide pages in a QTextBrowser whose link following is taken over. Each clicked
 * link is resolved against the current page and sent either to the browser or to the desktop. Back
 * and Forward mirror the browser's history signals, and the caption follows the current page's
 * title. ShowGuide starts a fresh history on each call.
 */
#include "app/helpwindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tamvero::app {

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    m_back = new QToolButton(this);
    m_back->setText(QStringLiteral("&Back"));
    m_back->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_forward = new QToolButton(this);
    m_forward->setText(QStringLiteral("&Forward"));
    m_forward->setIcon(QIcon::fromTheme(QStringLiteral("go-next")));
    m_forward->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Both start disabled; the browser's availability signals enable them once there is history.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_browser = new QTextBrowser(this);
    // Pages of the guide (local HTML files, places in them) show here;
    // every other link goes to the desktop's handler (a web address to the
    // browser, a mail address to the mail program, a picture to its viewer).
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // A relative link such as "page2.html#top" becomes an absolute file URL beside the current
        // page.
        const QUrl target = m_browser->source().resolved(link);
        const QString suffix = QFileInfo(target.path()).suffix().toLower();
        // Only local files ending in .html or .htm, in any letter case, stay in the window.
        if (target.isLocalFile() && (suffix == u"html" || suffix == u"htm"))
            m_browser->setSource(target);
        else
            QDesktopServices::openUrl(target);
    });
    // The buttons call the browser's own history steps, so the window keeps no history of its own.
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        // A page without a title shows "Help".
        setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);

    // A page of text: about 45 lines of 80 characters, within the screen.
    const QFontMetrics metrics = fontMetrics();
    // For example, an average character of 7 pixels and a line spacing of 17 give 630 by 765
    // pixels.
    QSize size(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 45);
    // Without a parent the primary screen bounds the size, and the result is at most nine tenths
    // of the available area in each direction.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
}

void CHelpWindow::ShowGuide(const QString& path)
{
    m_browser->setSource(QUrl::fromLocalFile(path));
    // Cleared after the page is set, so Back stays disabled on the guide's first page even when
    // the window showed other pages before.
    m_browser->clearHistory();
    showNormal();
    raise();
    activateWindow();
}

}  // namespace tamvero::app
