// The built program on a real X server (a private Xvfb): what the desktop
// reads from its windows. Captions stand as the windows give them (nothing
// appended), and the windows' class names the program, which the desktop
// entry's StartupWMClass matches.
#include "privatexserver.h"

#include <gtest/gtest.h>

namespace {

using tamvero::test::ShownWindow;

class DesktopSessionTest : public tamvero::test::PrivateXServerTest {};

TEST_F(DesktopSessionTest, CaptionsStandAsTheWindowsGiveThemAndNameTheProgram)
{
    const struct {
        const char* start;
        QStringList arguments;
        QString caption;
    } rows[] = {
        {"normal start: the main window", {}, QStringLiteral("Tamvero PDF Manager (Professional Edition)")},
        {"settings only: the settings sheet", {QStringLiteral("TamveroExt_ShlInvoke_PDFSettings")},
         QStringLiteral("Settings")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.start);
        startProgram(row.arguments);
        const std::vector<ShownWindow> shown = waitForWindow(row.caption);
        ASSERT_EQ(shown.size(), 1u) << describe(shown);
        const ShownWindow& window = shown.front();
        EXPECT_EQ(window.title, row.caption) << describe(shown);
        EXPECT_TRUE(window.wmClass.startsWith(QStringLiteral("\"TamveroManager\", ")))
            << "the desktop entry's StartupWMClass: " << window.wmClass.toStdString();
        m_program.kill();
        m_program.waitForFinished(10000);
    }
}

}  // namespace
