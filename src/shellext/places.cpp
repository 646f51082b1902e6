#include "shellext/places.h"

#include <glib.h>

#include <cstdlib>
#include <utility>

#ifndef TAMVERO_INSTALLED_PROGRAM
#define TAMVERO_INSTALLED_PROGRAM "/usr/local/bin/TamveroManager"
#endif

namespace tamvero::shellext {
namespace {

constexpr const char* kCompanyFolder = "Norvalde Software";
constexpr const char* kExtensionFolder = "TamveroQXExt";

std::string homeDir()
{
    const char* home = std::getenv("HOME");
    if (home && g_path_is_absolute(home))
        return home;
    return g_get_home_dir();
}

// An XDG base folder: the variable's value when it is an absolute path (the
// XDG base directory rules ignore relative values), else the default.
std::string xdgFolder(const char* variable, const char* defaultUnderHome)
{
    const char* value = std::getenv(variable);
    if (value && g_path_is_absolute(value))
        return value;
    return homeDir() + '/' + defaultUnderHome;
}

}  // namespace

ExtensionPlaces ExtensionPlaces::fromEnvironment()
{
    return ExtensionPlaces(xdgFolder("XDG_CONFIG_HOME", ".config"),
                           xdgFolder("XDG_DATA_HOME", ".local/share"), TAMVERO_INSTALLED_PROGRAM);
}

ExtensionPlaces::ExtensionPlaces(std::string configHome, std::string dataHome,
                                 std::string installedProgram)
    : m_configHome(std::move(configHome)),
      m_dataHome(std::move(dataHome)),
      m_installedProgram(std::move(installedProgram))
{
}

std::string ExtensionPlaces::registrationFolder() const
{
    return m_configHome + '/' + kCompanyFolder + '/' + kExtensionFolder;
}

std::string ExtensionPlaces::registrationFile() const
{
    return registrationFolder() + "/registration.ini";
}

std::string ExtensionPlaces::handOffFolder() const
{
    return m_dataHome + '/' + kCompanyFolder + '/' + kExtensionFolder;
}

std::string ExtensionPlaces::dolphinServiceMenuFile() const
{
    // KDE Frameworks 5.85 and later read per-user service menus from here.
    return m_dataHome + "/kio/servicemenus/tamveroqxext.desktop";
}

}  // namespace tamvero::shellext
