// The Nautilus (libnautilus-extension-4) module: a thin adapter that reads
// Nautilus's file objects and makes Nautilus menu items; the selection rule,
// the texts and the commands are the shared core's.
#include "shellext/moduleadapter.h"

// The module's three entry points are declared in this header without C
// linkage markers; GLib's own headers go first so that their C++ parts stay
// outside the extern "C" block.
#include <gio/gio.h>
#include <glib-object.h>
extern "C" {
#include <nautilus-extension.h>
}

#define TAMVERO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace tamvero::shellext;

GType g_registeredTypes[1];

SelectedItem describe(gpointer fileObject)
{
    auto* file = NAUTILUS_FILE_INFO(fileObject);
    GFile* location = nautilus_file_info_get_location(file);
    const SelectedItem item = describeSelectedFile(location, nautilus_file_info_get_file_type(file));
    g_clear_object(&location);
    return item;
}

GObject* newMenuItem(const MenuItem& entry)
{
    return G_OBJECT(nautilus_menu_item_new(entry.name.c_str(), entry.label.c_str(),
                                           entry.helpText.c_str(), entry.iconName.c_str()));
}

GList* getFileItems(NautilusMenuProvider*, GList* files)
{
    return menuObjectsForSelection(files, describe, newMenuItem);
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

}  // namespace

TAMVERO_EXPORT void nautilus_module_initialize(GTypeModule* module)
{
    const GType type = g_type_module_register_type(module, G_TYPE_OBJECT, "TamveroExtShell",
                                                   &providerTypeInfo(), GTypeFlags{});
    const GInterfaceInfo menuProvider = {menuProviderInit, nullptr, nullptr};
    g_type_module_add_interface(module, type, NAUTILUS_TYPE_MENU_PROVIDER, &menuProvider);
    g_registeredTypes[0] = type;
}

TAMVERO_EXPORT void nautilus_module_shutdown(void) {}

TAMVERO_EXPORT void nautilus_module_list_types(const GType** types, int* count)
{
    *types = g_registeredTypes;
    *count = G_N_ELEMENTS(g_registeredTypes);
}
