/*
 * Builds the three context-menu entries and their texts from the first selected path, and holds
 * the path rules that decide whether a selection qualifies. The path helpers split a path into
 * folder, file name and base name. menuItemsFor joins baseNameOf with menuLabel and menuHelpText,
 * and only menuLabel applies the access-key style. isAcceptableSelection gates the whole menu, so
 * one unfit item withholds it for all.
 */
#include "shellext/menuitems.h"

#include <array>

namespace tamvero::shellext {
namespace {

constexpr std::string_view kIconName = "tamveromanager";
constexpr std::string_view kSettingsIconName = "preferences-system";

// Keeps a lone root slash: "/a/b//" becomes "/a/b", while "/" and "///" both become "/".
std::string_view withoutTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// Escapes the style's marker character inside literal text.
std::string escapedForMenu(std::string_view text, MnemonicStyle style)
{
    // None has no marker, so '\0' turns doubling off. With Underscore, "my_scan.pdf" becomes
    // "my__scan.pdf" and shows one literal underscore.
    const char marker = style == MnemonicStyle::Ampersand    ? '&'
                        : style == MnemonicStyle::Underscore ? '_'
                                                             : '\0';
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (marker && c == marker)
            out += marker;
        out += c;
    }
    return out;
}

std::string accessKey(MnemonicStyle style)
{
    switch (style) {
    case MnemonicStyle::Ampersand: return "&";
    case MnemonicStyle::Underscore: return "_";
    case MnemonicStyle::None: break;
    }
    return {};
}

}  // namespace

std::string fileNameOfPath(std::string_view path)
{
    path = withoutTrailingSlashes(path);
    const auto slash = path.rfind('/');
    // Without a slash the path is already a bare name. The root alone stays "/" rather than
    // becoming empty.
    if (slash == std::string_view::npos || path.size() == 1)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string folderOfPath(std::string_view path)
{
    path = withoutTrailingSlashes(path);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string stripFileExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    // A dot at position 0 starts a hidden name. A slash after the last dot means that dot belongs
    // to a folder name.
    if (dot == std::string_view::npos || dot == 0 || name.find('/', dot) != std::string_view::npos)
        return std::string(name);
    // "scan 2.final copy" keeps its whole name, while "report." loses only its dot.
    if (name.find(' ', dot) != std::string_view::npos)
        return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string baseNameOf(std::string_view firstPath)
{
    return stripFileExtension(fileNameOfPath(firstPath));
}

std::string menuLabel(MenuCommand command, std::string_view baseName, MnemonicStyle style)
{
    // The key is put first so the label's first letter becomes the access key. Only the base name
    // is escaped.
    const std::string key = accessKey(style);
    switch (command) {
    case MenuCommand::OneToOne:
        return key + "Build to separated PDF with Tamvero PDF Manager";
    case MenuCommand::AllToOne:
        // With Underscore and base name "my_scan" this gives: _Build to "my__scan.pdf" with
        // Tamvero PDF Manager.
        return key + "Build to \"" + escapedForMenu(std::string(baseName) + ".pdf", style) +
               "\" with Tamvero PDF Manager";
    case MenuCommand::Settings:
        return key + "Tamvero PDF Manager settings";
    }
    return {};
}

std::string menuHelpText(MenuCommand command, std::string_view baseName)
{
    switch (command) {
    case MenuCommand::OneToOne: return "Convert selected files to separated PDF";
    case MenuCommand::AllToOne:
        return "Convert selected files to \"" + std::string(baseName) + ".pdf\"";
    case MenuCommand::Settings: return "Set PDF converting options";
    }
    return {};
}

std::vector<MenuItem> menuItemsFor(std::string_view firstPath, MnemonicStyle style)
{
    const std::string baseName = baseNameOf(firstPath);
    // Listed in MenuCommand order, so the items come out in menu order.
    constexpr std::array<std::pair<MenuCommand, std::string_view>, 3> kCommands{{
        {MenuCommand::OneToOne, "TamveroExtShell::BuildOneToOne"},
        {MenuCommand::AllToOne, "TamveroExtShell::BuildAllToOne"},
        {MenuCommand::Settings, "TamveroExtShell::PDFSettings"},
    }};
    std::vector<MenuItem> items;
    items.reserve(kCommands.size());
    for (const auto& [command, name] : kCommands) {
        items.push_back({command, std::string(name), menuLabel(command, baseName, style),
                         menuHelpText(command, baseName),
                         std::string(command == MenuCommand::Settings ? kSettingsIconName
                                                                      : kIconName)});
    }
    return items;
}

bool isAcceptablePath(std::string_view path)
{
    // Also rejects NUL, which a string_view may hold but a C path cannot, and the root itself. An
    // empty or relative path fails the first test.
    return !path.empty() && path.front() == '/' &&
           path.find_first_of("\r\n") == std::string_view::npos &&
           path.find('\0') == std::string_view::npos && !fileNameOfPath(path).empty() &&
           path != "/";
}

bool isAcceptableSelection(const std::vector<SelectedItem>& selection)
{
    if (selection.empty())
        return false;
    for (const SelectedItem& item : selection) {
        // One folder or non-local item (empty localPath) withholds the entries for the whole
        // selection.
        if (!item.isRegularFile || !isAcceptablePath(item.localPath))
            return false;
    }
    return true;
}

}  // namespace tamvero::shellext
