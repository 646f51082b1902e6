#pragma once
// Names under which the program keeps its settings and identifies its drags.
#include <QString>

namespace tamvero::platform {

// The company key of the settings profile ("Software\<company>\<title>").
QString companyName();
// The application title, the second level of the settings profile.
QString applicationTitle();
// The private type that accompanies the file list in drags that start in the
// program's own lists; a one-byte block that nothing reads back.
QString privateDragMimeType();

}  // namespace tamvero::platform
