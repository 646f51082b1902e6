#pragma once
// Shared checks of the in-process file-manager modules. Each module's test
// file describes its file manager in an adapter and instantiates the pattern:
//
//   struct Adapter {
//       static GType providerType();                 // the module's menu provider, loaded once
//       static gpointer newFile(GFile*, GFileType);  // a file object; takes the location
//       static GList* fileItems(GObject* provider, GList* files);
//       static GList* folderItems(GObject* provider, gpointer folder);
//       static void activate(GObject* item);
//       static constexpr const char* kTipProperty;   // the item's help-text property
//   };
#include "shellext/handofflist.h"
#include "shellext/registration.h"
#include "shellext/shellcommand.h"
#include "shellextfixture.h"

#include <gio/gio.h>
#include <glib-object.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

namespace tamvero::shellext::test {

// --- file objects of our own --------------------------------------------------

// A GObject with a location and a file type, implementing a file manager's
// file-information interface through fileInterfaceInit (which reads the two
// fields with testFileLocation and testFileType).
GType registerTestFileType(const char* typeName, GType fileInterface,
                           GInterfaceInitFunc fileInterfaceInit);
gpointer newTestFile(GType type, GFile* location, GFileType fileType);
GFile* testFileLocation(gpointer file);  // a new reference
GFileType testFileType(gpointer file);

// --- loading a module -----------------------------------------------------------

struct ModuleEntryPoints {
    const char* initialize;  // void (GTypeModule*)
    const char* shutdown;    // void (void)
    const char* listTypes;   // void (const GType**, int*)
};

// A type of the loader's type module that also implements a file manager's
// plugin interface, for file managers that hand their modules such an object
// in place of the bare GTypeModule; classInit may add the interface's
// properties.
GType registerTestTypeModuleType(const char* typeName, GType pluginInterface,
                                 GInterfaceInitFunc pluginInterfaceInit,
                                 GClassInitFunc classInit = nullptr);

// Loads a module as Nautilus, Caja and Nemo do: dlopen, a GTypeModule (of
// moduleType, 0 for the plain one) whose load calls the module's initialize
// entry, then its type list. Returns the one listed type when it implements
// providerInterface, else 0 with a test failure. The module stays loaded for
// the life of the process.
GType loadTypeModuleProvider(const char* path, const ModuleEntryPoints& entryPoints,
                             GType providerInterface, GType moduleType = 0);

// --- the shared checks ---------------------------------------------------------

struct MenuItemTexts {
    std::string name;
    std::string label;
    std::string tip;
};

template <typename Adapter>
class ShellExtMenuModule : public ShellExtTest {
protected:
    void SetUp() override
    {
        ShellExtTest::SetUp();
        const GType type = Adapter::providerType();
        ASSERT_NE(type, GType{0});
        m_provider = G_OBJECT(g_object_new(type, nullptr));
    }
    void TearDown() override
    {
        for (GObject* item : m_items)
            g_object_unref(item);
        m_items.clear();
        g_clear_object(&m_provider);
        ShellExtTest::TearDown();
    }

    void registerFake()
    {
        std::string error;
        ASSERT_TRUE(registerExtension(places(), {fakeProgram(), "/usr/bin/TamveroQXExt"}, error))
            << error;
    }

    static gpointer localFile(const std::string& path, GFileType type = G_FILE_TYPE_REGULAR)
    {
        return Adapter::newFile(g_file_new_for_path(path.c_str()), type);
    }

    // The items for a selection; takes the file objects.
    std::vector<GObject*> itemsFor(std::vector<gpointer> files)
    {
        GList* selection = nullptr;
        for (gpointer file : files)
            selection = g_list_append(selection, file);
        GList* items = Adapter::fileItems(m_provider, selection);
        g_list_free_full(selection, g_object_unref);
        std::vector<GObject*> result;
        for (GList* node = items; node; node = node->next)
            result.push_back(G_OBJECT(node->data));
        g_list_free(items);
        m_items.insert(m_items.end(), result.begin(), result.end());
        return result;
    }

    static MenuItemTexts textsOf(GObject* item)
    {
        gchar* name = nullptr;
        gchar* label = nullptr;
        gchar* tip = nullptr;
        g_object_get(item, "name", &name, "label", &label, Adapter::kTipProperty, &tip, nullptr);
        MenuItemTexts texts{name ? name : "", label ? label : "", tip ? tip : ""};
        g_free(name);
        g_free(label);
        g_free(tip);
        return texts;
    }

