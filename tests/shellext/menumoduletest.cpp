/*
 * Implements the helpers declared in menumoduletest.h. One helper is a minimal GObject file type
 * whose instances carry a GFile and a GFileType, which a test file hooks to a file manager's
 * file-info interface and creates with newTestFile. The other is a GTypeModule subclass whose load
 * hook calls a shared module's initialize entry. loadTypeModuleProvider dlopens the module, uses
 * such a type module so the module registers its types, and returns the single provider type the
 * module lists.
 */
#include "menumoduletest.h"

#include <dlfcn.h>

namespace tamvero::shellext::test {
namespace {

struct TestFile {
    // The parent must come first, so that a GObject pointer and a TestFile pointer coincide;
    // asTestFile and the instance size given at registration both rely on this.
    GObject parent;
    GFile* location;
    GFileType type;
};

TestFile* asTestFile(gpointer file)
{
    return reinterpret_cast<TestFile*>(file);
}

void testFileFinalize(GObject* object)
{
    // Releases the location the file took over in newTestFile, then chains to the parent class so
    // GObject's own finalization runs.
    g_clear_object(&asTestFile(object)->location);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void testFileClassInit(gpointer klass, gpointer)
{
    G_OBJECT_CLASS(klass)->finalize = testFileFinalize;
}

// A type module that hands itself to the module's initialize entry.
using InitializeFunction = void (*)(GTypeModule*);
using ListTypesFunction = void (*)(const GType**, int*);

struct TestTypeModule {
    // The parent comes first for the same cast; initialize must be set before g_type_module_use
    // triggers load.
    GTypeModule parent;
    InitializeFunction initialize;
};

// GTypeModule calls this on the module's first use, passing the module itself so the loaded code
// registers its types into it; loading is always reported as successful.
gboolean loadTestModule(GTypeModule* module)
{
    reinterpret_cast<TestTypeModule*>(module)->initialize(module);
    return TRUE;
}

// Nothing to undo, because the loader never drops its use of the module.
void unloadTestModule(GTypeModule*) {}

void testModuleClassInit(gpointer klass, gpointer)
{
    G_TYPE_MODULE_CLASS(klass)->load = loadTestModule;
    G_TYPE_MODULE_CLASS(klass)->unload = unloadTestModule;
}

GType testTypeModuleType()
{
    // Registered on the first call only and then reused; it is also the parent of every type from
    // registerTestTypeModuleType.
    static const GType type = g_type_register_static_simple(
        G_TYPE_TYPE_MODULE, "TamveroTestTypeModule", sizeof(GTypeModuleClass), testModuleClassInit,
        sizeof(TestTypeModule), nullptr, GTypeFlags{});
    return type;
}

}  // namespace

GType registerTestFileType(const char* typeName, GType fileInterface,
                           GInterfaceInitFunc fileInterfaceInit)
{
    // Each call registers a new static type, so a caller must call it once per name and keep the
    // result, as the adapters do with a static.
    const GType type =
        g_type_register_static_simple(G_TYPE_OBJECT, typeName, sizeof(GObjectClass),
                                      testFileClassInit, sizeof(TestFile), nullptr, GTypeFlags{});
    const GInterfaceInfo info = {fileInterfaceInit, nullptr, nullptr};
    g_type_add_interface_static(type, fileInterface, &info);
    return type;
}

gpointer newTestFile(GType type, GFile* location, GFileType fileType)
{
    auto* file = static_cast<TestFile*>(g_object_new(type, nullptr));
    // The file takes over the caller's reference to location without adding one; finalize releases
    // it.
    file->location = location;
    file->type = fileType;
    return file;
}

GFile* testFileLocation(gpointer file)
{
    // Returns a new reference and leaves the file's own reference in place.
    return G_FILE(g_object_ref(asTestFile(file)->location));
}

GFileType testFileType(gpointer file)
{
    return asTestFile(file)->type;
}

GType registerTestTypeModuleType(const char* typeName, GType pluginInterface,
                                 GInterfaceInitFunc pluginInterfaceInit, GClassInitFunc classInit)
{
    // Derives from the test type module, so load still calls the module's initialize entry, and
    // also implements the file manager's plugin interface.
    const GType type =
        g_type_register_static_simple(testTypeModuleType(), typeName, sizeof(GTypeModuleClass),
                                      classInit, sizeof(TestTypeModule), nullptr, GTypeFlags{});
    const GInterfaceInfo info = {pluginInterfaceInit, nullptr, nullptr};
    g_type_add_interface_static(type, pluginInterface, &info);
    return type;
}

GType loadTypeModuleProvider(const char* path, const ModuleEntryPoints& entryPoints,
                             GType providerInterface, GType moduleType)
{
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; the handle is never
    // closed.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        ADD_FAILURE() << dlerror();
        return 0;
    }
    const auto initialize =
        reinterpret_cast<InitializeFunction>(dlsym(handle, entryPoints.initialize));
    const auto listTypes = reinterpret_cast<ListTypesFunction>(dlsym(handle, entryPoints.listTypes));
    // The shutdown entry is only checked for presence and is never called.
    if (!initialize || !listTypes || !dlsym(handle, entryPoints.shutdown)) {
        ADD_FAILURE() << "module entry points missing in " << path;
        return 0;
    }
    // Kept for the life of the process, as the file managers keep their modules.
    auto* module = static_cast<TestTypeModule*>(
        g_object_new(moduleType ? moduleType : testTypeModuleType(), nullptr));
    module->initialize = initialize;
    if (!g_type_module_use(G_TYPE_MODULE(module))) {
        ADD_FAILURE() << "module did not load: " << path;
        return 0;
    }
    const GType* types = nullptr;
    int count = 0;
    listTypes(&types, &count);
    // Exactly one listed type is expected, and it must implement the requested provider interface.
    if (count != 1 || !g_type_is_a(types[0], providerInterface)) {
        ADD_FAILURE() << "the module offers no menu provider: " << path;
        return 0;
    }
    return types[0];
}

}  // namespace tamvero::shellext::test
