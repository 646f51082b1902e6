// The Nemo (libnemo-extension) module: a thin adapter that reads Nemo's file
// objects and makes Nemo menu items; the selection rule, the texts and the
// commands are the shared core's.
#include "shellext/moduleadapter.h"

#include <libnemo-extension/nemo-extension-types.h>
#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-menu.h>

namespace {

using namespace tamvero::shellext;

ProviderType g_provider;

constexpr auto describe =
    describeFileInfo<NemoFileInfo, nemo_file_info_get_type, nemo_file_info_get_location, nemo_file_info_get_file_type>;
constexpr auto newMenuItem = newMenuObject<nemo_menu_item_new>;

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

TAMVERO_MODULE_EXPORT void nemo_module_initialize(GTypeModule* module)
{
    g_provider.registerInto(module, "TamveroExtShellNemo", NEMO_TYPE_MENU_PROVIDER, menuProviderInit);
}

TAMVERO_MODULE_EXPORT void nemo_module_shutdown(void) {}

TAMVERO_MODULE_EXPORT void nemo_module_list_types(const GType** types, int* count)
{
    g_provider.listTypes(types, count);
}
