#pragma once
// The options dialogs of the four tools.
#include "tools/ui/tooloptionsdialog.h"

class QButtonGroup;
class QComboBox;

namespace tamvero::controls {
class CNumericEdit;
}

namespace tamvero::tools::ui {

// "PDF Merger Options": the secured-source choice only.
class CPDFMergerOptionsDialog : public ToolOptionsDialog {
    Q_OBJECT
public:
    CPDFMergerOptionsDialog(ToolOptions& options, ToolSheetAccess* sheet, QWidget* parent);

protected:
    bool takeToolControls(ToolOptionValues& values, bool strict) override;
    void showToolControls(const ToolOptionValues& values) override;
    void updateToolEnabling() override {}
};

// "PDF Splitter Options": the range, the split mode and the secured-source
// choice.
class CPDFSplitterOptionsDialog : public ToolOptionsDialog {
    Q_OBJECT
public:
    CPDFSplitterOptionsDialog(ToolOptions& options, ToolSheetAccess* sheet, QWidget* parent);

protected:
    bool takeToolControls(ToolOptionValues& values, bool strict) override;
    void showToolControls(const ToolOptionValues& values) override;
    void updateToolEnabling() override;
    NumberStepField* fieldOf(OptionNumberField which) override;

private:
    QButtonGroup* m_rangeMode;
    NumberStepField* m_firstPage;
    NumberStepField* m_lastPage;
    QButtonGroup* m_splitMode;
    NumberStepField* m_partCount;
    NumberStepField* m_pagesPerPart;
};

// "PDF Page Extractor Options" and "PDF Page Remover Options": the pages to
// take (from-to, a page choice or a page-number list), for the extractor
// the extraction mode, and the secured-source choice.
class PageRangeOptionsDialog : public ToolOptionsDialog {
    Q_OBJECT
public:
    PageRangeOptionsDialog(ToolOptions& options, ToolSheetAccess* sheet, QWidget* parent);

protected:
    bool takeToolControls(ToolOptionValues& values, bool strict) override;
    void showToolControls(const ToolOptionValues& values) override;
    void updateToolEnabling() override;
    NumberStepField* fieldOf(OptionNumberField which) override;

private:
    bool extractor() const;

    QButtonGroup* m_rangeMode;
    NumberStepField* m_firstPage;
    NumberStepField* m_lastPage;
    QComboBox* m_pageChoice;
    controls::CNumericEdit* m_pageNumbers;
    QButtonGroup* m_extractionMode = nullptr;
};

class CPDFPageExtractorOptionsDialog : public PageRangeOptionsDialog {
    Q_OBJECT
public:
    using PageRangeOptionsDialog::PageRangeOptionsDialog;
};
class CPDFPageRemoverOptionsDialog : public PageRangeOptionsDialog {
    Q_OBJECT
public:
    using PageRangeOptionsDialog::PageRangeOptionsDialog;
};

// The options dialog of a tool.
ToolOptionsDialog* createToolOptionsDialog(ToolOptions& options, ToolSheetAccess* sheet, QWidget* parent);

}  // namespace tamvero::tools::ui
