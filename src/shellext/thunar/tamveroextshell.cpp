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

#define TAMVERO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace tamvero::shellext;

GType g_registeredTypes[1];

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

SelectedItem describe(gpointer fileObject)
{
    auto* file = THUNARX_FILE_INFO(fileObject);
    GFile* location = thunarx_file_info_get_location(file);
    const SelectedItem item = describeSelectedFile(location, fileTypeOf(file));
    g_clear_object(&location);
    return item;
}

GObject* newMenuItem(const MenuItem& entry)
{
    return G_OBJECT(thunarx_menu_item_new(entry.name.c_str(), entry.label.c_str(),
                                          entry.helpText.c_str(), entry.iconName.c_str()));
}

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

TAMVERO_EXPORT void thunar_extension_initialize(ThunarxProviderPlugin* plugin)
{
    if (const gchar* mismatch = thunarx_check_version(
            THUNARX_MAJOR_VERSION, THUNARX_MINOR_VERSION, THUNARX_MICRO_VERSION)) {
        g_warning("TamveroQXExt: %s", mismatch);
        return;
    }
    const GType type = thunarx_provider_plugin_register_type(
        plugin, G_TYPE_OBJECT, "TamveroExtShellThunar", &providerTypeInfo(), GTypeFlags{});
    const GInterfaceInfo menuProvider = {menuProviderInit, nullptr, nullptr};
    thunarx_provider_plugin_add_interface(plugin, type, THUNARX_TYPE_MENU_PROVIDER, &menuProvider);
    g_registeredTypes[0] = type;
}

TAMVERO_EXPORT void thunar_extension_shutdown(void) {}

TAMVERO_EXPORT void thunar_extension_list_types(const GType** types, gint* count)
{
    // Empty when initialisation refused a mismatching thunarx.
    *types = g_registeredTypes;
    *count = g_registeredTypes[0] ? G_N_ELEMENTS(g_registeredTypes) : 0;
}
