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

}  // namespace tamvero::shellext
