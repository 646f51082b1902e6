#pragma once
// What the main window needs of the PDF settings sheet. The program uses the
// eleven-page property sheet (SettingsSheetHost); tests plug in fakes.
#include <QtGlobal>

#include <functional>
#include <memory>

class QWidget;

namespace tamvero::settings {
class PDFSettings;
}

namespace tamvero::app {

class PDFSettingsSheet {
public:
    virtual ~PDFSettingsSheet() = default;

    // Reads every page's committed values from the profile (at start and
    // after a settings file was loaded).
    virtual void LoadAllSettings() = 0;
    // Writes every page's committed values to the profile (at close).
    virtual void SaveAllSettings() = 0;
    // Shows the sheet modally; answers the button that closed it (IDOK or
    // IDCANCEL of platform/messagebox.h). owner may be null (the main
    // window is hidden in the settings-only start).
    virtual int DoModal(QWidget* owner) = 0;
    // The General page's "Hide main window when minimized" switch.
    virtual bool GetHideMainWindowWhenMinimized() const = 0;
    // The page models whose committed values a build copies into its job
    // record; null for a sheet without them (test fakes).
    virtual settings::PDFSettings* Settings() { return nullptr; }
};

// Makes the sheet the main window holds; called once while the window is
// built, before any settings are read.
using PDFSettingsSheetFactory = std::function<std::unique_ptr<PDFSettingsSheet>()>;

}  // namespace tamvero::app
