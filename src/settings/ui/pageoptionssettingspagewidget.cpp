/*
 * Builds the Page Options page: a standard or custom size with a live preview, ten length fields
 * each with its own arrow pair, a unit list, and images-per-sheet and order lists. The fields and
 * arrows sit in two arrays indexed by LengthField, so loading, storing, unit changes and enabling
 * all walk them in enum order. Editing, stepping and changing the unit touch only the controls.
 * The model changes only in storeToModel, which checks all ten numbers first and can refuse.
 * m_previousUnit records the unit the field texts are in at the moment, which is what a unit
 * change converts from.
 */
#include "settings/ui/pageoptionssettingspagewidget.h"

#include "platform/textconvert.h"
#include "settings/ui/updownbuttons.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvero::settings::ui {
namespace {

using namespace Qt::StringLiterals;
using PageOptionsPage = CPDFSettingsPageOptionsPropertyPage;

}  // namespace

PageOptionsSettingsPageWidget::PageOptionsSettingsPageWidget(PageOptionsPage& page, QWidget* parent)
    : SettingsPageWidget(page, parent)
{
    auto* layout = new QVBoxLayout(this);

    auto* sizeBox = new QGroupBox(u"Page Size"_s, this);
    auto* sizeGrid = new QGridLayout(sizeBox);
    // Only a local, parented to the page: the two radios are read directly, and the group's ids
    // are the model's size constants.
    auto* sizeGroup = new QButtonGroup(this);
    m_standard = new QRadioButton(u"Standard:"_s, sizeBox);
    m_custom = new QRadioButton(u"Custom"_s, sizeBox);
    sizeGroup->addButton(m_standard, PageOptionsPage::StandardSize);
    sizeGroup->addButton(m_custom, PageOptionsPage::CustomSize);
    m_standardCombo = new QComboBox(sizeBox);
    m_standardCombo->addItems(PageOptionsPage::standardSizeComboTexts());
    m_unitCombo = new QComboBox(sizeBox);
    m_unitCombo->addItems(PageOptionsPage::unitComboTexts());
    // This placeholder text is replaced by updatePreview as soon as the constructor calls
    // loadFromModel.
    m_preview = new QLabel(u"A4: 209.9 x 297.0"_s, sizeBox);
    sizeGrid->addWidget(m_standard, 0, 0);
    sizeGrid->addWidget(m_standardCombo, 0, 1, 1, 4);
    sizeGrid->addWidget(m_custom, 1, 0);

    // Indexed by LengthField, so the order must match the enum; the second group of
    // Top/Left/Bottom/Right labels the crop fields.
    const std::array<QString, LengthFieldCount> labels{
        u"Width:"_s, u"Height:"_s, u"Top:"_s, u"Left:"_s, u"Bottom:"_s, u"Right:"_s,
        u"Top:"_s,   u"Left:"_s,   u"Bottom:"_s, u"Right:"_s};
    // Creates one edit and arrow pair and stores them at the field's index. The label goes in the
    // given column and the edit with its arrows in the next one. For example, Height at (1, 3)
    // puts its label at column 3 and its edit at column 4.
    const auto makeField = [&](LengthField field, QWidget* owner, QGridLayout* grid, int row,
                               int column) {
        auto* edit = new QLineEdit(owner);
        edit->setAlignment(Qt::AlignRight);
        // The page steps its decimal fields itself (no buddy).
        auto* arrows = new UpDownButtons(nullptr, 0, owner);
        // The field is captured by value, so each arrow pair steps only its own field.
        connect(arrows->upButton(), &QToolButton::clicked, this, [this, field] { stepField(field, -1); });
        connect(arrows->downButton(), &QToolButton::clicked, this, [this, field] { stepField(field, 1); });
        m_edits[std::size_t(field)] = edit;
        m_arrows[std::size_t(field)] = arrows;
        grid->addWidget(new QLabel(labels[std::size_t(field)], owner), row, column);
        auto* cell = new QHBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(edit);
        cell->addWidget(arrows);
        grid->addLayout(cell, row, column + 1);
    };
    // Width and Height share row 1 with the Custom radio, which sits in column 0.
    makeField(Width, sizeBox, sizeGrid, 1, 1);
    makeField(Height, sizeBox, sizeGrid, 1, 3);
    sizeGrid->addWidget(new QLabel(u"Units:"_s, sizeBox), 2, 0);
    sizeGrid->addWidget(m_unitCombo, 2, 1, 1, 2);
    sizeGrid->addWidget(m_preview, 2, 3, 1, 2);
    layout->addWidget(sizeBox);

    auto* marginBox = new QGroupBox(u"Page Margins"_s, this);
    auto* marginGrid = new QGridLayout(marginBox);
    makeField(MarginTop, marginBox, marginGrid, 0, 0);
    makeField(MarginLeft, marginBox, marginGrid, 0, 2);
    makeField(MarginBottom, marginBox, marginGrid, 1, 0);
    makeField(MarginRight, marginBox, marginGrid, 1, 2);
    layout->addWidget(marginBox);

    auto* cropBox = new QGroupBox(u"Page Cropping"_s, this);
    auto* cropGrid = new QGridLayout(cropBox);
    makeField(CropTop, cropBox, cropGrid, 0, 0);
    makeField(CropLeft, cropBox, cropGrid, 0, 2);
    makeField(CropBottom, cropBox, cropGrid, 1, 0);
    makeField(CropRight, cropBox, cropGrid, 1, 2);
    layout->addWidget(cropBox);

    auto* sheetBox = new QGroupBox(u"Images per Page (Only Available in \"All to One\" Mode)"_s, this);
    auto* sheetGrid = new QGridLayout(sheetBox);
    m_imagesCombo = new QComboBox(sheetBox);
    m_imagesCombo->addItems(PageOptionsPage::imagesPerSheetComboTexts());
    m_orderCombo = new QComboBox(sheetBox);
    m_orderCombo->addItems(PageOptionsPage::orderComboTexts());
    sheetGrid->addWidget(new QLabel(u"Images:"_s, sheetBox), 0, 0);
    sheetGrid->addWidget(m_imagesCombo, 0, 1);
    sheetGrid->addWidget(new QLabel(u"Order:"_s, sheetBox), 0, 2);
    sheetGrid->addWidget(m_orderCombo, 0, 3);
    layout->addWidget(sheetBox);
    layout->addStretch(1);

    // A size choice only refreshes the preview and the enabled states; nothing reaches the model
    // until storeToModel.
    connect(sizeGroup, &QButtonGroup::idClicked, this, [this] {
        updatePreview();
        updateEnabledStates();
    });
    connect(m_standardCombo, &QComboBox::activated, this, [this] {
        updatePreview();
        updateEnabledStates();
    });
    // changeUnit converts every field from m_previousUnit to the new unit.
    connect(m_unitCombo, &QComboBox::activated, this, [this] { changeUnit(); });
    for (LengthField field : {Width, Height})
        connect(lengthEdit(field), &QLineEdit::textEdited, this, [this] { updatePreview(); });

    loadFromModel();
}

