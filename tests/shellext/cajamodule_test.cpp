// Loads the Caja module as Caja does (dlopen, a GTypeModule, the three module
// entry points) and drives its menu provider with file objects of our own.
#include "menumoduletest.h"

#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-menu.h>

namespace tamvero::shellext::test {
namespace {

// Routes the file-information interface's location and type queries to the shared test-file
// accessors, so the module under test sees the GFile and GFileType given to newFile.
void cajaFileInfoInit(gpointer ifacePointer, gpointer)
{
    auto* iface = static_cast<CajaFileInfoIface*>(ifacePointer);
    iface->get_location = [](CajaFileInfo* file) { return testFileLocation(file); };
    iface->get_file_type = [](CajaFileInfo* file) { return testFileType(file); };
}

// Used as the type parameter of the shared typed suite in menumoduletest.h; every member is static
// because the suite calls it through the type and never creates an instance.
struct CajaAdapter {
    static constexpr const char* kTipProperty = "tip";

    static GType providerType()
    {
        // A function-local static loads the module and finds its provider type once per process,
        // since its types cannot be registered twice; later calls return the same value, 0 after a
        // failed load.
        static const GType type = loadTypeModuleProvider(
            TAMVERO_CAJA_MODULE,
            {"caja_module_initialize", "caja_module_shutdown", "caja_module_list_types"},
            CAJA_TYPE_MENU_PROVIDER);
        return type;
    }
    static gpointer newFile(GFile* location, GFileType type)
    {
        // Registered once for the same reason; each call then makes a new file object that takes
        // over the caller's reference to location.
        static const GType fileType =
            registerTestFileType("TamveroTestCajaFileInfo", CAJA_TYPE_FILE_INFO, cajaFileInfoInit);
        return newTestFile(fileType, location, type);
    }
    static GList* fileItems(GObject* provider, GList* files)
    {
        return caja_menu_provider_get_file_items(CAJA_MENU_PROVIDER(provider), nullptr, files);
    }
    static GList* folderItems(GObject* provider, gpointer folder)
    {
        return caja_menu_provider_get_background_items(CAJA_MENU_PROVIDER(provider), nullptr,
                                                       CAJA_FILE_INFO(folder));
    }
    static void activate(GObject* item) { caja_menu_item_activate(CAJA_MENU_ITEM(item)); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Caja, ShellExtMenuModule, CajaAdapter);

}  // namespace tamvero::shellext::test
