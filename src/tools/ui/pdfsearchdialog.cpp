/*
 * Builds and runs the search dialog. The constructor lays out the shared find options, a result
 * list and the button row. OnFind copies the controls into the remembered fields and filters the
 * browser list's PDF rows. The matches are copied into m_matches, and the result list gets raw
 * pointers to those copies. showEvent restores the remembered fields, and done clears both the
 * list and the copies.
 */
#include "tools/ui/pdfsearchdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/docinfofinder.h"

namespace tamvero::tools::ui {

CPDFSearchDialog::CPDFSearchDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Search PDF (Find in Current Folder)"));
    setModal(true);

    m_findOptions = makeFindOptionsGroup(this);
    QGroupBox* options = m_findOptions.group;

    auto* resultGroup = new QGroupBox(QStringLiteral("Find Results"), this);
    m_results = new filelists::CDragDropFileListViewForPDFDocInfoFinder(resultGroup);
    auto* resultLayout = new QVBoxLayout(resultGroup);
    resultLayout->addWidget(m_results);

    m_find = new QPushButton(QStringLiteral("&Find"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_advanced = new QPushButton(QStringLiteral("&Advanced >>"), this);
    m_find->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_find);
    buttons->addWidget(m_close);
    buttons->addSpacing(24);
    buttons->addWidget(m_advanced);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(resultGroup, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(m_find, &QPushButton::clicked, this, &CPDFSearchDialog::OnFind);
    connect(m_close, &QPushButton::clicked, this, &CPDFSearchDialog::reject);
    connect(m_advanced, &QPushButton::clicked, this, &CPDFSearchDialog::OnAdvanced);
}

CPDFSearchDialog::~CPDFSearchDialog()
{
    // The list is emptied in the body because m_matches, which owns the records it points at, is
    // destroyed right after, while the child view lives on until the QWidget base deletes its
    // children.
    m_results->ClearList();
}

void CPDFSearchDialog::showEvent(QShowEvent* event)
{
    // Each showing starts from the last Find's choices and an empty list.
    m_findOptions.field->setCurrentIndex(m_fieldIndex);
    m_findOptions.findText->setText(m_text);
    m_findOptions.matchCase->setChecked(m_bMatchCase);
    m_findOptions.wholeWord->setChecked(m_bWholeWord);
    m_find->setFocus();
    QDialog::showEvent(event);
}

void CPDFSearchDialog::done(int result)
{
    ResetSearch();
    QDialog::done(result);
}

void CPDFSearchDialog::ResetSearch()
{
    // The view drops its pointers first, before clear() frees the records they address.
    m_results->ClearList();
    m_matches.clear();
}

void CPDFSearchDialog::OnFind()
{
    m_fieldIndex = m_findOptions.field->currentIndex();
    m_text = m_findOptions.findText->text();
    m_bMatchCase = m_findOptions.matchCase->isChecked();
    m_bWholeWord = m_findOptions.wholeWord->isChecked();
    const QStringList words = BuildFindWords(m_text, m_bWholeWord);
    if (words.isEmpty())
        return;  // a blank text leaves the results as they are

    filelists::FileListItems matches;
    // With no browser list set, the search runs over nothing and ends with an empty result list.
    if (m_browserList) {
        for (const filelists::FileListItem* row : m_browserList->GetItemPointers()) {
            // Null entries, folders, the parent row and non-PDF names are skipped.
            if (!row || row->isFolder() || row->isParentRow() || !filelists::isPdfName(row->szFileName))
                continue;
            if (MatchDocInfo(*row, m_fieldIndex, words, m_bMatchCase))
                matches.push_back(std::make_unique<filelists::FileListItem>(*row));
        }
    }
    // Old results go only after the new set is built, so each search replaces them.
    ResetSearch();
    m_matches = std::move(matches);
    // These pointers stay valid while m_matches keeps its unique_ptrs, that is, until the next
    // ResetSearch.
    std::vector<filelists::FileListItem*> rows;
    rows.reserve(m_matches.size());
    for (const auto& record : m_matches)
        rows.push_back(record.get());
    m_results->SetResultItems(std::move(rows));
}

void CPDFSearchDialog::OnAdvanced()
{
    // The signal goes out while the dialog is still open; reject then reaches done, which clears
    // the results.
    Q_EMIT advancedRequested();
    reject();
}

}  // namespace tamvero::tools::ui
