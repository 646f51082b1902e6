#pragma once
// The main window's two settings-file commands without their file dialog:
// what they do and the box that reports the outcome. The caller asks for
// the path (filter fileDialogFilter(), default suffix defaultSuffix()) and
// shows the outcome's box.
#include "settings/pdfsettings.h"

#include <QString>

namespace tamvero::settings {

struct SettingsFileOutcome {
    bool ok = false;
    QString text;     // the box's message
    QString caption;  // "Load Settings" or "Save Settings"
    unsigned type = 0;  // MB_OK with the information or warning icon
};

// "Project Files (*.upr)" and "upr".
QString settingsFileDialogFilter();
QString settingsFileDefaultSuffix();

// Loads the settings file; on success the pages hold the file's values, on
// failure nothing changed.
SettingsFileOutcome loadSettingsFile(PDFSettings& settings, const QString& path);
// Writes every page into the profile, then the profile's settings to the file.
SettingsFileOutcome saveSettingsFile(PDFSettings& settings, const QString& path);

}  // namespace tamvero::settings
