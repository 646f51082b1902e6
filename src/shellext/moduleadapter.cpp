/*
 * Turns a file manager's selection into menu items and runs the chosen command on activation, for
 * any module that supplies a describe function and a menu-item factory. The builder checks
 * registration first, then reads every file object and tests the selection. It then attaches to
 * each item a heap PendingCommand holding the command and all paths. The signal connection owns
 * that record until its destroy notify frees it.
 */
#include "shellext/moduleadapter.h"

#include "shellext/places.h"
#include "shellext/registration.h"
#include "shellext/shellcommand.h"

#include <string>
#include <utility>
#include <vector>

namespace tamvero::shellext {
namespace {

// The provider's instance and class add nothing to their GObject parents; providerTypeInfo takes
// their sizes.
struct ProviderInstance {
    GObject parent;
};
struct ProviderClass {
    GObjectClass parentClass;
};

// What a menu item carries to its activation.
struct PendingCommand {
    MenuCommand command;
    std::vector<std::string> paths;
};

void deletePendingCommand(gpointer data, GClosure*)
{
    // Destroy notify of the connection: it runs when the handler's closure is destroyed and frees
    // that item's record.
    delete static_cast<PendingCommand*>(data);
}

// The handler of every module's "activate" signal. The places are read at
// activation, so a registration removed meanwhile is honoured.
void onMenuObjectActivated(GObject*, gpointer data)
{
    const auto* pending = static_cast<const PendingCommand*>(data);
    try {
        const CommandOutcome outcome =
            runMenuCommand(pending->command, pending->paths, ExtensionPlaces::fromEnvironment());
        if (!outcome.started)
            g_debug("TamveroQXExt: %s", outcome.error.c_str());
    } catch (...) {
        // Nothing may escape into the file manager.
    }
}

GList* buildMenuObjects(GList* fileObjects, DescribeFileObject describe, NewMenuObject newItem)
{
    // Registration is checked before any file object is read, so no per-file work is done while
    // unregistered.
    if (!isMenuOffered(ExtensionPlaces::fromEnvironment()))
        return nullptr;
    std::vector<SelectedItem> selection;
    for (GList* node = fileObjects; node; node = node->next)
        selection.push_back(describe(node->data));
    if (!isAcceptableSelection(selection))
        return nullptr;
    std::vector<std::string> paths;
    paths.reserve(selection.size());
    for (SelectedItem& item : selection)
        paths.push_back(std::move(item.localPath));

    GList* items = nullptr;
    for (const MenuItem& entry : menuItemsFor(paths.front(), MnemonicStyle::Underscore)) {
        GObject* item = newItem(entry);
        // Each item gets its own copy of the paths, so no record depends on another item's
        // lifetime.
        g_signal_connect_data(item, "activate", G_CALLBACK(onMenuObjectActivated),
                              new PendingCommand{entry.command, paths}, deletePendingCommand,
                              GConnectFlags{});
        items = g_list_append(items, item);
    }
    return items;
}

void providerClassInit(gpointer, gpointer) {}
void providerInstanceInit(GTypeInstance*, gpointer) {}

}  // namespace

SelectedItem describeSelectedFile(GFile* location, GFileType type)
{
    SelectedItem item;
    if (location) {
        // g_file_get_path returns null for a location without a local path. localPath then stays
        // empty and the selection is refused.
        if (gchar* path = g_file_get_path(location)) {
            item.localPath = path;
            g_free(path);
        }
    }
    item.isRegularFile = type == G_FILE_TYPE_REGULAR;
    return item;
}

GList* menuObjectsForSelection(GList* fileObjects, DescribeFileObject describe,
                               NewMenuObject newItem) noexcept
{
    try {
        return buildMenuObjects(fileObjects, describe, newItem);
    } catch (...) {
        return nullptr;
    }
}

const GTypeInfo& providerTypeInfo()
{
    // Static, so the registration gets an address that stays valid.
    static const GTypeInfo info = {
        sizeof(ProviderClass),
        nullptr,
        nullptr,
        providerClassInit,
        nullptr,
        nullptr,
        sizeof(ProviderInstance),
        0,
        providerInstanceInit,
        nullptr,
    };
    return info;
}

}  // namespace tamvero::shellext
