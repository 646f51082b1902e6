#pragma once
// Work of the file lists that must not hold up the GUI thread: sorting many
// rows and freeing many records. It runs on one small pool of threads: a
// list that is destroyed never waits for its records to be given back.
//
// The pool lives with the application object. When it is destroyed (the
// end of main() in the program and in every test process) it waits for all
// work given so far, before exit() tears down the libraries that work may
// still be inside (QLocale, the MIME database). Work given when no
// application object exists, or once it is being destroyed, runs at once on
// the caller.
//
// Work given here must hold everything it uses (no reference to a list or
// a widget): it may still run after its list has gone.
#include <QStringList>
#include <functional>

#include "filelists/filelistitem.h"

namespace tamvero::filelists {

// Runs `work` on the pool.
void runListWork(std::function<void()> work);

// Frees the records on the pool; a few are freed at once, which costs less
// than handing them over.
void freeRecordsLater(FileListItems records);

// Looks up on the pool what the first rows of the first list would
// otherwise look up on the GUI thread: the MIME database with the type
// names of the program's own file types, the collation of names and the
// local time zone. The first call starts it; later calls do nothing.
void prepareListLookups();
// A file name of each of the program's own types ("x.jpg", ...) and one of
// no type ("x"): what the first lists most likely show.
QStringList likelyTypeSampleNames();

}  // namespace tamvero::filelists
