// The Caja (libcaja-extension) module: a thin adapter that reads Caja's file
// objects and makes Caja menu items; the selection rule, the texts and the
// commands are the shared core's.
#include "shellext/moduleadapter.h"

#include <libcaja-extension/caja-extension-types.h>
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-menu.h>

namespace {

using namespace tamvero::shellext;

ProviderType g_provider;

constexpr auto describe =
    describeFileInfo<CajaFileInfo, caja_file_info_get_type, caja_file_info_get_location, caja_file_info_get_file_type>;
constexpr auto newMenuItem = newMenuObject<caja_menu_item_new>;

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

TAMVERO_MODULE_EXPORT void caja_module_initialize(GTypeModule* module)
{
    g_provider.registerInto(module, "TamveroExtShellCaja", CAJA_TYPE_MENU_PROVIDER, menuProviderInit);
}

TAMVERO_MODULE_EXPORT void caja_module_shutdown(void) {}

TAMVERO_MODULE_EXPORT void caja_module_list_types(const GType** types, int* count)
{
    g_provider.listTypes(types, count);
}
