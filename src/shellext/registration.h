#pragma once
// Per-user registration of the extension, in place of the system-wide class
// registration: a small key file that names the class identifier, the main
// program and the helper, plus a Dolphin service menu. No root rights are
// needed; the modules offer their entries only while the file exists.
#include "shellext/places.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamvero::shellext {

inline constexpr std::string_view kExtensionClassId = "{DDB4D110-A838-4BD9-B25E-C6B30E744DAE}";

struct RegistrationRecord {
    std::string program;  // absolute path of TamveroManager
    std::string helper;   // absolute path of TamveroQXExt
};

// The record when the registration file exists, parses and names our class;
// nullopt otherwise. The paths are returned as written (not yet checked).
std::optional<RegistrationRecord> readRegistration(const ExtensionPlaces& places);
bool isRegistered(const ExtensionPlaces& places);

// Writes the registration file and the Dolphin service menu, each replaced
// whole (registering twice leaves one copy of each). Fails without writing
// anything when the program is not a usable executable or the helper path is
// not absolute.
bool registerExtension(const ExtensionPlaces& places, const RegistrationRecord& record,
                       std::string& error);
// Removes both files, then the folders that registration and the hand-off
// lists use, each only when it is empty (a folder that still holds anything,
// such as the main program's profile or a list not yet read, stays).
// Missing files and folders are not an error, and nothing is reported.
void unregisterExtension(const ExtensionPlaces& places);

// The service menu that makes Dolphin run the helper for selected files.
std::string dolphinServiceMenuText(const std::string& helperPath);
// One argument of a desktop entry's Exec key, quoted when needed, before the
// string-value escaping of the key file.
std::string quoteExecArgument(std::string_view argument);

// The main program that the menu commands start: the registered program,
// else the installed one; only an absolute path to a regular file that this
// user may execute qualifies. nullopt when neither does.
std::optional<std::string> locateMainProgram(const ExtensionPlaces& places);
bool isUsableProgram(const std::string& path);

// Whether the modules offer their entries: registered, and a main program
// to start is there. A program moved or removed after registration would
// make every entry a click that does nothing.
bool isMenuOffered(const ExtensionPlaces& places);

}  // namespace tamvero::shellext
