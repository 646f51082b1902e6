#pragma once
// Makes ready what the first rows of the first file list would otherwise
// make ready on the GUI thread while they are painted, which on a loaded
// machine or a cold disk froze the window for a second: the MIME database,
// the type names, the collation of names and the time zone (on a worker,
// see filelists::prepareListLookups), and the icon theme with the icons of
// folders and of the program's own file types. Icons can be made on the GUI
// thread only: they are made at once, while the list is built, before its
// window shows; a list that may never be shown (the main window's lists in
// a list start, which shows no main window) calls it when first shown.
//
// GUI thread. The first call does the work; later calls do nothing.
namespace tamvero::filelists {

void prepareFirstListing();

}  // namespace tamvero::filelists
