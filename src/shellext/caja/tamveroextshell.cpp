// The Caja (libcaja-extension) module: a thin adapter that reads Caja's file
// objects and makes Caja menu items; the selection rule, the texts and the
// commands are the shared core's.
#include "shellext/moduleadapter.h"

#include <libcaja-extension/caja-extension-types.h>
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-menu.h>

#define TAMVERO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace tamvero::shellext;

GType g_registeredTypes[1];

SelectedItem describe(gpointer fileObject)
{
    auto* file = CAJA_FILE_INFO(fileObject);
    GFile* location = caja_file_info_get_location(file);
    const SelectedItem item = describeSelectedFile(location, caja_file_info_get_file_type(file));
    g_clear_object(&location);
    return item;
}

GObject* newMenuItem(const MenuItem& entry)
{
    return G_OBJECT(caja_menu_item_new(entry.name.c_str(), entry.label.c_str(),
                                       entry.helpText.c_str(), entry.iconName.c_str()));
}

GList* getFileItems(CajaMenuProvider*, GtkWidget*, GList* files)
{
    return menuObjectsForSelection(files, describe, newMenuItem);
}

GList* getFolderItems(CajaMenuProvider*, GtkWidget*, CajaFileInfo*)
{
    return nullptr;
}

void menuProviderInit(gpointer ifacePointer, gpointer)
{
    auto* iface = static_cast<CajaMenuProviderIface*>(ifacePointer);
    iface->get_file_items = getFileItems;
    iface->get_background_items = getFolderItems;
    iface->get_toolbar_items = getFolderItems;
}

}  // namespace

TAMVERO_EXPORT void caja_module_initialize(GTypeModule* module)
{
    const GType type = g_type_module_register_type(module, G_TYPE_OBJECT, "TamveroExtShellCaja",
                                                   &providerTypeInfo(), GTypeFlags{});
    const GInterfaceInfo menuProvider = {menuProviderInit, nullptr, nullptr};
    g_type_module_add_interface(module, type, CAJA_TYPE_MENU_PROVIDER, &menuProvider);
    g_registeredTypes[0] = type;
}

TAMVERO_EXPORT void caja_module_shutdown(void) {}

TAMVERO_EXPORT void caja_module_list_types(const GType** types, int* count)
{
    *types = g_registeredTypes;
    *count = G_N_ELEMENTS(g_registeredTypes);
}
