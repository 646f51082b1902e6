#pragma once
// The checks a tool page runs before it starts a job, each answering the
// warning it refuses with (text and caption) or nothing: the destination
// (name and location), a destination that is one of the sources, the free
// space for the job, the sources' presence, and the page-number list.
#include "engine/tooljobs.h"
#include "settings/pagerangetext.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tamvero::tools {

using engine::ToolKind;

struct ToolWarning {
    QString text;
    QString caption;
};
using ToolCheck = std::optional<ToolWarning>;

// "PDF Merger Options", ... (caption of the options dialog and its boxes).
QString toolOptionsCaption(ToolKind kind);
// Caption of the free-space warning: "PDF Merger", "PDF Splitter", ...
QString toolFreeSpaceCaption(ToolKind kind);

// Too few sources: at least 2 for a merge, 1 for the others.
ToolCheck CheckSourceCount(ToolKind kind, int count);

// Trims the name and the location (both kept trimmed), then checks them:
// the name only for a merge or in name mode 1. On success *path is the
// location, "/", the name and ".pdf".
ToolCheck ValidateDestination(ToolKind kind, int nameMode, QString& name, QString& location, QString* path);

// The destination is one of the sources: the same path or the same file
// through another name (device and inode).
ToolCheck IsDestinationASource(ToolKind kind, const QString& destination, const QStringList& sources);

// Free bytes for the caller on the volume that holds `location`; empty when
// it cannot be known (the check is then skipped; the job still reports a
// full disk).
using FreeSpaceProbe = std::function<std::optional<quint64>(const QString& location, QString* volume)>;
std::optional<quint64> volumeFreeBytes(const QString& location, QString* volume);
// Needs strictly more free bytes than `needed`.
ToolCheck CheckDestinationFreeSpace(ToolKind kind, const QString& location, quint64 needed,
                                    const FreeSpaceProbe& probe = volumeFreeBytes);

// Every source must name an existing file.
ToolCheck CheckSourcesAccessible(ToolKind kind, const QStringList& sources);

// Parses the page-number text into *table; refuses when no entry is valid.
ToolCheck ValidatePageNumbers(ToolKind kind, const QString& text, std::vector<PAGERANGETEXT>* table);

// The owner-password pair of the options dialogs.
ToolCheck ValidateOwnerPassword(ToolKind kind, const QString& password, const QString& confirmation);

}  // namespace tamvero::tools
