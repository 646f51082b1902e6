/*
 * Writes, reads and removes the per-user registration: a key file naming the class identifier,
 * main program and helper, plus a Dolphin service menu whose actions run the helper with --invoke.
 * registerExtension validates both paths before touching disk, then creates the folders. It writes
 * the service menu and then the registration file, each through an atomic replace.
 * readRegistration accepts only a file whose Class key matches kExtensionClassId, and
 * isMenuOffered re-reads that file on every call.
 */
#include "shellext/registration.h"

#include "shellext/menuitems.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace tamvero::shellext {
namespace {

constexpr const char* kGroup = "TamveroExtShell";
constexpr const char* kClassKey = "Class";
constexpr const char* kProgramKey = "Program";
constexpr const char* kHelperKey = "Helper";

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct GFreeDeleter {
    void operator()(void* data) const { g_free(data); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// Takes ownership of a GLib-allocated string, frees it on return, and maps null to an empty
// string.
std::string takeString(gchar* value)
{
    const GCharPtr owner(value);
    return value ? std::string(value) : std::string();
}

// Replaces path whole through a temporary file and a rename.
bool replaceFile(const std::string& path, const std::string& bytes, int mode, std::string& error)
{
    GError* failure = nullptr;
    // CONSISTENT writes a temporary file and renames it over path, so a reader sees the old or the
    // new contents, never a partial file. mode applies to the new file.
    if (g_file_set_contents_full(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                                 G_FILE_SET_CONTENTS_CONSISTENT, mode, &failure)) {
        return true;
    }
    error = failure->message;
    g_error_free(failure);
    return false;
}

bool makeFolder(const std::string& folder, std::string& error)
{
    // Also succeeds when the folder already exists. New folders, parents included, are private to
    // the user.
    if (g_mkdir_with_parents(folder.c_str(), 0700) == 0)
        return true;
    error = "cannot create " + folder;
    return false;
}

std::string registrationText(const RegistrationRecord& record)
{
    const KeyFilePtr file(g_key_file_new());
    g_key_file_set_comment(file.get(), nullptr, nullptr,
                           " Tamvero PDF Manager file-manager extension; written by "
                           "TamveroQXExt --register, removed by --unregister.",
                           nullptr);
    // readRegistration later accepts the file only when this Class value matches exactly.
    g_key_file_set_string(file.get(), kGroup, kClassKey, std::string(kExtensionClassId).c_str());
    g_key_file_set_string(file.get(), kGroup, kProgramKey, record.program.c_str());
    g_key_file_set_string(file.get(), kGroup, kHelperKey, record.helper.c_str());
    return takeString(g_key_file_to_data(file.get(), nullptr, nullptr));
}

// Escapes a string value of a desktop entry (\s, \n, \t, \r, \\).
std::string escapeKeyFileValue(std::string_view value)
{
    // Runs after quoteExecArgument, so its backslashes are doubled again. A path with one
    // backslash has two after quoting and four in the file.
    std::string out;
    for (const char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

std::string serviceMenuAction(std::string_view id, MenuCommand command, std::string_view label,
                              std::string_view icon, const std::string& helperPath,
                              std::string_view commandWord)
{
    std::string out = "\n[Desktop Action " + std::string(id) + "]\n";
    out += "Name=" + std::string(label) + '\n';
    out += "Icon=" + std::string(icon) + '\n';
    // Settings acts on no files, so only the other actions append %F, which passes each selected
    // file as its own argument.
    out += "Exec=" + escapeKeyFileValue(quoteExecArgument(helperPath)) + " --invoke " +
           std::string(commandWord) + (command == MenuCommand::Settings ? "\n" : " %F\n");
    return out;
}

}  // namespace

std::optional<RegistrationRecord> readRegistration(const ExtensionPlaces& places)
{
    const KeyFilePtr file(g_key_file_new());
    // A missing or unparsable file counts as not registered, and the error detail is dropped.
    if (!g_key_file_load_from_file(file.get(), places.registrationFile().c_str(), G_KEY_FILE_NONE,
                                   nullptr)) {
        return std::nullopt;
    }
    const std::string classId =
        takeString(g_key_file_get_string(file.get(), kGroup, kClassKey, nullptr));
    // A missing Class key reads as an empty string and fails this comparison, as does a file for
    // another class.
    if (classId != kExtensionClassId)
        return std::nullopt;
    // Missing Program or Helper keys become empty strings, which isUsableProgram later rejects.
    return RegistrationRecord{
        takeString(g_key_file_get_string(file.get(), kGroup, kProgramKey, nullptr)),
        takeString(g_key_file_get_string(file.get(), kGroup, kHelperKey, nullptr))};
}

bool isRegistered(const ExtensionPlaces& places)
{
    return readRegistration(places).has_value();
}

bool registerExtension(const ExtensionPlaces& places, const RegistrationRecord& record,
                       std::string& error)
{
    // Both checks run before any folder or file is made, so a rejected record leaves the disk
    // untouched.
    if (!isUsableProgram(record.program)) {
        error = "not an executable program: " + record.program;
        return false;
    }
    if (!g_path_is_absolute(record.helper.c_str()) || !isAcceptablePath(record.helper)) {
        error = "not an absolute helper path: " + record.helper;
        return false;
    }
    const std::string serviceMenu = places.dolphinServiceMenuFile();
    if (!makeFolder(places.registrationFolder(), error) ||
        !makeFolder(folderOfPath(serviceMenu), error)) {
        return false;
    }
    // KDE runs per-user service menus only when they are marked executable.
    if (!replaceFile(serviceMenu, dolphinServiceMenuText(record.helper), 0700, error))
        return false;
    // The registration file goes last because its presence switches the entries on. If writing it
    // fails, the service menu just written is removed so Dolphin shows no entries without a
    // registration.
    if (!replaceFile(places.registrationFile(), registrationText(record), 0600, error)) {
        g_unlink(serviceMenu.c_str());
        return false;
    }
    return true;
}

void unregisterExtension(const ExtensionPlaces& places)
{
    // Unlink failures, including files already gone, are ignored.
    g_unlink(places.registrationFile().c_str());
    g_unlink(places.dolphinServiceMenuFile().c_str());
    // Innermost first; rmdir removes only empty folders, so a folder shared
    // with the main program or holding a pending list is never touched.
    const std::string serviceMenus = folderOfPath(places.dolphinServiceMenuFile());
    // Each folder comes before its parent, so a parent emptied in this pass is removed too. A
    // failing rmdir is ignored.
    for (const std::string& folder :
         {places.handOffFolder(), folderOfPath(places.handOffFolder()), places.registrationFolder(),
          folderOfPath(places.registrationFolder()), serviceMenus, folderOfPath(serviceMenus)}) {
        g_rmdir(folder.c_str());
    }
}

std::string quoteExecArgument(std::string_view argument)
{
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    for (const char c : argument) {
        // A literal percent becomes "%%" so it is not read as a field code such as %F.
        if (c == '%')
            out += "%%";  // a field code otherwise
        else
            out += c;
    }
    // An empty argument falls through to quoting and becomes two double quotes, so it still counts
    // as an argument.
    if (out.find_first_of(kReserved) == std::string::npos && !out.empty())
        return out;
    std::string quoted = "\"";
    for (const char c : out) {
        // Inside double quotes these four characters still need a backslash. For example, /opt/my
        // app/x is returned wrapped in double quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string dolphinServiceMenuText(const std::string& helperPath)
{
    // A service menu cannot form its texts from the selection, so the
    // all-into-one entry names the target generically here.
    std::string out =
        "[Desktop Entry]\n"
        "Type=Service\n"
        "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
        "MimeType=all/allfiles;\n"
        "X-KDE-Priority=TopLevel\n"
        "X-Tamvero-Class=" +
        std::string(kExtensionClassId) +
        "\n"
        "Actions=TamveroBuildOneToOne;TamveroBuildAllToOne;TamveroPDFSettings;\n";
    // MnemonicStyle::None and an empty base name give a label with no marker. The action ids must
    // match the Actions list above.
    out += serviceMenuAction("TamveroBuildOneToOne", MenuCommand::OneToOne,
                             menuLabel(MenuCommand::OneToOne, {}, MnemonicStyle::None),
                             "tamveromanager", helperPath, "one-to-one");
    out += serviceMenuAction("TamveroBuildAllToOne", MenuCommand::AllToOne,
                             "Build to one PDF with Tamvero PDF Manager", "tamveromanager",
                             helperPath, "all-to-one");
    out += serviceMenuAction("TamveroPDFSettings", MenuCommand::Settings,
                             menuLabel(MenuCommand::Settings, {}, MnemonicStyle::None),
                             "preferences-system", helperPath, "settings");
    return out;
}

bool isUsableProgram(const std::string& path)
{
    if (!isAcceptablePath(path))
        return false;
    struct stat info {};
    // stat follows symbolic links, so a link to an executable regular file qualifies. access tests
    // execute permission for the real user.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> locateMainProgram(const ExtensionPlaces& places)
{
    // A registered program that is no longer usable falls back to the installed one.
    if (const auto record = readRegistration(places); record && isUsableProgram(record->program))
        return record->program;
    if (isUsableProgram(places.installedProgram()))
        return places.installedProgram();
    return std::nullopt;
}

bool isMenuOffered(const ExtensionPlaces& places)
{
    // Both calls read the registration file, so each menu request sees its current state.
    return isRegistered(places) && locateMainProgram(places).has_value();
}

}  // namespace tamvero::shellext
