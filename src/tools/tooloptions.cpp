/*
 * Holds a tool's options in two copies and moves values between them. ToolOptions starts both
 * copies from defaultToolOptions; the dialog edits the working copy through setWorking.
 * commitWorking checks the working copy and, only on success, copies it over the committed one
 * that jobs read. stepOptionNumber is the arrow arithmetic for the number fields.
 */
#include "tools/tooloptions.h"

#include <initializer_list>
#include <utility>

namespace tamvero::tools {

ToolOptionValues defaultToolOptions(ToolKind kind)
{
    ToolOptionValues values;
    // The extractor and remover start in the page-choice mode; the splitter starts on the whole
    // source.
    if (kind == ToolKind::Extract || kind == ToolKind::Remove)
        values.rangeMode = 1;
    return values;
}

int stepOptionNumber(int value, int delta)
{
    // The up step stops once the value passes kMaxOptionNumber by one, e.g. 9999999 becomes
    // 10000000 and then stays, so the next commit can refuse it.
    if (delta < 0)
        return value < kMaxOptionNumber + 1 ? value + 1 : value;
    // The down step never goes below 1; values of 1 or less are returned unchanged.
    return value >= 2 ? value - 1 : value;
}

ToolOptions::ToolOptions(ToolKind kind)
    : m_kind(kind), m_committed(defaultToolOptions(kind)), m_working(m_committed)
{
}

ToolCheck ToolOptions::commitWorking(OptionNumberField* field)
{
    if (field)
        *field = OptionNumberField::None;
    // Left empty for a merge, which has no number fields, so the loop checks nothing.
    std::initializer_list<std::pair<OptionNumberField, int>> numbers;
    const std::initializer_list<std::pair<OptionNumberField, int>> split{
        {OptionNumberField::PartCount, m_working.partCount},
        {OptionNumberField::PagesPerPart, m_working.pagesPerPart},
        {OptionNumberField::FirstPage, m_working.firstPage},
        {OptionNumberField::LastPage, m_working.lastPage}};
    const std::initializer_list<std::pair<OptionNumberField, int>> pages{
        {OptionNumberField::FirstPage, m_working.firstPage}, {OptionNumberField::LastPage, m_working.lastPage}};
    if (m_kind == ToolKind::Split)
        numbers = split;
    else if (m_kind != ToolKind::Merge)
        numbers = pages;
    // Every field of the tool is checked whatever its mode, e.g. the splitter's part count even
    // when splitting by pages per part.
    for (const auto& [which, value] : numbers) {
        // On the first out-of-range field the function returns before anything is committed, and
        // the working copy is left as the user typed it.
        if (value < kMinOptionNumber || value > kMaxOptionNumber) {
            if (field)
                *field = which;
            return ToolWarning{QStringLiteral("Please enter an integer between %1 and %2.")
                                   .arg(kMinOptionNumber)
                                   .arg(kMaxOptionNumber),
                               toolOptionsCaption(m_kind)};
        }
    }
    if (m_working.passwordMode == 1) {
        if (ToolCheck refused = ValidateOwnerPassword(m_kind, m_working.ownerPassword, m_working.confirmation))
            return refused;
    } else {
        // Password mode 0 keeps the committed password pair, so text typed in those fields is
        // dropped at commit time.
        m_working.ownerPassword = m_committed.ownerPassword;
        m_working.confirmation = m_committed.confirmation;
    }
    m_committed = m_working;
    return std::nullopt;
}

}  // namespace tamvero::tools
