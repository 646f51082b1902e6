/*
 * Builds the widgets of two settings pages, each bound to a page object whose working values it
 * shows in loadFromModel and writes back in storeToModel. The header and footer page gets one form
 * per part, and every method picks that part's controls by using the part's value as an index into
 * the two-entry m_parts array. The watermark page has a single form, and its rotation edits carry
 * their own arrows. On both pages the type combo decides two things: which content value the
 * shared content edit holds, and which controls are enabled. A change of type goes through the
 * page's switchType. The history combos load their lists once in the constructor and save them
 * only when the page emits valuesCommitted.
 */
#include "settings/ui/decorationpagewidgets.h"

#include "controls/colorpicker.h"
#include "controls/fontnamecombobox.h"
#include "controls/historycombowithtooltip.h"
#include "settings/fieldcheck.h"
#include "settings/ui/updownbuttons.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvero::settings::ui {
namespace {

using namespace Qt::StringLiterals;

// One chooser shared by both pages, created on the first call. By default it asks QFileDialog for
// one existing file under the header/footer page's image filter, and gives an empty string when
// the dialog is cancelled. setImageFileChooser assigns into this same object, so a replacement
// applies to every later browse on either page.
ImageFileChooser& imageFileChooser()
{
    static ImageFileChooser chooser = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                            CPDFSettingsPDFPageHeaderFooterPropertyPage::imageFileFilter());
    };
    return chooser;
}

// The row positions are the positions in texts, so a stored index selects its row directly and
// currentIndex gives back the value to store.
QComboBox* listCombo(const QStringList& texts)
{
    auto* combo = new QComboBox;
    combo->addItems(texts);
    return combo;
}

// Fills a font list from the catalog and selects the stored face again
// (the combo's rule: by name, a name not installed shown as such; without
// a name, by its stored position).
void fillFonts(controls::CFontNameComboBox* combo, const QString& name, int storedPosition)
{
    combo->clear();
    combo->FillFontList(-1);
    combo->SelectStoredFont(name, storedPosition);
}

// The chosen face into the stored name and position. A stored face that is
// not installed, still selected, stays as it was stored, position and all:
// the user did not choose another.
void storeFont(const controls::CFontNameComboBox* combo, QString& name, int& position)
{
    // Only a face the user actually picked moves the stored position. std::max turns a
    // currentFacePosition of -1 into 0, so the stored position is never negative.
    if (!combo->isMissingFaceSelected())
        position = std::max(0, combo->currentFacePosition());
    name = combo->currentFaceName();
}

void setPosition(QComboBox* combo, int position) { combo->setCurrentIndex(position); }

}  // namespace

void setImageFileChooser(ImageFileChooser chooser) { imageFileChooser() = std::move(chooser); }

// ---------------------------------------------------------------- header and footer

HeaderFooterSettingsPageWidget::HeaderFooterSettingsPageWidget(Page& page, QWidget* parent)
    : SettingsPageWidget(page, parent), m_page(page)
{
    // Both parts are built before anything is connected or loaded, because the loops below reach
    // into m_parts for controls that exist only once buildPart has returned.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildPart(Page::Header));
    layout->addWidget(buildPart(Page::Footer));
    layout->addStretch();
    // The histories are written on commit, not on each edit, so the text typed during a visit
    // reaches them only when the page's values are committed.
    connect(&m_page, &Page::valuesCommitted, this, &HeaderFooterSettingsPageWidget::saveHistories);
    // Each part loads its histories under the page's history section with its own prefix, which
    // keeps the header's and the footer's lists apart.
    for (Page::Part part : {Page::Header, Page::Footer}) {
        PartControls& c = m_parts[std::size_t(part)];
        c.content->LoadHistory(Page::historySection(), Page::contentHistoryPrefix(part), true);
        c.webLink->LoadHistory(Page::historySection(), Page::webLinkHistoryPrefix(part), true);
    }
}

