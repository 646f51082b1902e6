/*
 * Builds the file browser list's profile on the first call and returns the same object on every
 * later call. The sort state is a function-local static that the profile points to, so the pointer
 * stays valid for the rest of the program.
 */
#include "browser/browserlistprofile.h"

namespace tamvero::browser {

using filelists::ColumnContent;

const filelists::ListProfile& browserListProfile()
{
    static filelists::SortState s_nSortState(11);
    static const filelists::ListProfile profile = [] {
        filelists::ListProfile p;
        p.className = QStringLiteral("CRightFileListView");
        p.controlId = 101;
        p.menuId = 1002;
        p.columns = {
            {ColumnContent::Name, QStringLiteral("Name"), 300},
            {ColumnContent::Size, QStringLiteral("Size"), 80, true},
            {ColumnContent::Type, QStringLiteral("Type"), 180},
            {ColumnContent::Modified, QStringLiteral("Last Modified"), 130},
            {ColumnContent::Rotation, QStringLiteral("Rotation Degree"), 160, true},
            {ColumnContent::PdfPages, QStringLiteral("PDF Pages"), 95, true},
            {ColumnContent::PdfSecurity, QStringLiteral("PDF Security Status"), 139},
            {ColumnContent::PdfTitle, QStringLiteral("PDF Title"), 125},
            {ColumnContent::PdfAuthor, QStringLiteral("PDF Author"), 125},
            {ColumnContent::PdfSubject, QStringLiteral("PDF Subject"), 125},
            {ColumnContent::PdfKeywords, QStringLiteral("PDF Keywords"), 125},
        };
        namespace c = filelists::cmd;
        // Each sort command names a column by its position in the list above, from 0 for Name to
        // 10 for PDF Keywords. Adding or reordering a column there means renumbering these pairs.
        p.sortCommands = {{c::SortByName, 0},      {c::SortBySize, 1},        {c::SortByType, 2},
                          {c::SortByModified, 3},  {c::SortByRotation, 4},    {c::SortByPdfPages, 5},
                          {c::SortByPdfSecurity, 6}, {c::SortByPdfTitle, 7},  {c::SortByPdfAuthor, 8},
                          {c::SortByPdfSubject, 9}, {c::SortByPdfKeywords, 10}};
        // The list shows the records without owning them, and it refuses drops.
        p.ownsRecords = false;
        p.acceptsDrops = false;
        p.sortState = &s_nSortState;
        return p;
    }();
    return profile;
}

}  // namespace tamvero::browser
