/*
 * Implements the four tool options dialogs on top of ToolOptionsDialog. Each constructor adds its
 * groups to body() and wires radio clicks to takeAndShow. Arrow steps go to stepField with the
 * matching ToolOptionValues member, and finishLayout runs last. takeToolControls and
 * showToolControls map the same controls to and from the values, and updateToolEnabling enables
 * only the fields that belong to the checked radios. The extractor and remover share
 * PageRangeOptionsDialog, which branches on the tool kind, and createToolOptionsDialog picks the
 * class by kind.
 */
#include "tools/ui/tooloptionsdialogs.h"

#include "controls/numericedit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tamvero::tools::ui {

namespace {

QRadioButton* addRadio(QButtonGroup* group, int id, const QString& text, const QString& name, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(name);
    group->addButton(radio, id);
    return radio;
}

void checkRadio(QButtonGroup* group, int id)
{
    // An id with no button, such as -1 or an unknown stored mode, leaves the radios as they are.
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

// Reads a number field into `value`; strict refuses a text that is no
// integer through the dialog, lenient keeps the value.
bool takeNumber(NumberStepField* field, int& value, bool strict, const std::function<bool(NumberStepField*)>& refuse)
{
    // A field holding an integer always sets the value, e.g. "12" gives 12 in both modes.
    if (const std::optional<int> number = field->value()) {
        value = *number;
        return true;
    }
    // Lenient reading leaves the value untouched and succeeds. Strict reading answers whatever
    // refuse returns, which is false when refuse is refuseNotAnInteger.
    return strict ? refuse(field) : true;
}

}  // namespace

// ------------------------------------------------------------------ merger

CPDFMergerOptionsDialog::CPDFMergerOptionsDialog(ToolOptions& options, ToolSheetAccess* sheet, QWidget* parent)
    : ToolOptionsDialog(options, sheet, parent)
{
    finishLayout();
}

// The merger adds no controls of its own, so its take always succeeds and its show does nothing.
bool CPDFMergerOptionsDialog::takeToolControls(ToolOptionValues&, bool) { return true; }
void CPDFMergerOptionsDialog::showToolControls(const ToolOptionValues&) {}

// ---------------------------------------------------------------- splitter

CPDFSplitterOptionsDialog::CPDFSplitterOptionsDialog(ToolOptions& options, ToolSheetAccess* sheet,
                                                     QWidget* parent)
    : ToolOptionsDialog(options, sheet, parent)
{
    auto* ranges = new QGroupBox(QStringLiteral("PDF File Splitting Ranges"), this);
    m_rangeMode = new QButtonGroup(this);
    // Ids 0 and 1 are the rangeMode values; the splitter has only these two range modes.
    auto* whole = addRadio(m_rangeMode, 0,
                           QStringLiteral("Splitting source PDF file from the first page to the last page"),
                           QStringLiteral("RangeWhole"), ranges);
    auto* from = addRadio(m_rangeMode, 1, QStringLiteral("Splitting source PDF file from page:"),
                          QStringLiteral("RangeFrom"), ranges);
    m_firstPage = new NumberStepField(QStringLiteral("FirstPage"), ranges);
    m_lastPage = new NumberStepField(QStringLiteral("LastPage"), ranges);
    auto* rangeGrid = new QGridLayout(ranges);
    rangeGrid->addWidget(whole, 0, 0, 1, 4);
    rangeGrid->addWidget(from, 1, 0);
    rangeGrid->addWidget(m_firstPage, 1, 1);
    rangeGrid->addWidget(new QLabel(QStringLiteral("to"), ranges), 1, 2);
    rangeGrid->addWidget(m_lastPage, 1, 3);

    auto* modes = new QGroupBox(QStringLiteral("PDF File Splitting Mode"), this);
    m_splitMode = new QButtonGroup(this);
    auto* parts = addRadio(m_splitMode, 0, QStringLiteral("Splitting source PDF file to"),
                           QStringLiteral("SplitToParts"), modes);
    auto* perPart = addRadio(m_splitMode, 1, QStringLiteral("Splitting source PDF file to parts with"),
                             QStringLiteral("SplitByPages"), modes);
    m_partCount = new NumberStepField(QStringLiteral("PartCount"), modes);
    m_pagesPerPart = new NumberStepField(QStringLiteral("PagesPerPart"), modes);
    auto* modeGrid = new QGridLayout(modes);
    modeGrid->addWidget(parts, 0, 0);
    modeGrid->addWidget(m_partCount, 0, 1);
    modeGrid->addWidget(new QLabel(QStringLiteral("parts"), modes), 0, 2);
    modeGrid->addWidget(perPart, 1, 0);
    modeGrid->addWidget(m_pagesPerPart, 1, 1);
    modeGrid->addWidget(new QLabel(QStringLiteral("pages in each part"), modes), 1, 2);

    body()->addWidget(ranges);
    body()->addWidget(modes);
    // A radio click goes through takeAndShow, so typed numbers are kept before the controls are
    // redrawn and re-enabled.
    connect(m_rangeMode, &QButtonGroup::idClicked, this, [this] { takeAndShow(); });
    connect(m_splitMode, &QButtonGroup::idClicked, this, [this] { takeAndShow(); });
    // Each lambda binds its own member pointer, so stepField reads and writes only that field's
    // value.
    connect(m_firstPage, &NumberStepField::stepRequested, this,
            [this](int delta) { stepField(&ToolOptionValues::firstPage, delta); });
    connect(m_lastPage, &NumberStepField::stepRequested, this,
            [this](int delta) { stepField(&ToolOptionValues::lastPage, delta); });
    connect(m_partCount, &NumberStepField::stepRequested, this,
            [this](int delta) { stepField(&ToolOptionValues::partCount, delta); });
    connect(m_pagesPerPart, &NumberStepField::stepRequested, this,
            [this](int delta) { stepField(&ToolOptionValues::pagesPerPart, delta); });
    finishLayout();
}

bool CPDFSplitterOptionsDialog::takeToolControls(ToolOptionValues& values, bool strict)
{
    const auto refuse = [this](NumberStepField* field) { return refuseNotAnInteger(field); };
    // Any id but 1, including -1 with nothing checked, becomes mode 0 for both groups.
    values.splitMode = m_splitMode->checkedId() == 1 ? 1 : 0;
    values.rangeMode = m_rangeMode->checkedId() == 1 ? 1 : 0;
    // The fields are read in this order, and && stops at the first refused one. Only that field
    // gets the message and the focus; a bad part count, for example, stops before the page fields
    // are read. Reading leniently always succeeds, so all four are read.
    return takeNumber(m_partCount, values.partCount, strict, refuse)
           && takeNumber(m_pagesPerPart, values.pagesPerPart, strict, refuse)
           && takeNumber(m_firstPage, values.firstPage, strict, refuse)
           && takeNumber(m_lastPage, values.lastPage, strict, refuse);
}

void CPDFSplitterOptionsDialog::showToolControls(const ToolOptionValues& values)
{
    checkRadio(m_splitMode, values.splitMode);
    checkRadio(m_rangeMode, values.rangeMode);
    m_partCount->setValue(values.partCount);
    m_pagesPerPart->setValue(values.pagesPerPart);
    m_firstPage->setValue(values.firstPage);
    m_lastPage->setValue(values.lastPage);
}

void CPDFSplitterOptionsDialog::updateToolEnabling()
{
    // By the shown choices, so that the fields always match their radios.
    const bool byPages = m_splitMode->checkedId() == 1;
    // Exactly one of the two count fields is enabled at a time, and the page fields follow the
    // second range radio.
    m_partCount->setEnabled(!byPages);
    m_pagesPerPart->setEnabled(byPages);
    const bool fromPage = m_rangeMode->checkedId() == 1;
    m_firstPage->setEnabled(fromPage);
    m_lastPage->setEnabled(fromPage);
}

// Maps the field named by a commit refusal to its control, so OnOk can focus and select it.
NumberStepField* CPDFSplitterOptionsDialog::fieldOf(OptionNumberField which)
{
    switch (which) {
    case OptionNumberField::PartCount: return m_partCount;
    case OptionNumberField::PagesPerPart: return m_pagesPerPart;
    case OptionNumberField::FirstPage: return m_firstPage;
    case OptionNumberField::LastPage: return m_lastPage;
    case OptionNumberField::None: break;
    }
    return nullptr;
}

// --------------------------------------------------- extractor and remover

PageRangeOptionsDialog::PageRangeOptionsDialog(ToolOptions& options, ToolSheetAccess* sheet, QWidget* parent)
    : ToolOptionsDialog(options, sheet, parent)
{
    // The kind comes from options(), which the base constructor has already bound, so it can
    // decide the layout here.
    const bool extract = extractor();
    const QString verb = extract ? QStringLiteral("Extract") : QStringLiteral("Remove");
    auto* ranges = new QGroupBox(extract ? QStringLiteral("PDF Page Extracting Ranges")
                                         : QStringLiteral("PDF Page Removing Ranges"),
                                 this);
    m_rangeMode = new QButtonGroup(this);
    auto* from = addRadio(m_rangeMode, 0, verb + QStringLiteral(" pages from:"), QStringLiteral("RangeFrom"),
                          ranges);
    auto* choice = addRadio(m_rangeMode, 1, verb + QStringLiteral(" page range:"),
                            QStringLiteral("RangeChoice"), ranges);
    auto* numbers = addRadio(m_rangeMode, 2, verb + QStringLiteral(" page number:"),
                             QStringLiteral("RangeNumbers"), ranges);
    m_firstPage = new NumberStepField(QStringLiteral("FirstPage"), ranges);
    m_lastPage = new NumberStepField(QStringLiteral("LastPage"), ranges);
    m_pageChoice = new QComboBox(ranges);
    m_pageChoice->setObjectName(QStringLiteral("PageChoice"));
    // The lists differ, so one pageChoice index means different choices per tool. Index 0 is all
    // pages for the extractor but the first page for the remover, which has four entries to the
    // extractor's five.
    if (extract) {
        m_pageChoice->addItems({QStringLiteral("Extract all pages"), QStringLiteral("Only extract the first page"),
                                QStringLiteral("Only extract the last page"), QStringLiteral("Extract odd pages"),
                                QStringLiteral("Extract even pages")});
    } else {
        m_pageChoice->addItems({QStringLiteral("Only remove the first page"),
                                QStringLiteral("Only remove the last page"), QStringLiteral("Remove odd pages"),
                                QStringLiteral("Remove even pages")});
    }
    m_pageNumbers = new controls::CNumericEdit(ranges);
    m_pageNumbers->setObjectName(QStringLiteral("PageNumbers"));
    auto* grid = new QGridLayout(ranges);
    grid->addWidget(from, 0, 0);
    grid->addWidget(m_firstPage, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("to"), ranges), 0, 2);
    grid->addWidget(m_lastPage, 0, 3);
    grid->addWidget(choice, 1, 0);
    grid->addWidget(m_pageChoice, 1, 1, 1, 3);
    grid->addWidget(numbers, 2, 0);
    grid->addWidget(m_pageNumbers, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("(Enter page numbers you want to %1 here, separate with comma,  \n"
                                              "such as: 1, 3, 6-20, 8-2, -18, 6-)")
                                   .arg(extract ? QStringLiteral("extract") : QStringLiteral("remove")),
                               ranges),
                    3, 1, 1, 3);
    body()->addWidget(ranges);

    // Only the extractor creates m_extractionMode; in the remover, take and show skip it when it
    // is unset.
    if (extract) {
        auto* modes = new QGroupBox(QStringLiteral("PDF Page Extracting Mode"), this);
        m_extractionMode = new QButtonGroup(this);
        auto* single = addRadio(m_extractionMode, 0,
                                QStringLiteral("Extract one PDF page and build to one PDF file "
                                               "(\"1 PDF page = 1 PDF File\")"),
                                QStringLiteral("ExtractEachPage"), modes);
        auto* all = addRadio(m_extractionMode, 1,
                             QStringLiteral("Extract all PDF pages and build to one PDF file "
                                            "(\"All PDF pages = 1 PDF File\")"),
                             QStringLiteral("ExtractAllPages"), modes);
        auto* modeLayout = new QVBoxLayout(modes);
        modeLayout->addWidget(single);
        modeLayout->addWidget(all);
        body()->addWidget(modes);
    }

    // Only the first and last page fields have arrows; the page choice and the page-number text
    // have none.
    connect(m_rangeMode, &QButtonGroup::idClicked, this, [this] { takeAndShow(); });
    connect(m_firstPage, &NumberStepField::stepRequested, this,
            [this](int delta) { stepField(&ToolOptionValues::firstPage, delta); });
    connect(m_lastPage, &NumberStepField::stepRequested, this,
            [this](int delta) { stepField(&ToolOptionValues::lastPage, delta); });
    finishLayout();
}

