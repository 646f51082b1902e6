/*
 * Builds the TIFF page-range and convert-mode controls and exchanges them with the page's working
 * values. Values reach the model by two paths. Range-radio clicks and arrow steps copy whatever
 * parses, with no checks. storeToModel range-checks the from and to fields and can refuse the
 * store. Which range row is enabled follows the checked range radio. Whether one-page-per-file is
 * allowed is asked of the model, and showing the page tells the model it became active.
 */
#include "settings/ui/multipagetiffsettingspagewidget.h"

#include "controls/numericedit.h"
#include "settings/ui/updownbuttons.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tamvero::settings::ui {
namespace {

using namespace Qt::StringLiterals;
using MultipageTiffPage = CPDFSettingsMultipageTIFFImagePropertyPage;

QLineEdit* pageEdit(QWidget* parent)
{
    // Right-aligned so the page numbers line up with their arrow buttons.
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignRight);
    // Digits only; the range is checked when the fields are taken.
    edit->setValidator(new QIntValidator(0, 999999, edit));
    return edit;
}

}  // namespace

// The group ids are the model's range and mode constants, so checkedId can be stored as it is and
// button(id) can look a value up directly.
MultipageTIFFSettingsPageWidget::MultipageTIFFSettingsPageWidget(MultipageTiffPage& page, QWidget* parent)
    : SettingsPageWidget(page, parent), m_range(new QButtonGroup(this)), m_mode(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);

    auto* rangeBox = new QGroupBox(u"Convert Page Range"_s, this);
    auto* grid = new QGridLayout(rangeBox);
    m_fromToRadio = new QRadioButton(u"Convert TIFF image pages from:"_s, rangeBox);
    m_choiceRadio = new QRadioButton(u"Convert TIFF image page range:"_s, rangeBox);
    m_numbersRadio = new QRadioButton(u"Convert TIFF image page numbers:"_s, rangeBox);
    m_range->addButton(m_fromToRadio, MultipageTiffPage::kRangeFromTo);
    m_range->addButton(m_choiceRadio, MultipageTiffPage::kRangeChoice);
    m_range->addButton(m_numbersRadio, MultipageTiffPage::kRangeNumbers);

    m_fromEdit = pageEdit(rangeBox);
    m_toEdit = pageEdit(rangeBox);
    // Both arrow pairs are tied to their edit and given kMinPage as the lower bound.
    m_fromUpDown = new UpDownButtons(m_fromEdit, MultipageTiffPage::kMinPage, rangeBox);
    m_toUpDown = new UpDownButtons(m_toEdit, MultipageTiffPage::kMinPage, rangeBox);
    auto* fromRow = new QHBoxLayout;
    fromRow->addWidget(m_fromEdit);
    fromRow->addWidget(m_fromUpDown);
    fromRow->addWidget(new QLabel(u"to"_s, rangeBox));
    fromRow->addWidget(m_toEdit);
    fromRow->addWidget(m_toUpDown);
    fromRow->addStretch(1);
    grid->addWidget(m_fromToRadio, 0, 0);
    grid->addLayout(fromRow, 0, 1);

    m_choice = new QComboBox(rangeBox);
    // A choice is stored as its position in this list (rangeIndex), so the order of these five
    // entries must stay as the model expects.
    m_choice->addItems({u"Convert all pages to PDF"_s, u"Only convert the first page to PDF"_s,
                        u"Only convert the last page to PDF"_s, u"Convert odd pages to PDF"_s,
                        u"Convert even pages to PDF"_s});
    grid->addWidget(m_choiceRadio, 1, 0);
    grid->addWidget(m_choice, 1, 1);

    m_numbers = new controls::CNumericEdit(rangeBox);
    grid->addWidget(m_numbersRadio, 2, 0);
    grid->addWidget(m_numbers, 2, 1);
    // The hint shows single pages, ranges, a reversed range and open-ended ranges in one list.
    auto* hint = new QLabel(u"(Enter TIFF image page numbers you want to convert here, separate with comma, "
                            "\nsuch as: 1, 3, 6-20, 8-2, -18, 6-)"_s,
                            rangeBox);
    grid->addWidget(hint, 3, 0, 1, 2);
    layout->addWidget(rangeBox);

    auto* modeBox = new QGroupBox(u"Convert Mode (Only Available in \"One to One\" Building Mode)"_s, this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    m_onePerFile = new QRadioButton(
        u"Convert one page of TIFF image to one PDF file (\"One TIFF page to One PDF File\")"_s, modeBox);
    m_allToOne = new QRadioButton(
        u"Convert all pages of TIFF image to one PDF file (\"All TIFF pages to One PDF File\")"_s, modeBox);
    m_mode->addButton(m_onePerFile, MultipageTiffPage::kOnePagePerFile);
    m_mode->addButton(m_allToOne, MultipageTiffPage::kAllPagesToOneFile);
    modeLayout->addWidget(m_onePerFile);
    modeLayout->addWidget(m_allToOne);
    layout->addWidget(modeBox);
    layout->addStretch(1);

    // A range click stores the controls without checks and then enables the row that goes with the
    // new radio. The from and to fields are not validated at this point.
    connect(m_range, &QButtonGroup::idClicked, this, [this] {
        takeUncheckedControls();
        updateEnabledStates();
    });
    // An arrow click first takes every field (its checks may speak), then
    // steps; the controls then show the working values.
    for (UpDownButtons* upDown : {m_fromUpDown, m_toUpDown}) {
        // The range radio does not change on a step, so the enabled states need no update here.
        connect(upDown, &UpDownButtons::stepped, this, [this] { takeUncheckedControls(); });
    }

    loadFromModel();
}

