/*
 * Checks the shell helpers: opening a path with the default application, and the icons for file
 * types, folders and volumes. The opening tests run in an isolated home given by IsolatedXdgTest.
 * They route every file URL that QDesktopServices would open to a recorder object, so each test
 * sees exactly which URLs were handed over and nothing is launched. The icon test needs no
 * fixture: it checks that icons exist for each kind and that two file names with one extension get
 * the same cached icon.
 */
#include "controls/shellui.h"

#include "support/isolatedxdg.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

using namespace tamvero::controls;

namespace {

// Stands in for the desktop: records the URLs the program asks it to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Filled in call order, so the tests can match each URL to the call that produced it by index.
    std::vector<QUrl> urls;

public Q_SLOTS:
    // Must be a slot, because setUrlHandler reaches it through the method name passed as a string
    // rather than through a function pointer.
    void openUrl(const QUrl& url) { urls.push_back(url); }
};

class OpenWithDefaultApplicationTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        // Registered after the base SetUp so the isolated home is in place first; from here on
        // every file URL goes to m_recorder.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_recorder, "openUrl");
    }
    void TearDown() override
    {
        // Unset before the base teardown so no later test's file URLs reach this fixture's
        // recorder.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        IsolatedXdgTest::TearDown();
    }
    UrlRecorder m_recorder;
};

}  // namespace

TEST_F(OpenWithDefaultApplicationTest, HandsOverAFileUrlUnchanged)
{
    // Characters that mean something to a shell or inside a URL.
    const QString path = homeDir() + QStringLiteral("/Scan #1 $(rm -rf ~); 50% & more?.pdf");
    tamvero::test::writeFile(path, "%PDF-1.4");
    const QString folder = homeDir() + QStringLiteral("/My Scans");
    tamvero::test::writeFile(folder + QStringLiteral("/a.png"), "png");

    EXPECT_TRUE(openWithDefaultApplication(path));
    EXPECT_TRUE(openWithDefaultApplication(folder));
    // Asserted rather than expected: the two indexed reads below need both calls to have reached
    // the handler.
    ASSERT_EQ(m_recorder.urls.size(), 2u);
    EXPECT_TRUE(m_recorder.urls[0].isLocalFile());
    EXPECT_EQ(m_recorder.urls[0].toLocalFile(), path);
    EXPECT_EQ(m_recorder.urls[1].toLocalFile(), folder);
}

TEST_F(OpenWithDefaultApplicationTest, RefusesMissingPaths)
{
    EXPECT_FALSE(openWithDefaultApplication(homeDir() + QStringLiteral("/gone.pdf")));
    EXPECT_FALSE(openWithDefaultApplication(QString()));
    EXPECT_TRUE(m_recorder.urls.empty());
}

TEST(ShellIcons, EveryTypeHasAnIconCachedPerExtensionKey)
{
    for (const QString& name : {QStringLiteral("a.pdf"), QStringLiteral("b.JPG"), QStringLiteral("README"),
                                QStringLiteral("c.qqzx"), QStringLiteral(".bashrc")}) {
        EXPECT_FALSE(fileTypeIcon(name).isNull()) << name.toStdString();
    }
    // A full path with an upper-case extension and a bare name with a lower-case one must yield
    // the very same cached icon.
    EXPECT_EQ(fileTypeIcon(u"/x/one.PDF").cacheKey(), fileTypeIcon(u"two.pdf").cacheKey());
    EXPECT_FALSE(folderIcon().isNull());
    EXPECT_FALSE(folderIcon(true).isNull());
    using tamvero::platform::VolumeKind;
    for (VolumeKind kind : {VolumeKind::Root, VolumeKind::Local, VolumeKind::Removable,
                            VolumeKind::Optical, VolumeKind::Network}) {
        EXPECT_FALSE(volumeIcon(kind).isNull());
    }
}

#include "shellui_test.moc"
