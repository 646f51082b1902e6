// The Nautilus (libnautilus-extension-4) module: a thin adapter that offers
// the extension's three entries for a selection of local files and runs the
// chosen command through the shared core.
#include "shellext/menuitems.h"
#include "shellext/places.h"
#include "shellext/registration.h"
#include "shellext/shellcommand.h"

// The module's three entry points are declared in this header without C
// linkage markers; GLib's own headers go first so that their C++ parts stay
// outside the extern "C" block.
#include <gio/gio.h>
#include <glib-object.h>
extern "C" {
#include <nautilus-extension.h>
}

#include <string>
#include <vector>

#define TAMVERO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace tamvero::shellext;

struct TamveroExtShell {
    GObject parent;
};
struct TamveroExtShellClass {
    GObjectClass parentClass;
};

GType g_extShellType = 0;
GType g_registeredTypes[1];

// What a menu item carries to its activation.
struct PendingCommand {
    MenuCommand command;
    std::vector<std::string> paths;
};

void deletePendingCommand(gpointer data, GClosure*)
{
    delete static_cast<PendingCommand*>(data);
}

void onItemActivated(NautilusMenuItem*, gpointer data)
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

SelectedItem describe(NautilusFileInfo* file)
{
    SelectedItem item;
    GFile* location = nautilus_file_info_get_location(file);
    if (location) {
        if (gchar* path = g_file_get_path(location)) {
            item.localPath = path;
            g_free(path);
        }
        g_object_unref(location);
    }
    item.isRegularFile = nautilus_file_info_get_file_type(file) == G_FILE_TYPE_REGULAR;
    return item;
}

GList* buildFileItems(GList* files)
{
    const ExtensionPlaces places = ExtensionPlaces::fromEnvironment();
    if (!isRegistered(places))
        return nullptr;
    std::vector<SelectedItem> selection;
    for (GList* node = files; node; node = node->next)
        selection.push_back(describe(NAUTILUS_FILE_INFO(node->data)));
    if (!isAcceptableSelection(selection))
        return nullptr;
    std::vector<std::string> paths;
    paths.reserve(selection.size());
    for (SelectedItem& item : selection)
        paths.push_back(std::move(item.localPath));

    GList* items = nullptr;
    for (const MenuItem& entry : menuItemsFor(paths.front(), MnemonicStyle::Underscore)) {
        NautilusMenuItem* item = nautilus_menu_item_new(entry.name.c_str(), entry.label.c_str(),
                                                        entry.helpText.c_str(),
                                                        entry.iconName.c_str());
        g_signal_connect_data(item, "activate", G_CALLBACK(onItemActivated),
                              new PendingCommand{entry.command, paths}, deletePendingCommand,
                              GConnectFlags{});
        items = g_list_append(items, item);
    }
    return items;
}

GList* getFileItems(NautilusMenuProvider*, GList* files)
{
    try {
        return buildFileItems(files);
    } catch (...) {
        return nullptr;
    }
}

GList* getBackgroundItems(NautilusMenuProvider*, NautilusFileInfo*)
{
    return nullptr;
}

void menuProviderInit(gpointer ifacePointer, gpointer)
{
    auto* iface = static_cast<NautilusMenuProviderInterface*>(ifacePointer);
    iface->get_file_items = getFileItems;
    iface->get_background_items = getBackgroundItems;
}

void classInit(gpointer, gpointer) {}
void instanceInit(GTypeInstance*, gpointer) {}

void registerTypes(GTypeModule* module)
{
    const GTypeInfo info = {
        sizeof(TamveroExtShellClass),
        nullptr,
        nullptr,
        classInit,
        nullptr,
        nullptr,
        sizeof(TamveroExtShell),
        0,
        instanceInit,
        nullptr,
    };
    g_extShellType = g_type_module_register_type(module, G_TYPE_OBJECT, "TamveroExtShell", &info,
                                                 GTypeFlags{});
    const GInterfaceInfo menuProvider = {menuProviderInit, nullptr, nullptr};
    g_type_module_add_interface(module, g_extShellType, NAUTILUS_TYPE_MENU_PROVIDER,
                                &menuProvider);
    g_registeredTypes[0] = g_extShellType;
}

}  // namespace

TAMVERO_EXPORT void nautilus_module_initialize(GTypeModule* module)
{
    registerTypes(module);
}

TAMVERO_EXPORT void nautilus_module_shutdown(void) {}

TAMVERO_EXPORT void nautilus_module_list_types(const GType** types, int* count)
{
    *types = g_registeredTypes;
    *count = G_N_ELEMENTS(g_registeredTypes);
}
