#pragma once
// Where the file-manager extension keeps its per-user files. Read from the
// environment at each call (never cached), so that a long-running file
// manager and the tests both see the current XDG folders.
#include <string>

namespace tamvero::shellext {

class ExtensionPlaces {
public:
    // $XDG_CONFIG_HOME and $XDG_DATA_HOME (each only when absolute), else
    // their defaults under $HOME; the installed main program as configured
    // at build time.
    static ExtensionPlaces fromEnvironment();

    ExtensionPlaces(std::string configHome, std::string dataHome, std::string installedProgram);

    const std::string& configHome() const { return m_configHome; }
    const std::string& dataHome() const { return m_dataHome; }
    // Absolute path of TamveroManager where `cmake --install` puts it.
    const std::string& installedProgram() const { return m_installedProgram; }

    // The folder of the registration file.
    std::string registrationFolder() const;
    // The file whose presence switches the context-menu entries on.
    std::string registrationFile() const;
    // The private folder (0700) that holds the hand-off lists.
    std::string handOffFolder() const;
    // The Dolphin service menu written at registration.
    std::string dolphinServiceMenuFile() const;

private:
    std::string m_configHome;
    std::string m_dataHome;
    std::string m_installedProgram;
};

}  // namespace tamvero::shellext
