#pragma once
// Renaming an entry of the folder the file browser list shows.
//
// The new name is one path component; an entry that already has it is never
// replaced, not even when it appears between a check and the rename (the
// rename itself refuses to replace, where the file system supports that).
#include <QString>

namespace tamvero::browser {

enum class RenameResult {
    Renamed,
    // The old entry (or its folder) is gone: the folder should be listed anew.
    NotAccessible,
    // Nothing changed: a bad or taken name, or the file system refused.
    Refused,
};

struct RenameOutcome {
    RenameResult result = RenameResult::Refused;
    QString newPath;  // the entry's path after a rename
};

// Renames folder/oldName to folder/newName without replacing anything; both
// names must be plain file names (platform::isPlainFileName).
RenameOutcome renameEntry(const QString& folder, const QString& oldName, const QString& newName);

}  // namespace tamvero::browser