// Fills m_parts[part] with new controls and lays them out in a group box. Adding the controls to
// the form reparents them to the group, and the group is then added to the constructor's layout.
QWidget* HeaderFooterSettingsPageWidget::buildPart(Page::Part part)
{
    PartControls& c = m_parts[std::size_t(part)];
    auto* group = new QGroupBox(part == Page::Header ? u"PDF Page Header Options"_s : u"PDF Page Footer Options"_s);
    auto* form = new QFormLayout(group);
    c.type = listCombo(Page::typeTexts(part));
    c.content = new controls::CHistoryComboWithToolTip(true);
    c.browse = new QPushButton(u"..."_s);
    c.position = listCombo(Page::positionTexts());
    c.webLink = new controls::CHistoryComboWithToolTip(true);
    c.fitMode = listCombo(Page::fitModeTexts());
    c.fitOptions = listCombo(Page::fitOptionTexts(part));
    c.font = new controls::CFontNameComboBox;
    c.color = new controls::CColorPicker;
    c.size = listCombo(Page::textSizeTexts());
    c.effect = listCombo(Page::effectTexts());
    c.render = listCombo(Page::renderModeTexts());
    auto* contentRow = new QHBoxLayout;
    contentRow->addWidget(c.content, 1);
    contentRow->addWidget(c.browse);
    form->addRow(u"Type:"_s, c.type);
    form->addRow(u"Content:"_s, contentRow);
    form->addRow(u"Position:"_s, c.position);
    form->addRow(u"Web Link:"_s, c.webLink);
    form->addRow(u"Fit Mode:"_s, c.fitMode);
    form->addRow(u"Fit Options:"_s, c.fitOptions);
    form->addRow(u"Text Font:"_s, c.font);
    form->addRow(u"Text Color:"_s, c.color);
    form->addRow(u"Text Size:"_s, c.size);
    form->addRow(u"Text Effect:"_s, c.effect);
    form->addRow(u"Render Mode:"_s, c.render);

    // activated fires only on a user's choice, not on the setCurrentIndex done by loadFromModel.
    // Loading therefore never runs switchType, which is why loadFromModel calls applyEnabling
    // itself.
    connect(c.type, &QComboBox::activated, this, [this, part] { onTypeChanged(part); });
    // Each lambda captures its part, so the same member functions serve both the header and the
    // footer.
    connect(c.browse, &QPushButton::clicked, this, [this, part] { browse(part); });
    return group;
}

void HeaderFooterSettingsPageWidget::loadFromModel()
{
    for (Page::Part part : {Page::Header, Page::Footer}) {
        const PartControls& c = m_parts[std::size_t(part)];
        const Page::Block& b = m_page.working(part);
        setPosition(c.type, b.Type);
        // The edit shows the text content or the image content, whichever contentForType returns
        // for the stored type.
        c.content->setEditText(m_page.contentForType(part, b.Type));
        setPosition(c.position, b.Position);
        c.webLink->setEditText(b.WebLink);
        setPosition(c.fitMode, b.FitMode);
        setPosition(c.fitOptions, b.ImageFitOptions);
        fillFonts(c.font, b.FontName, b.FontIndex);
        c.color->SetColor(b.Color);
        setPosition(c.size, b.Size);
        setPosition(c.effect, b.Effect);
        setPosition(c.render, b.RenderMode);
        applyEnabling(part);
    }
}

// Always returns true, because no field of this page is checked.
bool HeaderFooterSettingsPageWidget::storeToModel()
{
    for (Page::Part part : {Page::Header, Page::Footer}) {
        const PartControls& c = m_parts[std::size_t(part)];
        Page::Block& b = m_page.working(part);
        // The content edit is written only into the value of the type now chosen; the other type's
        // content keeps what it held before.
        b.Type = c.type->currentIndex();
        (b.Type == Page::kTextType ? b.TextContent : b.ImageContent) = c.content->currentText();
        b.Position = c.position->currentIndex();
        b.WebLink = c.webLink->currentText();
        b.FitMode = c.fitMode->currentIndex();
        b.ImageFitOptions = c.fitOptions->currentIndex();
        storeFont(c.font, b.FontName, b.FontIndex);
        b.Color = c.color->GetColor();
        b.Size = c.size->currentIndex();
        b.Effect = c.effect->currentIndex();
        b.RenderMode = c.render->currentIndex();
    }
    return true;
}

