// The Thunar (thunarx-3) module: a thin adapter that reads Thunar's file
// objects and makes Thunar menu items; the selection rule, the texts and the
// commands are the shared core's.
#include "shellext/moduleadapter.h"

// Some of thunarx's headers (the provider plugin's) lack C linkage markers;
// GLib's and GTK's own headers go first so that their C++ parts stay outside
// the extern "C" block.
#include <gio/gio.h>
#include <glib-object.h>
#include <gtk/gtk.h>
extern "C" {
#include <thunarx/thunarx.h>
}

namespace {

using namespace tamvero::shellext;

ProviderType g_provider;

// Thunar describes a file by the GFileInfo it queried; an item whose type
// was not queried counts as not a regular file.
GFileType fileTypeOf(ThunarxFileInfo* file)
{
    GFileInfo* info = thunarx_file_info_get_file_info(file);
    if (!info)
        return G_FILE_TYPE_UNKNOWN;
    const GFileType type =
        g_file_info_has_attribute(info, G_FILE_ATTRIBUTE_STANDARD_TYPE)
            ? g_file_info_get_file_type(info)
            : G_FILE_TYPE_UNKNOWN;
    g_object_unref(info);
    return type;
}

constexpr auto describe =
    describeFileInfo<ThunarxFileInfo, thunarx_file_info_get_type, thunarx_file_info_get_location, fileTypeOf>;
constexpr auto newMenuItem = newMenuObject<thunarx_menu_item_new>;

GList* getFileMenuItems(ThunarxMenuProvider*, GtkWidget*, GList* files)
{
    return menuObjectsForSelection(files, describe, newMenuItem);
}

void menuProviderInit(gpointer ifacePointer, gpointer)
{
    auto* iface = static_cast<ThunarxMenuProviderIface*>(ifacePointer);
    iface->get_file_menu_items = getFileMenuItems;
}

}  // namespace

TAMVERO_MODULE_EXPORT void thunar_extension_initialize(ThunarxProviderPlugin* plugin)
{
    if (const gchar* mismatch = thunarx_check_version(
            THUNARX_MAJOR_VERSION, THUNARX_MINOR_VERSION, THUNARX_MICRO_VERSION)) {
        g_warning("TamveroQXExt: %s", mismatch);
        return;
    }
    g_provider.registerInto(plugin,
                            ProviderType::ModuleCalls<ThunarxProviderPlugin>{
                                thunarx_provider_plugin_register_type,
                                thunarx_provider_plugin_add_interface},
                            "TamveroExtShellThunar", THUNARX_TYPE_MENU_PROVIDER, menuProviderInit);
}

TAMVERO_MODULE_EXPORT void thunar_extension_shutdown(void) {}

TAMVERO_MODULE_EXPORT void thunar_extension_list_types(const GType** types, gint* count)
{
    // Empty when initialisation refused a mismatching thunarx.
    g_provider.listTypes(types, count);
}
