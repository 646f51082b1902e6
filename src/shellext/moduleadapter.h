#pragma once
// What every in-process file-manager module shares: reading a selection from
// the file manager's file objects, deciding whether the entries are offered,
// making the menu items and carrying out the chosen command. A module only
// supplies how its file objects are read and how its menu items are made.
#include "shellext/menuitems.h"

#include <gio/gio.h>
#include <glib-object.h>

namespace tamvero::shellext {

// One selected item from its location (may be null) and file type.
SelectedItem describeSelectedFile(GFile* location, GFileType type);

// Reads one file object of the file manager's selection.
using DescribeFileObject = SelectedItem (*)(gpointer fileObject);
// Makes one of the file manager's menu items (a new reference) whose
// "activate" signal takes no arguments.
using NewMenuObject = GObject* (*)(const MenuItem& entry);

// The menu items for a selection of file objects, in menu order, each a new
// reference with its activation connected; nullptr while the extension is not
// registered or when the selection is not one of local regular files with
// acceptable names. The labels use GTK's underscore access keys. Never throws:
// nothing may escape into the file manager.
GList* menuObjectsForSelection(GList* fileObjects, DescribeFileObject describe,
                               NewMenuObject newItem) noexcept;

// The type information of a module's provider type: a plain GObject subclass
// without own state, registered by the module into its type module.
const GTypeInfo& providerTypeInfo();

// ---- What the adapters share -----------------------------------------------------

// The DescribeFileObject of a file manager whose file objects implement the
// interface fileInfoType and answer their location (a new reference, may be
// null) and their file type.
template <typename FileInfo, GType (*fileInfoType)(), GFile* (*locationOf)(FileInfo*),
          GFileType (*fileTypeOf)(FileInfo*)>
SelectedItem describeFileInfo(gpointer fileObject)
{
    auto* file = G_TYPE_CHECK_INSTANCE_CAST(fileObject, fileInfoType(), FileInfo);
    GFile* location = locationOf(file);
    const SelectedItem item = describeSelectedFile(location, fileTypeOf(file));
    g_clear_object(&location);
    return item;
}

// The NewMenuObject of a file manager whose menu items are made from a name,
// a label, a tip and an icon name.
template <auto newItem>
GObject* newMenuObject(const MenuItem& entry)
{
    return G_OBJECT(newItem(entry.name.c_str(), entry.label.c_str(), entry.helpText.c_str(),
                            entry.iconName.c_str()));
}

// A module's one menu-provider type: registered when the file manager
// initialises the module, then answered by the module's type-list entry.
// Lists nothing until the registration succeeded.
class ProviderType {
public:
    // How a file manager's module object registers types: GTypeModule's own
    // calls, or the file manager's for its plugin object.
    template <typename Module>
    struct ModuleCalls {
        GType (*registerType)(Module*, GType parent, const gchar* name, const GTypeInfo*, GTypeFlags);
        void (*addInterface)(Module*, GType type, GType interfaceType, const GInterfaceInfo*);
    };

    // Registers the provider type (providerTypeInfo) as typeName with the
    // file manager's menu-provider interface, whose function table
    // initMenuProvider fills.
    template <typename Module>
    void registerInto(Module* module, ModuleCalls<Module> calls, const char* typeName,
                      GType menuProviderInterface, GInterfaceInitFunc initMenuProvider)
    {
        const GType type =
            calls.registerType(module, G_TYPE_OBJECT, typeName, &providerTypeInfo(), GTypeFlags{});
        if (!type)
            return;
        const GInterfaceInfo menuProvider = {initMenuProvider, nullptr, nullptr};
        calls.addInterface(module, type, menuProviderInterface, &menuProvider);
        m_types[0] = type;
    }
    void registerInto(GTypeModule* module, const char* typeName, GType menuProviderInterface,
                      GInterfaceInitFunc initMenuProvider)
    {
        registerInto(module, ModuleCalls<GTypeModule>{g_type_module_register_type, g_type_module_add_interface},
                     typeName, menuProviderInterface, initMenuProvider);
    }

    void listTypes(const GType** types, int* count) const
    {
        *types = m_types;
        *count = m_types[0] ? int(G_N_ELEMENTS(m_types)) : 0;
    }

private:
    GType m_types[1] = {};
};

}  // namespace tamvero::shellext

// The entry points a file manager looks up in a module.
#define TAMVERO_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
