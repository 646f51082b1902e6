#include "settings/settingsfilecommands.h"

#include "platform/messagebox.h"

namespace tamvero::settings {

using namespace Qt::StringLiterals;

QString settingsFileDialogFilter()
{
    return u"Project Files (*.upr)"_s;
}

QString settingsFileDefaultSuffix()
{
    return u"upr"_s;
}

SettingsFileOutcome loadSettingsFile(PDFSettings& settings, const QString& path)
{
    using namespace platform;
    if (settings.LoadSettingsFromFile(path))
        return {true, u"PDF settings load from file successful."_s, u"Load Settings"_s,
                MB_OK | MB_ICONINFORMATION};
    return {false, u"Can't load PDF settings."_s, u"Load Settings"_s, MB_OK | MB_ICONWARNING};
}

SettingsFileOutcome saveSettingsFile(PDFSettings& settings, const QString& path)
{
    using namespace platform;
    // The file takes the values from the store; a profile file that cannot
    // be written at this moment does not stop the settings file.
    settings.SaveAllSettings();
    if (settings.SaveSettingsToFile(path))
        return {true, u"PDF settings save to file successful."_s, u"Save Settings"_s,
                MB_OK | MB_ICONINFORMATION};
    return {false, u"Can't save PDF settings."_s, u"Save Settings"_s, MB_OK | MB_ICONWARNING};
}

}  // namespace tamvero::settings