PageOptionsPage& PageOptionsSettingsPageWidget::model() const
{
    return static_cast<PageOptionsPage&>(page());
}

void PageOptionsSettingsPageWidget::loadFromModel()
{
    const PageOptionsPage::WorkingValues& v = model().working();
    (v.sizeOption == PageOptionsPage::CustomSize ? m_custom : m_standard)->setChecked(true);
    m_standardCombo->setCurrentIndex(v.standardIndex);
    m_unitCombo->setCurrentIndex(v.unitIndex);
    // Keeps the next unit change converting from the unit the loaded texts are written in.
    m_previousUnit = v.unitIndex;
    m_imagesCombo->setCurrentIndex(v.imagesIndex);
    m_orderCombo->setCurrentIndex(v.orderIndex);
    // Listed in LengthField order, so element i belongs to m_edits[i].
    const std::array<float, LengthFieldCount> values{
        v.customWidth, v.customHeight, v.marginTop, v.marginLeft, v.marginBottom,
        v.marginRight, v.cropTop,      v.cropLeft,  v.cropBottom, v.cropRight};
    for (std::size_t i = 0; i < values.size(); ++i)
        m_edits[i]->setText(PageOptionsPage::fieldText(values[i]));
    updateEnabledStates();
    updatePreview();
}