bool PageRangeOptionsDialog::extractor() const { return options().kind() == ToolKind::Extract; }

bool PageRangeOptionsDialog::takeToolControls(ToolOptionValues& values, bool strict)
{
    const auto refuse = [this](NumberStepField* field) { return refuseNotAnInteger(field); };
    const int range = m_rangeMode->checkedId();
    // With no radio checked, checkedId is -1 and the mode falls back to 1, the page-range radio.
    values.rangeMode = range >= 0 ? range : 1;
    // currentIndex is -1 when nothing is selected, and is stored as 0.
    values.pageChoice = std::max(m_pageChoice->currentIndex(), 0);
    values.pageNumbers = m_pageNumbers->text();
    if (m_extractionMode)
        values.extractionMode = m_extractionMode->checkedId() == 0 ? 0 : 1;
    // Only the two page fields are numbers; the page-number text is taken as typed, unchecked
    // here.
    return takeNumber(m_firstPage, values.firstPage, strict, refuse)
           && takeNumber(m_lastPage, values.lastPage, strict, refuse);
}

void PageRangeOptionsDialog::showToolControls(const ToolOptionValues& values)
{
    checkRadio(m_rangeMode, values.rangeMode);
    m_firstPage->setValue(values.firstPage);
    m_lastPage->setValue(values.lastPage);
    m_pageChoice->setCurrentIndex(values.pageChoice);
    m_pageNumbers->setText(values.pageNumbers);
    if (m_extractionMode)
        checkRadio(m_extractionMode, values.extractionMode);
}