// A text type enables the five text controls and disables the fit options; any other type does the
// reverse. Content, browse, position, web link and fit mode are never touched here, so they stay
// enabled for every type.
void HeaderFooterSettingsPageWidget::applyEnabling(Page::Part part)
{
    const PartControls& c = m_parts[std::size_t(part)];
    const bool text = c.type->currentIndex() == Page::kTextType;
    for (QWidget* w : std::initializer_list<QWidget*>{c.font, c.color, c.size, c.effect, c.render})
        w->setEnabled(text);
    c.fitOptions->setEnabled(!text);
}

// switchType receives the new type index together with the edit's text, and the content it returns
// replaces the edit.
void HeaderFooterSettingsPageWidget::onTypeChanged(Page::Part part)
{
    const PartControls& c = m_parts[std::size_t(part)];
    // What was typed for the old type is kept in that type's value.
    c.content->setEditText(m_page.switchType(part, c.type->currentIndex(), c.content->currentText()));
    applyEnabling(part);
}

// The page builds the new text from the token and the current edit text, and the result replaces
// the edit.
void HeaderFooterSettingsPageWidget::appendToken(Page::Part part, int token)
{
    const PartControls& c = m_parts[std::size_t(part)];
    c.content->setEditText(m_page.appendToken(part, token, c.content->currentText()));
}

// For a text type the button opens a menu of tokens; for any other type it picks an image file.
// The working type is taken from the combo first, so it agrees with the branch taken below.
void HeaderFooterSettingsPageWidget::browse(Page::Part part)
{
    const PartControls& c = m_parts[std::size_t(part)];
    m_page.working(part).Type = c.type->currentIndex();
    if (c.type->currentIndex() == Page::kTextType) {
        QMenu menu(this);
        QMenu* tokens = menu.addMenu(u"&Text Content"_s);
        const QStringList texts = Page::tokenMenuTexts();
        for (int token = 0; token < texts.size(); ++token)
            tokens->addAction(texts[token], this, [this, part, token] { appendToken(part, token); });
        // Only the submenu is executed, placed at the button's lower-left corner in global
        // coordinates. exec blocks until an action is chosen or the menu closes. Each action
        // passes its list position as the token; for example, the third text gives token 2.
        tokens->exec(c.browse->mapToGlobal(QPoint(0, c.browse->height())));
        return;
    }
    const QString path = imageFileChooser()(this);
    m_page.working(part).ImageContent = path;
    // An empty path, as returned on cancel, leaves the edit's text as it was.
    if (!path.isEmpty())
        c.content->setEditText(path);
}

void HeaderFooterSettingsPageWidget::saveHistories()
{
    // Saves the content and web-link histories of both parts.
    for (const PartControls& c : m_parts) {
        c.content->SaveHistory(true);
        c.webLink->SaveHistory(true);
    }
}

// ---------------------------------------------------------------- watermarks

