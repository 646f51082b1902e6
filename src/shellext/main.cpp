// TamveroQXExt: registers the file-manager extension for the current user
// and runs its menu commands for file managers that call a program (Dolphin)
// and for scripts.
//
//   TamveroQXExt --register [--program PATH]
//   TamveroQXExt --unregister
//   TamveroQXExt --invoke one-to-one|all-to-one|settings [FILE...]
#include "shellext/menuitems.h"
#include "shellext/places.h"
#include "shellext/registration.h"
#include "shellext/shellcommand.h"

#include <glib.h>

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tamvero::shellext;

// Exit code 1 is for a command that failed, 2 for a malformed command line.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int usage()
{
    std::fputs("usage: TamveroQXExt --register [--program PATH]\n"
               "       TamveroQXExt --unregister\n"
               "       TamveroQXExt --invoke one-to-one|all-to-one|settings [FILE...]\n",
               stderr);
    return kExitUsage;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "TamveroQXExt: %s\n", message.c_str());
    return kExitFailure;
}

std::string ownExecutable()
{
    // /proc/self/exe links to this running program; if the link can't be read, the path is empty.
    gchar* target = g_file_read_link("/proc/self/exe", nullptr);
    std::string path = target ? target : "";
    g_free(target);
    return path;
}

std::string absolutePath(const std::string& path)
{
    // Resolves a relative path against the current directory and collapses "." and ".." without
    // looking at the file system.
    gchar* canonical = g_canonicalize_filename(path.c_str(), nullptr);
    std::string result = canonical;
    g_free(canonical);
    return result;
}

std::optional<MenuCommand> commandFromWord(std::string_view word)
{
    if (word == "one-to-one")
        return MenuCommand::OneToOne;
    if (word == "all-to-one")
        return MenuCommand::AllToOne;
    if (word == "settings")
        return MenuCommand::Settings;
    return std::nullopt;
}

int registerCommand(const std::vector<std::string>& args)
{
    const std::string helper = ownExecutable();
    // By default the program is TamveroManager beside this helper, e.g. /opt/t/bin/TamveroQXExt
    // gives /opt/t/bin/TamveroManager. Exactly "--program PATH" replaces it with PATH made
    // absolute; any other arguments print the usage.
    std::string program = folderOfPath(helper) + "/TamveroManager";
    if (args.size() == 2 && args[0] == "--program")
        program = absolutePath(args[1]);
    else if (!args.empty())
        return usage();
    std::string error;
    // Registration is given both the main program and this helper's own path.
    if (!registerExtension(ExtensionPlaces::fromEnvironment(), {program, helper}, error))
        return fail(error);
    return 0;
}

// The selection as a file manager would offer it: every name must be a
// regular file (links to one included), and relative names are taken from
// the current folder.
std::optional<std::vector<std::string>> selectedFiles(const std::vector<std::string>& names)
{
    std::vector<SelectedItem> items;
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        struct stat info {};
        SelectedItem item{absolutePath(name), false};
        // stat follows symbolic links, so a link to a regular file counts as one, while a missing
        // name or a folder does not.
        item.isRegularFile = ::stat(item.localPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        paths.push_back(item.localPath);
        items.push_back(std::move(item));
    }
    if (!isAcceptableSelection(items))
        return std::nullopt;
    // The absolute paths come back in the order they were given.
    return paths;
}

int invokeCommand(const std::vector<std::string>& args)
{
    if (args.empty())
        return usage();
    const auto command = commandFromWord(args.front());
    if (!command)
        return usage();
    std::vector<std::string> paths;
    // Settings takes no files, so any names after it are ignored.
    if (*command != MenuCommand::Settings) {
        const auto files = selectedFiles({args.begin() + 1, args.end()});
        if (!files)
            return fail("select one or more files (no folders, no names with line breaks)");
        paths = *files;
    }
    const CommandOutcome outcome = runMenuCommand(*command, paths, ExtensionPlaces::fromEnvironment());
    // Exit 0 when the command started, otherwise 1 after printing the command's error.
    return outcome.started ? 0 : fail(outcome.error);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string_view action = argv[1];
    // Everything after the action word becomes the action's own arguments.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (action == "--register")
        return registerCommand(args);
    if (action == "--unregister") {
        // Unregistering takes no arguments and always ends with exit 0 once it runs.
        if (!args.empty())
            return usage();
        unregisterExtension(ExtensionPlaces::fromEnvironment());
        return 0;
    }
    if (action == "--invoke")
        return invokeCommand(args);
    return usage();
}
