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

namespace {

using namespace tamvero::shellext;

ProviderType g_provider;

constexpr auto describe =
    describeFileInfo<NautilusFileInfo, nautilus_file_info_get_type, nautilus_file_info_get_location, nautilus_file_info_get_file_type>;
constexpr auto newMenuItem = newMenuObject<nautilus_menu_item_new>;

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

TAMVERO_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module)
{
    g_provider.registerInto(module, "TamveroExtShell", NAUTILUS_TYPE_MENU_PROVIDER, menuProviderInit);
}

TAMVERO_MODULE_EXPORT void nautilus_module_shutdown(void) {}

TAMVERO_MODULE_EXPORT void nautilus_module_list_types(const GType** types, int* count)
{
    g_provider.listTypes(types, count);
}