WatermarksSettingsPageWidget::WatermarksSettingsPageWidget(Page& page, QWidget* parent)
    : SettingsPageWidget(page, parent), m_page(page)
{
    m_type = listCombo(Page::typeTexts());
    m_content = new controls::CHistoryComboWithToolTip(true, true);
    m_browse = new QPushButton(u"..."_s);
    m_horizontal = listCombo(Page::horizontalTexts());
    m_vertical = listCombo(Page::verticalTexts());
    // The effect and render-mode lists come from the header/footer page, so both pages offer the
    // same rows for these values.
    m_effect = listCombo(CPDFSettingsPDFPageHeaderFooterPropertyPage::effectTexts());
    m_textLink = new controls::CHistoryComboWithToolTip(true, true);
    m_textRotation = new QLineEdit;
    m_font = new controls::CFontNameComboBox;
    m_color = new controls::CColorPicker;
    m_render = listCombo(CPDFSettingsPDFPageHeaderFooterPropertyPage::renderModeTexts());
    m_fitOptions = listCombo(Page::fitOptionTexts());
    m_imageLink = new controls::CHistoryComboWithToolTip(true, true);
    m_imageRotation = new QLineEdit;
    QLayout* textRotationRow = rotationField(m_textRotation, m_textRotationArrows);
    QLayout* imageRotationRow = rotationField(m_imageRotation, m_imageRotationArrows);
    // The arrow pointers are only set by rotationField, so these two lists are built after those
    // calls. Built earlier, they would hold null pointers.
    m_textControls = {m_effect, m_textLink, m_textRotation, m_textRotationArrows, m_font, m_color, m_render};
    m_imageControls = {m_browse, m_fitOptions, m_imageLink, m_imageRotation, m_imageRotationArrows};

    auto* layout = new QVBoxLayout(this);
    // In a Qt group-box title, && shows a single literal ampersand.
    auto* typeGroup = new QGroupBox(u"Watermark Type && Content"_s);
    auto* typeForm = new QFormLayout(typeGroup);
    auto* contentRow = new QHBoxLayout;
    contentRow->addWidget(m_content, 1);
    contentRow->addWidget(m_browse);
    typeForm->addRow(u"Type:"_s, m_type);
    typeForm->addRow(u"Content:"_s, contentRow);
    auto* positionGroup = new QGroupBox(u"Watermark Position"_s);
    auto* positionForm = new QFormLayout(positionGroup);
    positionForm->addRow(u"Horizontal:"_s, m_horizontal);
    positionForm->addRow(u"Vertical:"_s, m_vertical);
    auto* textGroup = new QGroupBox(u"Text Watermark Options"_s);
    auto* textForm = new QFormLayout(textGroup);
    textForm->addRow(u"Effect:"_s, m_effect);
    textForm->addRow(u"Web Link:"_s, m_textLink);
    textForm->addRow(u"Rotation:"_s, textRotationRow);
    textForm->addRow(u"Text Font:"_s, m_font);
    textForm->addRow(u"Text Color:"_s, m_color);
    textForm->addRow(u"Render Mode:"_s, m_render);
    auto* imageGroup = new QGroupBox(u"Image Watermark Options"_s);
    auto* imageForm = new QFormLayout(imageGroup);
    imageForm->addRow(u"Fit Option:"_s, m_fitOptions);
    imageForm->addRow(u"Web Link:"_s, m_imageLink);
    imageForm->addRow(u"Rotation:"_s, imageRotationRow);
    for (QGroupBox* group : {typeGroup, positionGroup, textGroup, imageGroup})
        layout->addWidget(group);
    layout->addStretch();

    // Connected through activated, so only the user's choices run switchType, just as on the
    // header/footer page.
    connect(m_type, &QComboBox::activated, this, &WatermarksSettingsPageWidget::onTypeChanged);
    connect(m_browse, &QPushButton::clicked, this, &WatermarksSettingsPageWidget::browse);
    connect(&m_page, &Page::valuesCommitted, this, &WatermarksSettingsPageWidget::saveHistories);
    m_content->LoadHistory(Page::historySection(), Page::contentHistoryPrefix(), true);
    m_textLink->LoadHistory(Page::historySection(), Page::textWebLinkHistoryPrefix(), true);
    m_imageLink->LoadHistory(Page::historySection(), Page::imageWebLinkHistoryPrefix(), true);
}

QLayout* WatermarksSettingsPageWidget::rotationField(QLineEdit* edit, UpDownButtons*& arrows)
{
    // The page steps the rotation itself (no buddy), as its fields are taken first.
    arrows = new UpDownButtons(nullptr, Page::kRotationMinimum);
    // Each arrow steps the edit it was made for: the up button passes -1 to stepRotation and the
    // down button passes +1.
    connect(arrows->upButton(), &QToolButton::clicked, this, [this, edit] { stepRotation(edit, -1); });
    connect(arrows->downButton(), &QToolButton::clicked, this, [this, edit] { stepRotation(edit, 1); });
    auto* row = new QHBoxLayout;
    // Zero spacing sets the arrows right against the edit, and the trailing stretch takes any
    // extra width, so neither the edit nor the arrows widen.
    row->setSpacing(0);
    row->addWidget(edit);
    row->addWidget(arrows);
    row->addStretch(1);
    return row;
}

