#pragma once
// Registry hive files ("regf"), the format of the program's settings files:
// a key with all its values and subkeys, saved to and restored from a file
// that the registry tools of other systems can read as well.
//
// Writing starts from a minimal empty hive that this code builds itself (a
// base block and one bin holding the root key and its security cell), then
// adds keys and values through libhivex. Reading hands the file to libhivex
// from a private copy and walks it within fixed limits, so that a damaged
// or hostile file can neither exhaust memory nor loop forever; any fault
// makes the whole read fail and nothing is returned.
#include "platform/profilestore.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tamvero::platform {

// Bounds for reading a hive file. Any file beyond them is refused as a whole.
struct HiveReadLimits {
    qint64 maxFileSize = 16 * 1024 * 1024;
    // Levels of keys below the hive's root key (the root itself is level 0).
    int maxDepth = 64;
    qsizetype maxKeys = 20000;
    qsizetype maxValues = 200000;
    // Subkeys or values of one key.
    qsizetype maxEntriesPerKey = 20000;
    // Sum of all value data.
    qint64 maxTotalDataBytes = 32 * 1024 * 1024;
    qsizetype maxValueSize = ProfileStore::kMaxValueSize;
};

// The bytes of a valid hive that holds one empty root key named rootName
// (ASCII, 1..255 characters; anything else is replaced by "ROOT"): a 4 KiB
// base block with its checksum and one 4 KiB bin with the root's key cell,
// a security cell and the free rest. libhivex opens it for writing.
QByteArray emptyHiveImage(const QString& rootName);

// Writes tree as a hive file at path: tree's values become the root key's
// values, its subkeys the root's subkeys (tree.name names the root key).
// The file is written under a temporary name in the target folder and
// renamed over path only when complete; on any failure an existing file at
// path is left untouched and false is answered with a technical reason.
bool writeRegistryHive(const QString& path, const RegistryTree& tree, QString* errorText = nullptr);

// Reads the whole hive file at path (a regular file, after following links)
// into a tree whose name is the root key's name. nullopt with a technical
// reason when the file is missing, no hive, damaged, or beyond the limits.
std::optional<RegistryTree> readRegistryHive(const QString& path, QString* errorText = nullptr,
                                             const HiveReadLimits& limits = {});

}  // namespace tamvero::platform