    GObject* m_provider = nullptr;
    std::vector<GObject*> m_items;
};

TYPED_TEST_SUITE_P(ShellExtMenuModule);

TYPED_TEST_P(ShellExtMenuModule, OffersNothingUntilRegistered)
{
    EXPECT_TRUE(this->itemsFor({this->localFile(this->makeFile("a.jpg"))}).empty());
    this->registerFake();
    EXPECT_EQ(this->itemsFor({this->localFile(this->makeFile("a.jpg"))}).size(), 3u);
    gpointer folder = this->localFile(this->rootPath(""), G_FILE_TYPE_DIRECTORY);
    EXPECT_EQ(TypeParam::folderItems(this->m_provider, folder), nullptr);
    g_object_unref(folder);
}

TYPED_TEST_P(ShellExtMenuModule, OffersNothingOnceTheProgramIsGone)
{
    this->registerFake();
    const std::string photo = this->makeFile("a.jpg");
    EXPECT_EQ(this->itemsFor({this->localFile(photo)}).size(), 3u);
    // Moved away, or left without its execute bits: no entry that would do nothing.
    const std::string moved = this->fakeProgram() + ".moved";
    ASSERT_EQ(::rename(this->fakeProgram().c_str(), moved.c_str()), 0);
    EXPECT_TRUE(this->itemsFor({this->localFile(photo)}).empty());
    ASSERT_EQ(::rename(moved.c_str(), this->fakeProgram().c_str()), 0);
    ASSERT_EQ(::chmod(this->fakeProgram().c_str(), 0600), 0);
    EXPECT_TRUE(this->itemsFor({this->localFile(photo)}).empty());
    ASSERT_EQ(::chmod(this->fakeProgram().c_str(), 0700), 0);
    EXPECT_EQ(this->itemsFor({this->localFile(photo)}).size(), 3u);
}

TYPED_TEST_P(ShellExtMenuModule, ItemsCarryTheTextsForTheFirstFile)
{
    this->registerFake();
    const auto items = this->itemsFor({this->localFile(this->makeFile("Images/my_photo.jpg")),
                                       this->localFile(this->makeFile("x/scan.tif"))});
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
        const MenuItemTexts texts = this->textsOf(items[i]);
        EXPECT_EQ(texts.name, expected[i].name);
        EXPECT_EQ(texts.label, expected[i].label);
        EXPECT_EQ(texts.tip, expected[i].tip);
    }
}

TYPED_TEST_P(ShellExtMenuModule, OffersNothingForFoldersRemoteFilesOrLineBreaks)
{
    this->registerFake();
    const std::string file = this->makeFile("a.jpg");
    EXPECT_TRUE(this->itemsFor({this->localFile(file),
                                this->localFile(this->rootPath("Images"), G_FILE_TYPE_DIRECTORY)})
                    .empty());
    EXPECT_TRUE(this->itemsFor({TypeParam::newFile(
                                   g_file_new_for_uri("sftp://host/pictures/a.jpg"),
                                   G_FILE_TYPE_REGULAR)})
                    .empty());
    EXPECT_TRUE(
        this->itemsFor({this->localFile(file), this->localFile(this->rootPath("line\nbreak.jpg"))})
            .empty());
    EXPECT_TRUE(this->itemsFor({this->localFile(this->rootPath("fifo"), G_FILE_TYPE_SPECIAL)})
                    .empty());
    EXPECT_TRUE(this->itemsFor({}).empty());
}

TYPED_TEST_P(ShellExtMenuModule, ActivationWritesTheListAndStartsTheProgram)
{
    this->registerFake();
    const std::string photo = this->makeFile("Images/photo.jpg");
    const std::string other = this->makeFile("Other/scan.tif");
    const auto items = this->itemsFor({this->localFile(photo), this->localFile(other)});
    ASSERT_EQ(items.size(), 3u);

    TypeParam::activate(items[1]);
    auto arguments = this->waitForRecordedArguments();
    ASSERT_TRUE(arguments);
    ASSERT_EQ(arguments->size(), 2u);
    EXPECT_EQ((*arguments)[0], kSwitchAllToOne);
    EXPECT_EQ(readWholeFile((*arguments)[1]),
              formatHandOffList(BuildMode::AllToOne, {photo, other}));

    this->clearCalls();
    TypeParam::activate(items[0]);
    arguments = this->waitForRecordedArguments();
    ASSERT_TRUE(arguments);
    ASSERT_EQ(arguments->size(), 2u);
    EXPECT_EQ((*arguments)[0], kSwitchOneToOne);

    this->clearCalls();
    TypeParam::activate(items[2]);
    EXPECT_EQ(this->waitForRecordedArguments(),
              std::vector<std::string>{std::string(kSwitchPDFSettings)});
}

TYPED_TEST_P(ShellExtMenuModule, ActivationAfterUnregisteringStartsNothing)
{
    this->registerFake();
    const auto items = this->itemsFor({this->localFile(this->makeFile("a.jpg"))});
    ASSERT_EQ(items.size(), 3u);
    // The registered program has gone and nothing is installed.
    ASSERT_EQ(::unlink(this->fakeProgram().c_str()), 0);
    TypeParam::activate(items[0]);
    EXPECT_TRUE(folderEntries(this->places().handOffFolder()).empty());
}

REGISTER_TYPED_TEST_SUITE_P(ShellExtMenuModule, OffersNothingUntilRegistered,
                            OffersNothingOnceTheProgramIsGone,
                            ItemsCarryTheTextsForTheFirstFile,
                            OffersNothingForFoldersRemoteFilesOrLineBreaks,
                            ActivationWritesTheListAndStartsTheProgram,
                            ActivationAfterUnregisteringStartsNothing);

}  // namespace tamvero::shellext::test
