/*
 * Turns a context-menu command into a detached start of the main program. runMenuCommand finds the
 * program. For the two build commands it first checks every selected path and writes a new
 * hand-off list. commandArguments then builds argv with the switch word and list path, and
 * startDetached spawns it through GLib. If the start fails, the list is removed.
 */
#include "shellext/shellcommand.h"

#include "shellext/handofflist.h"
#include "shellext/registration.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>

namespace tamvero::shellext {

std::vector<std::string> commandArguments(const std::string& program, MenuCommand command,
                                          const std::string& listPath)
{
    // Settings leaves the switch and reaches the shared return below, so it gets two entries and
    // no list path; OneToOne and AllToOne yield three: {program, switch, listPath}.
    switch (command) {
    case MenuCommand::OneToOne: return {program, std::string(kSwitchOneToOne), listPath};
    case MenuCommand::AllToOne: return {program, std::string(kSwitchAllToOne), listPath};
    case MenuCommand::Settings: break;
    }
    return {program, std::string(kSwitchPDFSettings)};
}

bool startDetached(const std::vector<std::string>& argv, std::string& error)
{
    // Empty argv is checked before front() is read; a relative path is refused, not looked up.
    if (argv.empty() || !g_path_is_absolute(argv.front().c_str())) {
        error = "the program path is not absolute";
        return false;
    }
    std::vector<gchar*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<gchar*>(argument.c_str()));
    // g_spawn_async needs a null-terminated array; the pointers borrow argv's strings, which live
    // past the call.
    arguments.push_back(nullptr);
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an
    // intermediate process that it reaps at once, so the program is adopted
    // by init and the file manager neither waits nor keeps a zombie. Without
    // G_SPAWN_SEARCH_PATH the absolute path is run as it is.
    GError* failure = nullptr;
    // The started program reads its standard input from /dev/null, never from the caller's.
    const GSpawnFlags flags = G_SPAWN_STDIN_FROM_DEV_NULL;
    if (g_spawn_async(nullptr, arguments.data(), nullptr, flags, nullptr, nullptr, nullptr,
                      &failure)) {
        return true;
    }
    error = failure->message;
    g_error_free(failure);
    return false;
}

CommandOutcome runMenuCommand(MenuCommand command, const std::vector<std::string>& paths,
                              const ExtensionPlaces& places)
{
    CommandOutcome outcome;
    const auto program = locateMainProgram(places);
    if (!program) {
        outcome.error = "Tamvero PDF Manager is not installed or not registered";
        return outcome;
    }
    if (command != MenuCommand::Settings) {
        if (paths.empty() || !std::all_of(paths.begin(), paths.end(), [](const std::string& p) {
                return isAcceptablePath(p);
            })) {
            outcome.error = "the selection holds no files or a name with a line break";
            return outcome;
        }
        const HandOffListFolder folder(places.handOffFolder());
        folder.removeStaleLists();
        const BuildMode mode =
            command == MenuCommand::AllToOne ? BuildMode::AllToOne : BuildMode::OneToOne;
        // writeNewList gets outcome.error by reference, so a failed write returns its reason with
        // started still false.
        const auto listPath = folder.writeNewList(formatHandOffList(mode, paths), outcome.error);
        if (!listPath)
            return outcome;
        outcome.listPath = *listPath;
    }
    if (!startDetached(commandArguments(*program, command, outcome.listPath), outcome.error)) {
        // Nobody will read the list now.
        if (!outcome.listPath.empty())
            g_unlink(outcome.listPath.c_str());
        // Clearing listPath after a failed start means a caller never sees the path of a list that
        // was just deleted.
        outcome.listPath.clear();
        return outcome;
    }
    outcome.started = true;
    return outcome;
}

}  // namespace tamvero::shellext
