/*
 * Turns a tool page's destination fields, the committed options and the chosen source rows into a
 * checked job. setDestination stores the raw fields. Validate copies the options, runs the
 * toolchecks functions in order, stores the built path and the page table, and stops at the first
 * refusal. MakeJobInput is meant to follow a successful Validate over the same rows, because it
 * reads only the state Validate left.
 */
#include "tools/toolpagemodel.h"

#include <QStringList>

namespace tamvero::tools {

ToolPageModel::ToolPageModel(ToolKind kind) : m_kind(kind), m_options(defaultToolOptions(kind)) {}

void ToolPageModel::setDestination(const QString& name, const QString& location, int nameMode)
{
    m_name = name;
    m_location = location;
    // A merge stores mode 0 here, yet ValidateDestination still demands a name for a merge because
    // it tests the kind as well.
    m_nameMode = m_kind == ToolKind::Merge ? 0 : nameMode;
}

ToolCheck ToolPageModel::Validate(const std::vector<ToolSourceRow>& chosen, const ToolOptions& options,
                                  const FreeSpaceProbe& probe)
{
    // The copy is taken before any check, so even a refused start replaces the previous option
    // copies.
    m_options = options.committed();
    if (ToolCheck refused = CheckSourceCount(m_kind, static_cast<int>(chosen.size())))
        return refused;
    QString path;
    if (ToolCheck refused = ValidateDestination(m_kind, m_nameMode, m_name, m_location, &path))
        return refused;
    // m_path changes only after the destination check passed; a refusal there keeps the previous
    // path.
    m_path = path;
    QStringList paths;
    quint64 needed = 0;
    for (const ToolSourceRow& row : chosen) {
        paths.append(row.path);
        // The space needed is the sum of the source sizes; an empty row size of 0 adds nothing.
        needed += row.size;
    }
    // Only a merge writes a single named file that could overwrite a source, so only a merge runs
    // this check.
    if (m_kind == ToolKind::Merge) {
        if (ToolCheck refused = IsDestinationASource(m_kind, m_path, paths))
            return refused;
    }
    if (ToolCheck refused = CheckDestinationFreeSpace(m_kind, m_location, needed, probe))
        return refused;
    if (ToolCheck refused = CheckSourcesAccessible(m_kind, paths))
        return refused;
    // m_pageRanges is rewritten only in page-number-list mode of the extractor or remover;
    // otherwise it keeps the table of an earlier start.
    if ((m_kind == ToolKind::Extract || m_kind == ToolKind::Remove) && m_options.rangeMode == 2) {
        if (ToolCheck refused = ValidatePageNumbers(m_kind, m_options.pageNumbers, &m_pageRanges))
            return refused;
    }
    return std::nullopt;
}

engine::ToolJobInput ToolPageModel::MakeJobInput(const std::vector<ToolSourceRow>& chosen) const
{
    engine::ToolJobInput input;
    input.kind = m_kind;
    for (const ToolSourceRow& row : chosen)
        input.sources.push_back({row.path, row.name});
    input.destinationPath = m_path;
    input.folder = m_location;
    input.nameMode = m_nameMode;
    input.prefix = m_name;
    input.passwordMode = m_options.passwordMode;
    // The password text reaches the job only in mode 1; in mode 0 the field stays at its default.
    if (m_options.passwordMode == 1)
        input.ownerPassword = m_options.ownerPassword.toStdString();
    input.split.splitMode = m_options.splitMode;
    input.split.partCount = m_options.partCount;
    input.split.pagesPerPart = m_options.pagesPerPart;
    input.split.rangeMode = m_options.rangeMode;
    input.split.firstPage = m_options.firstPage;
    input.split.lastPage = m_options.lastPage;
    // Both the split and the pages sections are filled whatever the kind; the job reads the
    // section for its tool.
    input.pages.pagesToOneFile = m_options.extractionMode;
    input.pages.rangeMode = m_options.rangeMode;
    input.pages.fromPage = m_options.firstPage;
    input.pages.toPage = m_options.lastPage;
    input.pages.rangeIndex = m_options.pageChoice;
    input.pages.pageNumbers = m_options.pageNumbers;
    // The parsed table is passed only in list mode, the one mode in which Validate rebuilt it.
    if (m_options.rangeMode == 2)
        input.pages.pageRanges = m_pageRanges;
    return input;
}

}  // namespace tamvero::tools
