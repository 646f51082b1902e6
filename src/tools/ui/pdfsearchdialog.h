#pragma once
// "Search PDF (Find in Current Folder)": searches the PDF rows of the file
// browser list by one document-information field, using the information
// that list already read (no file is opened), and lists the matches in the
// browser list's display order. "&Advanced >>" asks for the finder page of
// the tools sheet (advancedRequested, handled before the dialog closes).
//
// The result list shows copies of the matched records that the dialog owns,
// so no row can point at a record the browser list has since freed (it
// relists folders on its own); the copies go when the dialog closes or the
// next search replaces them. The field, text and options stay from one
// showing to the next; the result list starts empty at each showing.
#include <QDialog>

#include "filelists/filelistcore.h"
#include "filelists/ui/finderresultlistviews.h"
#include "tools/ui/findoptionsgroup.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tamvero::tools::ui {

class CPDFSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit CPDFSearchDialog(QWidget* parent = nullptr);
    ~CPDFSearchDialog() override;

    // The list whose rows are searched (the file browser list's core).
    void setFileBrowserList(const filelists::FileListCore* list) { m_browserList = list; }

    void OnFind();
    void OnAdvanced();

    filelists::CDragDropFileListViewForPDFDocInfoFinder* resultList() const { return m_results; }
    QComboBox* fieldCombo() const { return m_findOptions.field; }
    QLineEdit* findEdit() const { return m_findOptions.findText; }
    QCheckBox* matchCaseCheck() const { return m_findOptions.matchCase; }
    QCheckBox* wholeWordCheck() const { return m_findOptions.wholeWord; }
    QPushButton* findButton() const { return m_find; }
    QPushButton* advancedButton() const { return m_advanced; }

    // The values of the last Find.
    int fieldIndex() const { return m_fieldIndex; }
    QString findText() const { return m_text; }

Q_SIGNALS:
    // "&Advanced >>": the main window shows the tools sheet on the finder
    // page (command 3138); the dialog closes afterwards.
    void advancedRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void ResetSearch();

    const filelists::FileListCore* m_browserList = nullptr;
    filelists::FileListItems m_matches;  // the records the result list shows
    QString m_text;
    int m_fieldIndex = 0;
    bool m_bMatchCase = false;
    bool m_bWholeWord = false;

    FindOptionsGroup m_findOptions;
    QPushButton* m_find;
    QPushButton* m_close;
    QPushButton* m_advanced;
    filelists::CDragDropFileListViewForPDFDocInfoFinder* m_results;
};

}  // namespace tamvero::tools::ui
