#pragma once
// In the list modes standard error is the place of the program's own
// report: one line per source not built, read by the person or the file
// manager that started the build. Qt's notices that tell nothing anyone can
// act on there are kept out of it:
//  - "This plugin does not support propagateSizeHints()" (a platform that
//    ignores a size hint of the hidden main window);
//  - "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to ..." (Qt uses
//    a private folder of its own then, as it should).
// Every other message, Qt's warnings and errors included, passes on to the
// handler installed before.
#include <QString>

namespace tamvero::app {

// True for the notices above.
bool isIdleQtNotice(const QString& message);

// Installs the filter (once per process).
void keepIdleQtNoticesOffStandardError();

}  // namespace tamvero::app