void WatermarksSettingsPageWidget::stepRotation(QLineEdit* edit, int delta)
{
    // Stepping goes ahead whether or not storeToModel accepts the fields.
    storeToModel();
    const Page::WorkingValues& v = m_page.working();
    // A number out of range was refused above but is what the user sees;
    // a text that is no number steps from the working value.
    const FieldValue<int> shown = readIntegerField(edit->text());
    // Example: with "400" in the edit, stepping starts from 400 even though storeToModel refused
    // it. With "abc", it starts from the working rotation that belongs to this edit, text or
    // image.
    const int from = shown.ok() ? *shown.value : (edit == m_textRotation ? v.TextRotation : v.ImageRotation);
    edit->setText(QString::number(upDownStep(from, delta, Page::kRotationMinimum)));
}

// The working values are shown as they stand; both rotations appear as plain decimal numbers.
void WatermarksSettingsPageWidget::loadFromModel()
{
    const Page::WorkingValues& v = m_page.working();
    setPosition(m_type, v.Type);
    m_content->setEditText(m_page.contentForType(v.Type));
    setPosition(m_horizontal, v.HorizontalPosition);
    setPosition(m_vertical, v.VerticalPosition);
    setPosition(m_effect, v.Effect);
    m_textLink->setEditText(v.TextWebLink);
    m_textRotation->setText(QString::number(v.TextRotation));
    fillFonts(m_font, v.FontName, v.FontIndex);
    m_color->SetColor(v.Color);
    setPosition(m_render, v.RenderMode);
    setPosition(m_fitOptions, v.ImageFitOptions);
    m_imageLink->setEditText(v.ImageWebLink);
    m_imageRotation->setText(QString::number(v.ImageRotation));
    // Needed here because setPosition does not fire activated, so onTypeChanged does not run on
    // load.
    applyEnabling();
}

// Both rotations are checked against kRotationMinimum..kRotationMaximum before anything else. If
// either is refused, the method returns false before the type, the content and the remaining
// values are written.
bool WatermarksSettingsPageWidget::storeToModel()
{
    Page::WorkingValues& v = m_page.working();
    if (!exchangeInteger(m_textRotation, v.TextRotation, Page::kRotationMinimum, Page::kRotationMaximum))
        return false;
    if (!exchangeInteger(m_imageRotation, v.ImageRotation, Page::kRotationMinimum, Page::kRotationMaximum))
        return false;
    v.Type = m_type->currentIndex();
    (v.Type == Page::kTextType ? v.TextContent : v.ImageContent) = m_content->currentText();
    v.HorizontalPosition = m_horizontal->currentIndex();
    v.VerticalPosition = m_vertical->currentIndex();
    v.Effect = m_effect->currentIndex();
    v.TextWebLink = m_textLink->currentText();
    storeFont(m_font, v.FontName, v.FontIndex);
    v.Color = m_color->GetColor();
    v.RenderMode = m_render->currentIndex();
    v.ImageFitOptions = m_fitOptions->currentIndex();
    v.ImageWebLink = m_imageLink->currentText();
    return true;
}

// Unlike the header/footer page, the browse button is among the image controls, so it is enabled
// only for a non-text type. The type, the content and the two positions are never touched here.
void WatermarksSettingsPageWidget::applyEnabling()
{
    const bool text = m_type->currentIndex() == Page::kTextType;
    for (QWidget* w : std::as_const(m_textControls))
        w->setEnabled(text);
    for (QWidget* w : std::as_const(m_imageControls))
        w->setEnabled(!text);
}

void WatermarksSettingsPageWidget::onTypeChanged()
{
    m_content->setEditText(m_page.switchType(m_type->currentIndex(), m_content->currentText()));
    applyEnabling();
}

// There is no token menu on this page; the button always picks an image file, and an empty path
// leaves the edit alone.
void WatermarksSettingsPageWidget::browse()
{
    const QString path = imageFileChooser()(this);
    m_page.working().ImageContent = path;
    if (!path.isEmpty())
        m_content->setEditText(path);
}

void WatermarksSettingsPageWidget::saveHistories()
{
    // The three history combos are saved together whenever the page commits its values.
    m_content->SaveHistory(true);
    m_textLink->SaveHistory(true);
    m_imageLink->SaveHistory(true);
}

}  // namespace tamvero::settings::ui
