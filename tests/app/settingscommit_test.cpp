// Confirmed settings reach the profile file at once: a process killed right
// after the settings sheet's OK keeps them.
#include "apptestsupport.h"

#include "app/mainframe.h"

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::app;

namespace {

class SettingsCommitTest : public test::AppTest {
protected:
    // The value as a process starting now would read it.
    int onDisk() const
    {
        return platform::ProfileStore(profilePath()).getProfileInt(kSection, kEntry, -1);
    }

    const QString kSection = QStringLiteral("Settings\\GeneralSettings");
    const QString kEntry = QStringLiteral("GeneralSettings_BuildMode");
};

TEST_F(SettingsCommitTest, TheSheetsOkWritesThePagesThroughAndCancelWritesNothing)
{
    CTamveroManagerApp& app = startApp({});
    ASSERT_TRUE(app.InitInstance());
    int value = 0;
    m_sheet->onSave = [&] { app.GetProfile().writeProfileInt(kSection, kEntry, value); };

    struct Row {
        const char* name;
        int answer;
        int value;
        int expected;
    };
    for (const Row& row : {Row{"cancelled", platform::IDCANCEL, 5, -1}, Row{"confirmed", platform::IDOK, 1, 1}}) {
        SCOPED_TRACE(row.name);
        m_sheet->answer = row.answer;
        value = row.value;
        app.GetCommandRouter().sendCommand(CMainFrame::kCmdPDFSettings);
        // No event loop has run: the value is on disk at once or not at all.
        EXPECT_EQ(onDisk(), row.expected);
    }
    closeApp();
}

}  // namespace
