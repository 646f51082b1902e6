#pragma once
// What a tool page knows apart from its widgets: the destination fields,
// the copies of the committed options taken at every start, the parsed
// page-number table, the checks a start runs in the tool's order, and the
// job input handed to the worker.
//
// Check order (the first failure stops the start with its warning):
//   merge:   at least 2 sources, destination, destination is no source,
//            free space, sources present;
//   split:   at least 1 source, destination, free space, sources present;
//   extract, remove: the same as split, then (page-number list mode only)
//            at least one valid page number.
// The options are copied first, before any check, so a failed start keeps
// the copies, the trimmed fields and a rewritten page table.
#include "engine/tooljobs.h"
#include "settings/pagerangetext.h"
#include "tools/toolchecks.h"
#include "tools/tooloptions.h"

#include <QString>

#include <vector>

namespace tamvero::tools {

// One chosen source row, in list order.
struct ToolSourceRow {
    QString path;
    QString name;
    quint64 size = 0;
};

class ToolPageModel {
public:
    explicit ToolPageModel(ToolKind kind);

    ToolKind kind() const { return m_kind; }

    // The destination fields as typed (trimmed by the next check).
    void setDestination(const QString& name, const QString& location, int nameMode);
    // 0 named after each source, 1 the name is a prefix; a merge always
    // uses the name.
    int GetDestinationNameMode() const { return m_nameMode; }
    QString GetDestinationFileName() const { return m_name; }
    QString GetDestinationFolder() const { return m_location; }
    // Built by the last successful destination check.
    QString GetDestinationFilePath() const { return m_path; }

    // The options copied at the last start.
    const ToolOptionValues& optionCopies() const { return m_options; }
    const std::vector<PAGERANGETEXT>& GetPageRangeTable() const { return m_pageRanges; }
    int GetPageRangeCount() const { return static_cast<int>(m_pageRanges.size()); }

    // The start's checks in the tool's order; nothing when all pass.
    ToolCheck Validate(const std::vector<ToolSourceRow>& chosen, const ToolOptions& options,
                       const FreeSpaceProbe& probe = volumeFreeBytes);

    // The job of the last successful Validate over `chosen`.
    engine::ToolJobInput MakeJobInput(const std::vector<ToolSourceRow>& chosen) const;

private:
    ToolKind m_kind;
    QString m_name;
    QString m_location;
    int m_nameMode = 0;
    QString m_path;
    ToolOptionValues m_options;
    std::vector<PAGERANGETEXT> m_pageRanges;
};

}  // namespace tamvero::tools