void PageRangeOptionsDialog::updateToolEnabling()
{
    // Each range id enables only its own controls; with none checked (-1), all four are disabled.
    const int range = m_rangeMode->checkedId();
    m_firstPage->setEnabled(range == 0);
    m_lastPage->setEnabled(range == 0);
    m_pageChoice->setEnabled(range == 1);
    m_pageNumbers->setEnabled(range == 2);
}

NumberStepField* PageRangeOptionsDialog::fieldOf(OptionNumberField which)
{
    // These tools have only the two page fields, so a refusal naming any other field gets no focus
    // target.
    if (which == OptionNumberField::FirstPage)
        return m_firstPage;
    if (which == OptionNumberField::LastPage)
        return m_lastPage;
    return nullptr;
}

// The dialog is created with `parent` as its Qt parent; a kind outside the four gives null.
ToolOptionsDialog* createToolOptionsDialog(ToolOptions& options, ToolSheetAccess* sheet, QWidget* parent)
{
    switch (options.kind()) {
    case ToolKind::Merge: return new CPDFMergerOptionsDialog(options, sheet, parent);
    case ToolKind::Split: return new CPDFSplitterOptionsDialog(options, sheet, parent);
    case ToolKind::Extract: return new CPDFPageExtractorOptionsDialog(options, sheet, parent);
    case ToolKind::Remove: return new CPDFPageRemoverOptionsDialog(options, sheet, parent);
    }
    return nullptr;
}

}  // namespace tamvero::tools::ui