MultipageTiffPage& MultipageTIFFSettingsPageWidget::tiff() const
{
    return static_cast<MultipageTiffPage&>(page());
}

void MultipageTIFFSettingsPageWidget::loadFromModel()
{
    const MultipageTiffPage::WorkingValues& values = tiff().working();
    // button() returns null for an id with no radio, and then the previous check is left as it
    // was.
    if (QAbstractButton* button = m_range->button(values.rangeOption))
        button->setChecked(true);
    m_fromEdit->setText(QString::number(values.fromPage));
    m_toEdit->setText(QString::number(values.toPage));
    // An index outside the five entries clears the selection. For example, a rangeIndex of 7 gives
    // -1 and no entry is shown.
    m_choice->setCurrentIndex(values.rangeIndex >= 0 && values.rangeIndex < m_choice->count()
                                  ? values.rangeIndex
                                  : -1);
    m_numbers->setText(values.pageNumbers);
    if (QAbstractButton* button = m_mode->button(values.convertMode))
        button->setChecked(true);
    // Uses the radios that were just checked and the model's one-page-per-file rule.
    updateEnabledStates();
}

void MultipageTIFFSettingsPageWidget::takeChoiceControls(MultipageTiffPage::WorkingValues& values) const
{
    // Keeps the model value when no radio is checked (-1).
    if (m_range->checkedId() >= 0)
        values.rangeOption = m_range->checkedId();
    // After a load that cleared the selection the index is -1, so an out-of-range stored
    // rangeIndex survives a round trip unchanged.
    if (m_choice->currentIndex() >= 0)
        values.rangeIndex = m_choice->currentIndex();
    // The page-number text is copied without parsing. Its checking is left to the model.
    values.pageNumbers = m_numbers->text();
    if (m_mode->checkedId() >= 0)
        values.convertMode = m_mode->checkedId();
}

void MultipageTIFFSettingsPageWidget::takeUncheckedControls()
{
    MultipageTiffPage::WorkingValues values = tiff().working();
    takeChoiceControls(values);
    bool ok = false;
    // toInt fails on empty or non-numeric text, and then the previous value stays; for example, ""
    // keeps the old fromPage. A value that does parse goes in with no kMinPage or kMaxPage check.
    if (const int from = m_fromEdit->text().trimmed().toInt(&ok); ok)
        values.fromPage = from;
    if (const int to = m_toEdit->text().trimmed().toInt(&ok); ok)
        values.toPage = to;
    tiff().setWorking(values);
}

bool MultipageTIFFSettingsPageWidget::storeToModel()
{
    MultipageTiffPage::WorkingValues values = tiff().working();
    // Both range checks run before setWorking. If the to field is refused after the from field
    // passed, the model stays untouched, because only the local copy was changed.
    if (!exchangeInteger(m_fromEdit, values.fromPage, MultipageTiffPage::kMinPage, MultipageTiffPage::kMaxPage))
        return false;
    if (!exchangeInteger(m_toEdit, values.toPage, MultipageTiffPage::kMinPage, MultipageTiffPage::kMaxPage))
        return false;
    // The choice controls are taken only after both numbers passed, so a refusal changes nothing
    // in the model.
    takeChoiceControls(values);
    tiff().setWorking(values);
    return true;
}

void MultipageTIFFSettingsPageWidget::focusField(int fieldId)
{
    // Any other field id is ignored.
    if (fieldId == MultipageTiffPage::PageNumbersField)
        focusAndSelect(m_numbers);
}

void MultipageTIFFSettingsPageWidget::updateEnabledStates()
{
    // The enabled state follows the radios and not the model, so a click shows at once, before
    // anything is stored.
    const bool fromTo = m_fromToRadio->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_fromEdit, m_toEdit, m_fromUpDown, m_toUpDown})
        w->setEnabled(fromTo);
    m_choice->setEnabled(m_choiceRadio->isChecked());
    m_numbers->setEnabled(m_numbersRadio->isChecked());
    m_onePerFile->setEnabled(tiff().isOnePagePerFileEnabled());
    // All-to-one is never disabled by this page.
    m_allToOne->setEnabled(true);
}

void MultipageTIFFSettingsPageWidget::showEvent(QShowEvent* event)
{
    // The base handler runs first; then the model applies its convert-mode rule each time the page
    // is shown.
    SettingsPageWidget::showEvent(event);
    tiff().OnSetActive();
}

}  // namespace tamvero::settings::ui
