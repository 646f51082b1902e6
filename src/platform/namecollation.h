#pragma once
// The order of file, folder and program names wherever they are sorted for
// the user (file lists, folder listings, the folder tree, program menus).
//
// Names follow the collation of the process locale (QLocale()). A locale
// without a collation of its own (C, C.UTF-8, POSIX: usual in containers and
// minimal sessions) would compare code points and put "Banana" before
// "apple" and "zebra" before "Ärger"; names then follow the Unicode root
// collation instead, ignoring case, as a reader expects of a name list.
#include <QCollator>

namespace tamvero::platform {

QCollator nameCollator();

// Name order with `collator` (a nameCollator()), names it calls equal in
// code-point order: a strict order that never depends on the input's.
bool nameLess(const QCollator& collator, const QString& a, const QString& b);

}  // namespace tamvero::platform
