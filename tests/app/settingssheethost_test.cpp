// The main window's settings: the page models serve the start (a list
// start's build reads them), the settings window (whose tabs measure their
// captions and so load the desktop's fonts) is made only when first shown.
#include "app/settingssheethost.h"
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "settings/pdfsettingsgeneralpropertypage.h"
#include "settings/ui/pdfsettingspropertysheet.h"
#include "support/isolatedxdg.h"

#include <QApplication>
#include <QDialog>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tamvero;

namespace {

int settingsWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
        count += qobject_cast<settings::ui::CPDFSettingsPropertySheet*>(widget) ? 1 : 0;
    return count;
}

class SettingsSheetHostTest : public test::IsolatedXdgTest {};

TEST_F(SettingsSheetHostTest, TheModelsServeTheStartAndTheWindowIsMadeOverThemWhenFirstShown)
{
    platform::ProfileStore profile(root() + QStringLiteral("/profile.ini"));
    {
        app::SettingsSheetHost earlier(profile);
        earlier.LoadAllSettings();
        earlier.Settings()->GetGeneralPage().SetBuildMode(1);
        earlier.SaveAllSettings();
    }
    app::SettingsSheetHost host(profile);
    host.LoadAllSettings();
    ASSERT_NE(host.Settings(), nullptr);
    EXPECT_EQ(host.Settings()->GetGeneralPage().GetBuildMode(), 1);
    EXPECT_EQ(settingsWindows(), 0) << "a start that only reads the settings made their window";

    // Shown, the window shows the host's own models, with every page.
    int tabs = 0;
    QTimer::singleShot(0, [&tabs] {
        auto* sheet = qobject_cast<settings::ui::CPDFSettingsPropertySheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        tabs = sheet->tabBar()->count();
        sheet->reject();
    });
    EXPECT_EQ(host.DoModal(nullptr), platform::IDCANCEL);
    EXPECT_EQ(tabs, 11);
    EXPECT_EQ(settingsWindows(), 1);
    EXPECT_EQ(&host.sheet().settings(), host.Settings());
    EXPECT_EQ(host.sheet().settings().GetGeneralPage().GetBuildMode(), 1);
}

}  // namespace
