// How the program presents itself to the desktop: its windows carry the
// installed icon and belong to the installed desktop entry; and the user
// guide's own window, for desktops without an HTML viewer.
#include "support/isolatedxdg.h"

#include "app/appicons.h"
#include "app/helpwindow.h"
#include "app/programidentity.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::app;

namespace {

// The source tree root, fixed at build time; the icon and the desktop entry template are read from
// here.
const QString kSourceDir = QStringLiteral(TAMVERO_SOURCE_DIR);

// Renders the SVG at size by size onto a transparent premultiplied image, then converts it to
// plain ARGB32. Icon pixmaps are converted the same way, so the pixels are compared in the same
// format. An invalid SVG fails the test but still returns the transparent image.
QImage renderSvg(const QString& path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    EXPECT_TRUE(renderer.isValid()) << path.toStdString();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Splits the template at newlines so that tests can look for whole key=value lines, such as a full
// Icon= line.
QStringList desktopEntryLines()
{
    QFile file(kSourceDir + QStringLiteral("/resources/desktop/tamveromanager.desktop.in"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

// The identity is process-wide: each test puts the test program's back.
class ProgramIdentityTest : public ::testing::Test {
protected:
    // applyProgramIdentity changes these application-wide values. Restoring them keeps the next
    // test in the same process from starting with the program's identity instead of the test
    // program's.
    void TearDown() override
    {
        QGuiApplication::setOrganizationName(m_organization);
        QGuiApplication::setApplicationName(m_application);
        QGuiApplication::setDesktopFileName(m_desktopFile);
        QGuiApplication::setWindowIcon(m_icon);
    }
    // Default member initializers run when the fixture is constructed, before the test body, so
    // these hold the test program's own identity.
    const QString m_organization = QGuiApplication::organizationName();
    const QString m_application = QGuiApplication::applicationName();
    const QString m_desktopFile = QGuiApplication::desktopFileName();
    const QIcon m_icon = QGuiApplication::windowIcon();
};

TEST_F(ProgramIdentityTest, WindowsShowTheInstalledIcon)
{
    const QString installed = kSourceDir + QStringLiteral("/resources/desktop/") + desktopEntryName()
                              + QStringLiteral(".svg");
    // The ASSERT stops the test before applyProgramIdentity runs if the SVG is absent, instead of
    // comparing against an empty rendering.
    ASSERT_TRUE(QFileInfo(installed).isFile());
    applyProgramIdentity();
    // Each size is rendered fresh from the SVG, so the scaled renderings have to match too, not
    // only one size.
    for (const int size : {16, 32, 64}) {
        SCOPED_TRACE(size);
        const QImage expected = renderSvg(installed, size);
        // The program's icon and the application-wide window icon set by applyProgramIdentity must
        // both match the rendering pixel for pixel.
        EXPECT_EQ(mainIcon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32), expected);
        EXPECT_EQ(QGuiApplication::windowIcon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32),
                  expected);
        // The tray icon of a running build must differ from the plain icon at every size checked.
        EXPECT_NE(buildTrayIcon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32), expected)
            << "a running build looks different";
    }
}

TEST_F(ProgramIdentityTest, WindowsBelongToTheInstalledDesktopEntry)
{
    applyProgramIdentity();
    // The desktop file name set by applyProgramIdentity has to equal the entry's name, and the
    // entry's Icon line has to name that same icon.
    EXPECT_EQ(QGuiApplication::desktopFileName(), desktopEntryName());
    const QStringList lines = desktopEntryLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=") + desktopEntryName()));
    // X11 names a program's windows after its file name and its
    // application name (their WM_CLASS instance and class); desktops match
    // the class against the entry's StartupWMClass.
    const QString program = QFileInfo(QStringLiteral(TAMVERO_MANAGER_EXE)).fileName();
    // programName and the application name must both equal the executable's file name, so the
    // window class matches the StartupWMClass line.
    EXPECT_EQ(programName(), program);
    EXPECT_EQ(QGuiApplication::applicationName(), program);
    EXPECT_TRUE(lines.contains(QStringLiteral("StartupWMClass=") + program));
}

// Before each test this writes a small guide under the isolated root. The first page links to a
// second page, to a web address and to a picture, so every kind of link the window treats
// differently has a target.
class HelpWindowTest : public test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        // The absolute path passed to ShowGuide and expected back as the browser's source.
        m_guide = root() + QStringLiteral("/help/index.html");
        test::writeFile(m_guide, "<html><head><title>The Guide</title></head><body>"
                                 "<a href=\"second.html\">next</a> <a href=\"https://example.org/news\">web</a>"
                                 " <a href=\"scan.png\">picture</a></body></html>");
        test::writeFile(root() + QStringLiteral("/help/second.html"),
                        "<html><head><title>Second Page</title></head><body>two</body></html>");
    }
    QString m_guide;
};

// Catches the links the window hands to the desktop.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    // Links are appended in the order the window hands them over, so the whole list can be
    // compared at once.
    QList<QUrl> links;
public Q_SLOTS:
    // This must match the slot name given to setUrlHandler, which invokes it by that name.
    void open(const QUrl& url) { links << url; }
};

TEST_F(HelpWindowTest, ShowsTheGuideAndFollowsItsPagesButHandsOtherLinksToTheDesktop)
{
    LinkCatcher catcher;
    // With handlers set for both schemes, links the window passes to QDesktopServices land in the
    // catcher instead of opening a browser or viewer.
    for (const char* scheme : {"https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    CHelpWindow window;
    window.ShowGuide(m_guide);
    EXPECT_TRUE(window.isVisible());
    // The window takes its title from the page's title element.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("The Guide"));
    // Back starts disabled, so a fresh guide has no history.
    EXPECT_FALSE(window.backButton()->isEnabled());

    // Emitting anchorClicked directly drives the window's link handling without a mouse. The
    // relative link resolves against the guide's folder.
    Q_EMIT window.browser()->anchorClicked(QUrl(QStringLiteral("second.html")));
    EXPECT_EQ(window.browser()->source(), QUrl::fromLocalFile(root() + QStringLiteral("/help/second.html")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Second Page"));
    ASSERT_TRUE(window.backButton()->isEnabled());
    window.backButton()->click();
    EXPECT_EQ(window.browser()->source(), QUrl::fromLocalFile(m_guide));
    EXPECT_TRUE(window.forwardButton()->isEnabled());

    // Neither the web link nor a non-HTML file opens inside the window. Both reach the catcher,
    // and the picture arrives as an absolute file URL resolved against the guide's folder.
    Q_EMIT window.browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/news")));
    Q_EMIT window.browser()->anchorClicked(QUrl(QStringLiteral("scan.png")));
    EXPECT_EQ(catcher.links, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/news")),
                                          QUrl::fromLocalFile(root() + QStringLiteral("/help/scan.png"))}));
    EXPECT_EQ(window.browser()->source(), QUrl::fromLocalFile(m_guide)) << "the guide stays where it was";

    // Shown again, the guide starts from its beginning.
    Q_EMIT window.browser()->anchorClicked(QUrl(QStringLiteral("second.html")));
    // Showing the guide again, after moving to the second page, resets both the page and its back
    // history.
    window.ShowGuide(m_guide);
    EXPECT_EQ(window.browser()->source(), QUrl::fromLocalFile(m_guide));
    EXPECT_FALSE(window.backButton()->isEnabled());
    // Handlers are process-wide, so they are removed here before later tests run.
    for (const char* scheme : {"https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

}  // namespace

#include "programidentity_test.moc"
