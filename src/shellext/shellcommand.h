#pragma once
// Carrying out a context-menu command: find the main program, write the
// hand-off list, start the program with its switch word. Shared by every
// file-manager module and by the helper's --invoke.
#include "shellext/menuitems.h"
#include "shellext/places.h"

#include <string>
#include <string_view>
#include <vector>

namespace tamvero::shellext {

// The first argument the main program receives for each command.
inline constexpr std::string_view kSwitchOneToOne = "TamveroExt_ShlInvoke_FileList_OneToOne";
inline constexpr std::string_view kSwitchAllToOne = "TamveroExt_ShlInvoke_FileList_AllToOne";
inline constexpr std::string_view kSwitchPDFSettings = "TamveroExt_ShlInvoke_PDFSettings";

struct CommandOutcome {
    bool started = false;
    std::string listPath;  // the written hand-off list (build commands)
    std::string error;     // why nothing started
};

// The argument vector for a command: the program, the switch word and, for
// the build commands, the list's path.
std::vector<std::string> commandArguments(const std::string& program, MenuCommand command,
                                          const std::string& listPath);

// Starts argv[0] (an absolute path; no PATH search, no shell) with argv,
// detached: the caller never waits for it and leaves no zombie behind.
bool startDetached(const std::vector<std::string>& argv, std::string& error);

// Runs a command for the selected files (absolute paths, in selection
// order). Nothing is written and nothing starts when the main program cannot
// be found or, for a build command, when the selection is empty or holds a
// path the list cannot carry. The settings command writes no list.
CommandOutcome runMenuCommand(MenuCommand command, const std::vector<std::string>& paths,
                              const ExtensionPlaces& places);

}  // namespace tamvero::shellext
