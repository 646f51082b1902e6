#pragma once
// The two result lists of the PDF searches, PDF files only, ten columns,
// menu 1242 (open, select, move, clear), no adding by the user and no drops:
// - the current-folder search's list shows records its dialog holds (the
//   dialog fills it in one step after each search);
// - the document-info finder's list owns its records; the finder page adds
//   one batch per matched batch of gathered files.
#include "filelists/ui/dragdropfilelistview.h"

namespace tamvero::filelists {

class CDragDropFileListCtrlForPDFDocInfoFinder : public DragDropListCtrl {
public:
    using DragDropListCtrl::DragDropListCtrl;
};

class CDragDropFileListViewForPDFDocInfoFinder
    : public TypedListView<CDragDropFileListCtrlForPDFDocInfoFinder> {
public:
    explicit CDragDropFileListViewForPDFDocInfoFinder(QWidget* parent = nullptr)
        : TypedListView(docInfoFinderResultsProfile(), parent)
    {
    }
    // Empties the rows (no record is freed: the list holds none).
    void ClearList() { core().setBorrowedRows({}); }
    // Shows exactly these records, in this order; they must outlive the rows
    // (the owner clears the list before it frees them).
    void SetResultItems(std::vector<FileListItem*> rows) { core().setBorrowedRows(std::move(rows)); }
    const std::vector<FileListItem*>& GetResultItems() const { return GetItemPointers(); }
};

class CDragDropFileListCtrlForPDFDocInfoFinderAdvancedFindResults : public DragDropListCtrl {
public:
    using DragDropListCtrl::DragDropListCtrl;
};

class CDragDropFileListViewForPDFDocInfoFinderAdvancedFindResults
    : public TypedListView<CDragDropFileListCtrlForPDFDocInfoFinderAdvancedFindResults> {
public:
    explicit CDragDropFileListViewForPDFDocInfoFinderAdvancedFindResults(QWidget* parent = nullptr)
        : TypedListView(advancedFindResultsProfile(), parent)
    {
    }
    // One batch of results joins the list after the rows shown.
    void AddResults(FileListItems records) { core().commitBatch(std::move(records)); }
    // Frees every result (command "C&lear list").
    void ClearResults() { core().FreeItems(); }
};

}  // namespace tamvero::filelists
