// Loads the Nemo module as Nemo does (dlopen, a GTypeModule, the three module
// entry points) and drives its menu provider with file objects of our own.
#include "menumoduletest.h"

#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-menu.h>

namespace tamvero::shellext::test {
namespace {

// Fills in the Nemo file-info interface of the test file type, so that when the module asks a file
// for its location or its file type, the answer comes from testFileLocation and testFileType.
void nemoFileInfoInit(gpointer ifacePointer, gpointer)
{
    auto* iface = static_cast<NemoFileInfoInterface*>(ifacePointer);
    iface->get_location = [](NemoFileInfo* file) { return testFileLocation(file); };
    iface->get_file_type = [](NemoFileInfo* file) { return testFileType(file); };
}

// Binds the typed ShellExtMenuModule suite to Nemo by supplying the provider type, test files,
// both kinds of menu query and item activation; kTipProperty names the property read from each
// menu item.
struct NemoAdapter {
    static constexpr const char* kTipProperty = "tip";

    static GType providerType()
    {
        // A function-local static, so the module is loaded and its provider type looked up once
        // per test process, on the first call, however many tests ask for it.
        static const GType type = loadTypeModuleProvider(
            TAMVERO_NEMO_MODULE,
            {"nemo_module_initialize", "nemo_module_shutdown", "nemo_module_list_types"},
            NEMO_TYPE_MENU_PROVIDER);
        return type;
    }
    static gpointer newFile(GFile* location, GFileType type)
    {
        // Also registered only once, because GLib refuses a second registration under the same
        // type name.
        static const GType fileType =
            registerTestFileType("TamveroTestNemoFileInfo", NEMO_TYPE_FILE_INFO, nemoFileInfoInit);
        return newTestFile(fileType, location, type);
    }
    static GList* fileItems(GObject* provider, GList* files)
    {
        // Nemo's provider calls take a window as their second argument; nullptr is passed because
        // these tests have none.
        return nemo_menu_provider_get_file_items(NEMO_MENU_PROVIDER(provider), nullptr, files);
    }
    static GList* folderItems(GObject* provider, gpointer folder)
    {
        return nemo_menu_provider_get_background_items(NEMO_MENU_PROVIDER(provider), nullptr,
                                                       NEMO_FILE_INFO(folder));
    }
    static void activate(GObject* item) { nemo_menu_item_activate(NEMO_MENU_ITEM(item)); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Nemo, ShellExtMenuModule, NemoAdapter);

}  // namespace tamvero::shellext::test
