#pragma once
// The build list of the main window and the source lists of the PDF tools:
// the shared list widgets, each with its own profile.
#include "filelists/ui/dragdroplistview.h"

namespace tamvero::filelists {

// A list view whose control is of the list's own class.
template <class Ctrl>
class TypedListView : public DragDropListView {
public:
    TypedListView(const ListProfile& profile, QWidget* parent)
        : DragDropListView(profile, new Ctrl, parent)
    {
    }
    Ctrl* GetListCtrl() const { return static_cast<Ctrl*>(DragDropListView::GetListCtrl()); }
};

// ---- The build list -------------------------------------------------------------

class CDragDropFileListCtrl : public DragDropListCtrl {
public:
    using DragDropListCtrl::DragDropListCtrl;
};

// Twelve columns, menu 1238, the type filter, rotation and the build and
// settings commands. The main window hosts it as the lower pane and
// connects activated(), buildRequested(), pdfSettingsRequested() and
// focusNextRequested().
class CDragDropFileListView : public TypedListView<CDragDropFileListCtrl> {
public:
    explicit CDragDropFileListView(QWidget* parent = nullptr)
        : TypedListView(buildListProfile(), parent)
    {
    }
};

// ---- The tool source lists (PDF files only, ten columns) ----------------------------

class CDragDropFileListCtrlForPDFMerger : public DragDropListCtrl {
public:
    using DragDropListCtrl::DragDropListCtrl;
};
class CDragDropFileListViewForPDFMerger : public TypedListView<CDragDropFileListCtrlForPDFMerger> {
public:
    explicit CDragDropFileListViewForPDFMerger(QWidget* parent = nullptr)
        : TypedListView(mergerListProfile(), parent)
    {
    }
};

class CDragDropFileListCtrlForPDFSplitter : public DragDropListCtrl {
public:
    using DragDropListCtrl::DragDropListCtrl;
};
class CDragDropFileListViewForPDFSplitter : public TypedListView<CDragDropFileListCtrlForPDFSplitter> {
public:
    explicit CDragDropFileListViewForPDFSplitter(QWidget* parent = nullptr)
        : TypedListView(splitterListProfile(), parent)
    {
    }
};

class CDragDropFileListCtrlForPDFPageExtractor : public DragDropListCtrl {
public:
    using DragDropListCtrl::DragDropListCtrl;
};
class CDragDropFileListViewForPDFPageExtractor
    : public TypedListView<CDragDropFileListCtrlForPDFPageExtractor> {
public:
    explicit CDragDropFileListViewForPDFPageExtractor(QWidget* parent = nullptr)
        : TypedListView(pageExtractorListProfile(), parent)
    {
    }
};

class CDragDropFileListCtrlForPDFPageRemover : public DragDropListCtrl {
public:
    using DragDropListCtrl::DragDropListCtrl;
};
class CDragDropFileListViewForPDFPageRemover : public TypedListView<CDragDropFileListCtrlForPDFPageRemover> {
public:
    explicit CDragDropFileListViewForPDFPageRemover(QWidget* parent = nullptr)
        : TypedListView(pageRemoverListProfile(), parent)
    {
    }
};

}  // namespace tamvero::filelists
