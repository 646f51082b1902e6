/*
 * Runs the application object in-process for the app tests. startApp builds a CTamveroManagerApp
 * on a freshly opened profile, collects its error lines in m_errors, records the code and count of
 * its finished signals, and gives it a factory whose every sheet writes into the one shared
 * SheetLog. TearDown destroys the application before its profile.
 */
#include "apptestsupport.h"

#include "app/mainframe.h"

#include <QApplication>
#include <QWidget>

namespace tamvero::test {

int RecordingSettingsSheet::DoModal(QWidget* /*owner*/)
{
    ++m_log->modals;
    // Samples whether the main window is still shown while the sheet runs modally; with no
    // application or main frame the flag keeps its earlier value.
    if (auto* app = app::CTamveroManagerApp::instance(); app && app->GetMainFrame())
        m_log->frameVisibleDuringModal = app->GetMainFrame()->isVisible();
    return m_log->answer;
}

void AppTest::SetUp()
{
    IsolatedXdgTest::SetUp();
    app::CMainFrame::ResetLastActiveFileList();
}

void AppTest::TearDown()
{
    // The application goes first, since it was built on a reference to m_profile.
    m_app.reset();
    m_profile.reset();
    IsolatedXdgTest::TearDown();
}

QString AppTest::profilePath() const { return configHome() + QStringLiteral("/profile.reg"); }

platform::ProfileStore& AppTest::freshProfile()
{
    // The old application is dropped before the store it refers to is replaced; the new store
    // reads the file as the last run left it.
    m_app.reset();
    m_profile = std::make_unique<platform::ProfileStore>(profilePath());
    return *m_profile;
}

app::CTamveroManagerApp& AppTest::startApp(const QStringList& switches)
{
    platform::ProfileStore& profile = freshProfile();
    m_app = std::make_unique<app::CTamveroManagerApp>(
        QStringList{QStringLiteral("TamveroManager")} + switches, profile);
    m_errors.clear();
    m_finishedCode = -1;
    m_finishedCount = 0;
    m_app->SetErrorSink([this](const QString& line) { m_errors.append(line); });
    auto log = m_sheet;
    m_app->SetSettingsSheetFactory(
        [log] { return std::make_unique<RecordingSettingsSheet>(log); });
    QObject::connect(m_app.get(), &app::CTamveroManagerApp::finished, m_app.get(),
                     [this](int code) {
                         m_finishedCode = code;
                         ++m_finishedCount;
                     });
    return *m_app;
}

void AppTest::closeApp()
{
    if (m_app && m_app->GetMainFrame())
        m_app->GetMainFrame()->close();
    QApplication::processEvents();
}

}  // namespace tamvero::test
