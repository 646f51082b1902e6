// Loads the Nautilus module as Nautilus does (dlopen, a GTypeModule, the
// three module entry points) and drives its menu provider with file objects
// of our own.
#include "menumoduletest.h"

// Nautilus's header lacks C linkage markers; GLib's go first (see the module).
extern "C" {
#include <nautilus-extension.h>
}

namespace tamvero::shellext::test {
namespace {

void nautilusFileInfoInit(gpointer ifacePointer, gpointer)
{
    auto* iface = static_cast<NautilusFileInfoInterface*>(ifacePointer);
    iface->get_location = [](NautilusFileInfo* file) { return testFileLocation(file); };
    iface->get_file_type = [](NautilusFileInfo* file) { return testFileType(file); };
}

struct NautilusAdapter {
    static constexpr const char* kTipProperty = "tip";

    static GType providerType()
    {
        static const GType type = loadTypeModuleProvider(
            TAMVERO_NAUTILUS_MODULE,
            {"nautilus_module_initialize", "nautilus_module_shutdown", "nautilus_module_list_types"},
            NAUTILUS_TYPE_MENU_PROVIDER);
        return type;
    }
    static gpointer newFile(GFile* location, GFileType type)
    {
        static const GType fileType = registerTestFileType(
            "TamveroTestNautilusFileInfo", NAUTILUS_TYPE_FILE_INFO, nautilusFileInfoInit);
        return newTestFile(fileType, location, type);
    }
    static GList* fileItems(GObject* provider, GList* files)
    {
        return nautilus_menu_provider_get_file_items(NAUTILUS_MENU_PROVIDER(provider), files);
    }
    static GList* folderItems(GObject* provider, gpointer folder)
    {
        return nautilus_menu_provider_get_background_items(NAUTILUS_MENU_PROVIDER(provider),
                                                           NAUTILUS_FILE_INFO(folder));
    }
    static void activate(GObject* item) { nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(item)); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Nautilus, ShellExtMenuModule, NautilusAdapter);

}  // namespace tamvero::shellext::test
