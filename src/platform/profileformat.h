#pragma once
// The text form of the profile file, close to a registry export:
//
//   ; comment
//   [Settings\GeneralSettings]          key path under the application key
//   "GeneralSettings_BuildMode"=dword:00000001
//   "Name"="text with \" \\ \n \r \t \u00e9 escapes"
//   @="the key's default value"
//   "Blob"=hex:01,02,ff
//   "List"=hex(7):41,00,00,00,00,00      any other type by its code (hex)
//
// "[]" holds values of the application key itself. The file is UTF-8. A key
// gets a header when it has values or no subkeys (a key that only has subkeys
// is implied by theirs), so empty keys survive. Strings whose data is
// not a plain NUL-terminated UTF-16 text, and DWORDs of another size than 4,
// are written as hex(1) and hex(4) so that every value round-trips exactly.
#include "platform/profilenode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace tamvero::platform::profileformat {

QByteArray serialize(const ProfileNode& root);

// The parsed tree, or nullptr with a short technical reason (for tests and
// diagnostics; not shown to users). Never reads past the input and bounds
// its own work by the input's size.
std::unique_ptr<ProfileNode> parse(QByteArrayView bytes, QString* reason = nullptr);

}  // namespace tamvero::platform::profileformat
