// Loads the Thunar module as Thunar does (dlopen, a type module that is a
// ThunarxProviderPlugin, the three extension entry points) and drives its
// menu provider with file objects of our own. Thunar's own loader is not used:
// Debian's libthunarx loads only from its fixed extension folders.
#include "menumoduletest.h"

// Some thunarx headers lack C linkage markers; GLib's and GTK's go first.
#include <gtk/gtk.h>
extern "C" {
#include <thunarx/thunarx.h>
}

namespace tamvero::shellext::test {
namespace {

void thunarFileInfoInit(gpointer ifacePointer, gpointer)
{
    auto* iface = static_cast<ThunarxFileInfoIface*>(ifacePointer);
    iface->get_location = [](ThunarxFileInfo* file) { return testFileLocation(file); };
    // Thunar hands out the GFileInfo it queried, with the file type.
    iface->get_file_info = [](ThunarxFileInfo* file) {
        GFileInfo* info = g_file_info_new();
        g_file_info_set_file_type(info, testFileType(file));
        return info;
    };
}

// Thunar hands its modules a GTypeModule that implements
// ThunarxProviderPlugin; ours forwards to the GTypeModule.
void providerPluginInit(gpointer ifacePointer, gpointer)
{
    auto* iface = static_cast<ThunarxProviderPluginIface*>(ifacePointer);
    iface->get_resident = [](const ThunarxProviderPlugin*) -> gboolean { return TRUE; };
    iface->set_resident = [](ThunarxProviderPlugin*, gboolean) {};
    iface->register_type = [](ThunarxProviderPlugin* plugin, GType parent, const gchar* name,
                              const GTypeInfo* info, GTypeFlags flags) {
        return g_type_module_register_type(G_TYPE_MODULE(plugin), parent, name, info, flags);
    };
    iface->add_interface = [](ThunarxProviderPlugin* plugin, GType instanceType,
                              GType interfaceType, const GInterfaceInfo* info) {
        g_type_module_add_interface(G_TYPE_MODULE(plugin), instanceType, interfaceType, info);
    };
    iface->register_enum = [](ThunarxProviderPlugin* plugin, const gchar* name,
                              const GEnumValue* values) {
        return g_type_module_register_enum(G_TYPE_MODULE(plugin), name, values);
    };
    iface->register_flags = [](ThunarxProviderPlugin* plugin, const gchar* name,
                               const GFlagsValue* values) {
        return g_type_module_register_flags(G_TYPE_MODULE(plugin), name, values);
    };
}

// The plugin's "resident" property; a test module is never unloaded.
void providerPluginClassInit(gpointer klass, gpointer)
{
    auto* objectClass = G_OBJECT_CLASS(klass);
    objectClass->get_property = [](GObject*, guint, GValue* value, GParamSpec*) {
        g_value_set_boolean(value, TRUE);
    };
    objectClass->set_property = [](GObject*, guint, const GValue*, GParamSpec*) {};
    g_object_class_override_property(objectClass, 1, "resident");
}

ThunarxMenuProviderIface* menuProviderOf(GObject* provider)
{
    return THUNARX_MENU_PROVIDER_GET_IFACE(provider);
}

// The menu provider is called through its interface directly: thunarx's
// wrappers insist on a GtkWindow, which needs a display, while the module
// never looks at the window.
struct ThunarAdapter {
    static constexpr const char* kTipProperty = "tooltip";

    static GType providerType()
    {
        static const GType type = loadTypeModuleProvider(
            TAMVERO_THUNAR_MODULE,
            {"thunar_extension_initialize", "thunar_extension_shutdown",
             "thunar_extension_list_types"},
            THUNARX_TYPE_MENU_PROVIDER,
            registerTestTypeModuleType("TamveroTestThunarxPlugin", THUNARX_TYPE_PROVIDER_PLUGIN,
                                       providerPluginInit, providerPluginClassInit));
        return type;
    }
    static gpointer newFile(GFile* location, GFileType type)
    {
        static const GType fileType = registerTestFileType(
            "TamveroTestThunarxFileInfo", THUNARX_TYPE_FILE_INFO, thunarFileInfoInit);
        return newTestFile(fileType, location, type);
    }
    static GList* fileItems(GObject* provider, GList* files)
    {
        return menuProviderOf(provider)->get_file_menu_items(THUNARX_MENU_PROVIDER(provider),
                                                             nullptr, files);
    }
    static GList* folderItems(GObject* provider, gpointer folder)
    {
        const auto folderItems = menuProviderOf(provider)->get_folder_menu_items;
        return folderItems ? folderItems(THUNARX_MENU_PROVIDER(provider), nullptr,
                                         THUNARX_FILE_INFO(folder))
                           : nullptr;
    }
    static void activate(GObject* item) { thunarx_menu_item_activate(THUNARX_MENU_ITEM(item)); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Thunar, ShellExtMenuModule, ThunarAdapter);

}  // namespace tamvero::shellext::test