bool PageOptionsSettingsPageWidget::storeToModel()
{
    PageOptionsPage::WorkingValues v = model().working();
    // All ten fields are parsed and range-checked into locals first, disabled ones included. A
    // refusal on any field returns before v is written, so the model never gets a partial update.
    std::array<double, LengthFieldCount> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (!exchangeNumber(m_edits[i], numbers[i], PageOptionsPage::kFieldMinimum, PageOptionsPage::kFieldMaximum))
            return false;
    v.sizeOption = m_custom->isChecked() ? PageOptionsPage::CustomSize : PageOptionsPage::StandardSize;
    v.standardIndex = m_standardCombo->currentIndex();
    v.unitIndex = m_unitCombo->currentIndex();
    v.imagesIndex = m_imagesCombo->currentIndex();
    v.orderIndex = m_orderCombo->currentIndex();
    std::array<float*, LengthFieldCount> targets{
        &v.customWidth, &v.customHeight, &v.marginTop, &v.marginLeft, &v.marginBottom,
        &v.marginRight, &v.cropTop,      &v.cropLeft,  &v.cropBottom, &v.cropRight};
    for (std::size_t i = 0; i < targets.size(); ++i)
        *targets[i] = float(numbers[i]);
    model().setWorking(v);
    return true;
}

double PageOptionsSettingsPageWidget::fieldNumber(LengthField field) const
{
    // Takes only the value part of platform::readLeadingNumber's result, with no range check.
    // Preview, stepping and unit changes all read through this method.
    return platform::readLeadingNumber(QStringView(lengthEdit(field)->text())).value;
}

void PageOptionsSettingsPageWidget::updatePreview()
{
    // Built from the controls rather than the model, so the preview shows unsaved edits and
    // choices.
    m_preview->setText(PageOptionsPage::previewText(m_standard->isChecked(), m_standardCombo->currentIndex(),
                                         m_unitCombo->currentIndex(), fieldNumber(Width),
                                         fieldNumber(Height)));
}

void PageOptionsSettingsPageWidget::updateEnabledStates()
{
    const bool standard = m_standard->isChecked();
    m_standardCombo->setEnabled(standard);
    for (LengthField field : {Width, Height}) {
        lengthEdit(field)->setEnabled(!standard);
        arrows(field)->setEnabled(!standard);
    }
    // When the model reports an auto size for the chosen standard entry, margins, crops, the unit
    // list and the sheet lists are all disabled.
    const bool layoutEnabled = !PageOptionsPage::isAutoSize(standard, m_standardCombo->currentIndex());
    // Every field after Height is a margin or crop field, so the loop relies on the enum order.
    for (int f = MarginTop; f < LengthFieldCount; ++f) {
        m_edits[std::size_t(f)]->setEnabled(layoutEnabled);
        m_arrows[std::size_t(f)]->setEnabled(layoutEnabled);
    }
    m_unitCombo->setEnabled(layoutEnabled);
    m_imagesCombo->setEnabled(layoutEnabled);
    m_orderCombo->setEnabled(layoutEnabled);
}

void PageOptionsSettingsPageWidget::changeUnit()
{
    // Read before m_previousUnit is overwritten, because the factor needs the old unit.
    const int previous = m_previousUnit;
    const int unit = m_unitCombo->currentIndex();
    m_previousUnit = unit;
    // Each field is multiplied by the factor from the old unit to the new one. For example, text
    // "2.5" with a factor of 2 becomes unitFieldText(5.0, unit).
    const float factor = PageOptionsPage::conversionFactor(previous, unit);
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        // The value is narrowed to float before the multiply. All ten fields are converted,
        // disabled ones too, so they stay consistent with the unit.
        const auto value = float(fieldNumber(LengthField(i)));
        m_edits[i]->setText(PageOptionsPage::unitFieldText(double(value * factor), unit));
    }
    updatePreview();
}

void PageOptionsSettingsPageWidget::stepField(LengthField field, int delta)
{
    // Width and Height are flagged for stepLength, and only they feed the preview.
    const bool pageSize = field == Width || field == Height;
    const double value = PageOptionsPage::stepLength(fieldNumber(field), delta, pageSize);
    // The result is written in the current unit's format; the model is not touched until
    // storeToModel.
    lengthEdit(field)->setText(PageOptionsPage::unitFieldText(value, m_unitCombo->currentIndex()));
    if (pageSize)
        updatePreview();
}

}  // namespace tamvero::settings::ui
