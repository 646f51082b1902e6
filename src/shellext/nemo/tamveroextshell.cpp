// The Nemo (libnemo-extension) module: a thin adapter that reads Nemo's file
// objects and makes Nemo menu items; the selection rule, the texts and the
// commands are the shared core's.
#include "shellext/moduleadapter.h"

#include <libnemo-extension/nemo-extension-types.h>
#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-menu.h>

#define TAMVERO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace tamvero::shellext;

GType g_registeredTypes[1];

SelectedItem describe(gpointer fileObject)
{
    auto* file = NEMO_FILE_INFO(fileObject);
    GFile* location = nemo_file_info_get_location(file);
    const SelectedItem item = describeSelectedFile(location, nemo_file_info_get_file_type(file));
    g_clear_object(&location);
    return item;
}

GObject* newMenuItem(const MenuItem& entry)
{
    return G_OBJECT(nemo_menu_item_new(entry.name.c_str(), entry.label.c_str(),
                                       entry.helpText.c_str(), entry.iconName.c_str()));
}

GList* getFileItems(NemoMenuProvider*, GtkWidget*, GList* files)
{
    return menuObjectsForSelection(files, describe, newMenuItem);
}

GList* getFolderItems(NemoMenuProvider*, GtkWidget*, NemoFileInfo*)
{
    return nullptr;
}

void menuProviderInit(gpointer ifacePointer, gpointer)
{
    auto* iface = static_cast<NemoMenuProviderIface*>(ifacePointer);
    iface->get_file_items = getFileItems;
    iface->get_background_items = getFolderItems;
}

}  // namespace

TAMVERO_EXPORT void nemo_module_initialize(GTypeModule* module)
{
    const GType type = g_type_module_register_type(module, G_TYPE_OBJECT, "TamveroExtShellNemo",
                                                   &providerTypeInfo(), GTypeFlags{});
    const GInterfaceInfo menuProvider = {menuProviderInit, nullptr, nullptr};
    g_type_module_add_interface(module, type, NEMO_TYPE_MENU_PROVIDER, &menuProvider);
    g_registeredTypes[0] = type;
}

TAMVERO_EXPORT void nemo_module_shutdown(void) {}

TAMVERO_EXPORT void nemo_module_list_types(const GType** types, int* count)
{
    *types = g_registeredTypes;
    *count = G_N_ELEMENTS(g_registeredTypes);
}
