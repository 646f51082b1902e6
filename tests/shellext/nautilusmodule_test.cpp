// Loads the Nautilus module as Nautilus does (dlopen, a GTypeModule, the
// three module entry points) and drives its menu provider with file objects
// of our own.
#include "shellext/handofflist.h"
#include "shellext/registration.h"
#include "shellext/shellcommand.h"
#include "shellextfixture.h"

#include <gio/gio.h>
#include <glib-object.h>
extern "C" {
#include <nautilus-extension.h>
}

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace tamvero::shellext {
namespace {

using test::readWholeFile;

// --- a NautilusFileInfo of our own -------------------------------------------

struct TestFileInfo {
    GObject parent;
    GFile* location;
    GFileType type;
};

GType testFileInfoType();

TestFileInfo* asTestFile(NautilusFileInfo* file)
{
    return G_TYPE_CHECK_INSTANCE_CAST(file, testFileInfoType(), TestFileInfo);
}

GFile* testGetLocation(NautilusFileInfo* file)
{
    return G_FILE(g_object_ref(asTestFile(file)->location));
}

GFileType testGetFileType(NautilusFileInfo* file)
{
    return asTestFile(file)->type;
}

void testFileInfoInit(gpointer ifacePointer, gpointer)
{
    auto* iface = static_cast<NautilusFileInfoInterface*>(ifacePointer);
    iface->get_location = testGetLocation;
    iface->get_file_type = testGetFileType;
}

void testFileFinalize(GObject* object)
{
    g_clear_object(&reinterpret_cast<TestFileInfo*>(object)->location);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void testFileClassInit(gpointer klass, gpointer)
{
    G_OBJECT_CLASS(klass)->finalize = testFileFinalize;
}

GType testFileInfoType()
{
    static const GType type = [] {
        const GType t = g_type_register_static_simple(
            G_TYPE_OBJECT, "TamveroTestFileInfo", sizeof(GObjectClass), testFileClassInit,
            sizeof(TestFileInfo), nullptr, GTypeFlags{});
        const GInterfaceInfo info = {testFileInfoInit, nullptr, nullptr};
        g_type_add_interface_static(t, NAUTILUS_TYPE_FILE_INFO, &info);
        return t;
    }();
    return type;
}

NautilusFileInfo* newFile(GFile* location, GFileType type)
{
    auto* file = static_cast<TestFileInfo*>(g_object_new(testFileInfoType(), nullptr));
    file->location = location;
    file->type = type;
    return NAUTILUS_FILE_INFO(file);
}

NautilusFileInfo* localFile(const std::string& path, GFileType type = G_FILE_TYPE_REGULAR)
{
    return newFile(g_file_new_for_path(path.c_str()), type);
}

// --- the module, loaded once per test process --------------------------------

using InitializeFunction = void (*)(GTypeModule*);
using ListTypesFunction = void (*)(const GType**, int*);

InitializeFunction g_initialize = nullptr;

gboolean loadTestModule(GTypeModule* module)
{
    g_initialize(module);
    return TRUE;
}

void unloadTestModule(GTypeModule*) {}

void testModuleClassInit(gpointer klass, gpointer)
{
    G_TYPE_MODULE_CLASS(klass)->load = loadTestModule;
    G_TYPE_MODULE_CLASS(klass)->unload = unloadTestModule;
}

// The provider type of the module, or 0 with a test failure.
GType providerType()
{
    static const GType type = []() -> GType {
        void* handle = dlopen(TAMVERO_NAUTILUS_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            ADD_FAILURE() << dlerror();
            return 0;
        }
        g_initialize = reinterpret_cast<InitializeFunction>(
            dlsym(handle, "nautilus_module_initialize"));
        const auto listTypes =
            reinterpret_cast<ListTypesFunction>(dlsym(handle, "nautilus_module_list_types"));
        if (!g_initialize || !listTypes || !dlsym(handle, "nautilus_module_shutdown")) {
            ADD_FAILURE() << "module entry points missing";
            return 0;
        }
        const GType moduleType = g_type_register_static_simple(
            G_TYPE_TYPE_MODULE, "TamveroTestTypeModule", sizeof(GTypeModuleClass),
            testModuleClassInit, sizeof(GTypeModule), nullptr, GTypeFlags{});
        // Kept for the life of the process, as Nautilus keeps its modules.
        auto* module = G_TYPE_MODULE(g_object_new(moduleType, nullptr));
        if (!g_type_module_use(module)) {
            ADD_FAILURE() << "module did not load";
            return 0;
        }
        const GType* types = nullptr;
        int count = 0;
        listTypes(&types, &count);
        if (count != 1 || !g_type_is_a(types[0], NAUTILUS_TYPE_MENU_PROVIDER)) {
            ADD_FAILURE() << "the module offers no menu provider";
            return 0;
        }
        return types[0];
    }();
    return type;
}

struct MenuItemTexts {
    std::string name;
    std::string label;
    std::string tip;
};

MenuItemTexts textsOf(NautilusMenuItem* item)
{
    gchar* name = nullptr;
    gchar* label = nullptr;
    gchar* tip = nullptr;
    g_object_get(item, "name", &name, "label", &label, "tip", &tip, nullptr);
    MenuItemTexts texts{name ? name : "", label ? label : "", tip ? tip : ""};
    g_free(name);
    g_free(label);
    g_free(tip);
    return texts;
}

class ShellExtNautilusModule : public test::ShellExtTest {
protected:
    void SetUp() override
    {
        test::ShellExtTest::SetUp();
        const GType type = providerType();
        ASSERT_NE(type, GType{0});
        m_provider = NAUTILUS_MENU_PROVIDER(g_object_new(type, nullptr));
    }
    void TearDown() override
    {
        g_clear_object(&m_provider);
        test::ShellExtTest::TearDown();
    }

    void registerFake()
    {
        std::string error;
        ASSERT_TRUE(registerExtension(places(), {fakeProgram(), "/usr/bin/TamveroQXExt"}, error))
            << error;
    }

    // The items for a selection; takes the file objects.
    std::vector<NautilusMenuItem*> itemsFor(std::vector<NautilusFileInfo*> files)
    {
        GList* selection = nullptr;
        for (NautilusFileInfo* file : files)
            selection = g_list_append(selection, file);
        GList* items = nautilus_menu_provider_get_file_items(m_provider, selection);
        nautilus_file_info_list_free(selection);
        std::vector<NautilusMenuItem*> result;
        for (GList* node = items; node; node = node->next)
            result.push_back(NAUTILUS_MENU_ITEM(node->data));
        g_list_free(items);
        m_items.insert(m_items.end(), result.begin(), result.end());
        return result;
    }

    ~ShellExtNautilusModule() override
    {
        for (NautilusMenuItem* item : m_items)
            g_object_unref(item);
    }

    NautilusMenuProvider* m_provider = nullptr;
    std::vector<NautilusMenuItem*> m_items;
};

TEST_F(ShellExtNautilusModule, OffersNothingUntilRegistered)
{
    EXPECT_TRUE(itemsFor({localFile(makeFile("a.jpg"))}).empty());
    registerFake();
    EXPECT_EQ(itemsFor({localFile(makeFile("a.jpg"))}).size(), 3u);
    EXPECT_EQ(nautilus_menu_provider_get_background_items(m_provider, nullptr), nullptr);
}

TEST_F(ShellExtNautilusModule, ItemsCarryTheTextsForTheFirstFile)
{
    registerFake();
    const auto items =
        itemsFor({localFile(makeFile("Images/my_photo.jpg")), localFile(makeFile("x/scan.tif"))});
    ASSERT_EQ(items.size(), 3u);
    const MenuItemTexts expected[] = {
        {"TamveroExtShell::BuildOneToOne", "_Build to separated PDF with Tamvero PDF Manager",
         "Convert selected files to separated PDF"},
        {"TamveroExtShell::BuildAllToOne", "_Build to \"my__photo.pdf\" with Tamvero PDF Manager",
         "Convert selected files to \"my_photo.pdf\""},
        {"TamveroExtShell::PDFSettings", "_Tamvero PDF Manager settings",
         "Set PDF converting options"},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItemTexts texts = textsOf(items[i]);
        EXPECT_EQ(texts.name, expected[i].name);
        EXPECT_EQ(texts.label, expected[i].label);
        EXPECT_EQ(texts.tip, expected[i].tip);
    }
}

TEST_F(ShellExtNautilusModule, OffersNothingForFoldersRemoteFilesOrLineBreaks)
{
    registerFake();
    const std::string file = makeFile("a.jpg");
    EXPECT_TRUE(itemsFor({localFile(file), localFile(rootPath("Images"), G_FILE_TYPE_DIRECTORY)})
                    .empty());
    EXPECT_TRUE(
        itemsFor({newFile(g_file_new_for_uri("sftp://host/pictures/a.jpg"), G_FILE_TYPE_REGULAR)})
            .empty());
    EXPECT_TRUE(itemsFor({localFile(file), localFile(rootPath("line\nbreak.jpg"))}).empty());
    EXPECT_TRUE(itemsFor({localFile(rootPath("fifo"), G_FILE_TYPE_SPECIAL)}).empty());
    EXPECT_TRUE(itemsFor({}).empty());
}

TEST_F(ShellExtNautilusModule, ActivationWritesTheListAndStartsTheProgram)
{
    registerFake();
    const std::string photo = makeFile("Images/photo.jpg");
    const std::string other = makeFile("Other/scan.tif");
    const auto items = itemsFor({localFile(photo), localFile(other)});
    ASSERT_EQ(items.size(), 3u);

    nautilus_menu_item_activate(items[1]);
    auto arguments = waitForRecordedArguments();
    ASSERT_TRUE(arguments);
    ASSERT_EQ(arguments->size(), 2u);
    EXPECT_EQ((*arguments)[0], kSwitchAllToOne);
    EXPECT_EQ(readWholeFile((*arguments)[1]),
              formatHandOffList(BuildMode::AllToOne, {photo, other}));

    clearCalls();
    nautilus_menu_item_activate(items[0]);
    arguments = waitForRecordedArguments();
    ASSERT_TRUE(arguments);
    ASSERT_EQ(arguments->size(), 2u);
    EXPECT_EQ((*arguments)[0], kSwitchOneToOne);

    clearCalls();
    nautilus_menu_item_activate(items[2]);
    EXPECT_EQ(waitForRecordedArguments(), std::vector<std::string>{std::string(kSwitchPDFSettings)});
}

TEST_F(ShellExtNautilusModule, ActivationAfterUnregisteringStartsNothing)
{
    registerFake();
    const auto items = itemsFor({localFile(makeFile("a.jpg"))});
    ASSERT_EQ(items.size(), 3u);
    // The registered program has gone and nothing is installed.
    ASSERT_EQ(::unlink(fakeProgram().c_str()), 0);
    nautilus_menu_item_activate(items[0]);
    EXPECT_TRUE(test::folderEntries(places().handOffFolder()).empty());
}

}  // namespace
}  // namespace tamvero::shellext
