#pragma once
// Runs the application object in-process against a private profile, with a
// settings sheet that records what the program did with it.
#include "app/settingssheet.h"
#include "app/tamveromanagerapp.h"
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "support/isolatedxdg.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace tamvero::test {

struct SheetLog {
    int loads = 0;
    int saves = 0;
    int modals = 0;
    bool frameVisibleDuringModal = false;
    int answer = platform::IDCANCEL;
    bool hideWhenMinimized = false;
    // Run by SaveAllSettings, where the real sheet writes its pages' values.
    std::function<void()> onSave;
};

class RecordingSettingsSheet : public app::PDFSettingsSheet {
public:
    explicit RecordingSettingsSheet(std::shared_ptr<SheetLog> log) : m_log(std::move(log)) {}
    void LoadAllSettings() override { ++m_log->loads; }
    void SaveAllSettings() override
    {
        ++m_log->saves;
        if (m_log->onSave)
            m_log->onSave();
    }
    int DoModal(QWidget* owner) override;
    bool GetHideMainWindowWhenMinimized() const override { return m_log->hideWhenMinimized; }

private:
    std::shared_ptr<SheetLog> m_log;
};

class AppTest : public IsolatedXdgTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QString profilePath() const;
    // The profile as the next process would find it on disk.
    platform::ProfileStore& freshProfile();
    // A new application object for these arguments (program name added),
    // using freshProfile() and the recording sheet.
    app::CTamveroManagerApp& startApp(const QStringList& switches);
    // Runs the close path of the running application's window.
    void closeApp();

    std::shared_ptr<SheetLog> m_sheet = std::make_shared<SheetLog>();
    QStringList m_errors;
    int m_finishedCode = -1;
    int m_finishedCount = 0;
    std::unique_ptr<platform::ProfileStore> m_profile;
    std::unique_ptr<app::CTamveroManagerApp> m_app;
};

}  // namespace tamvero::test
