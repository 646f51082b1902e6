/*
 * Builds the Font Embedding page and keeps it in step with its page object. The switches are read
 * from the controls whenever enabling is recomputed, and written to the working values only in
 * storeToModel. Add and remove, by contrast, change the working font list at once through the
 * page's addFonts and removeFonts, then update the right-hand list. Enabling runs as a chain: the
 * embedding switch recomputes the option states and then the list states; a mode click recomputes
 * the list states; the list states end in updateButtons, which selection changes also call.
 */
#include "settings/ui/fontembeddingsettingspagewidget.h"

#include "controls/fontlistbox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>

namespace tamvero::settings::ui {

using namespace Qt::StringLiterals;
using controls::CFontListBox;

namespace {

// Both lists: extended selection (shift and ctrl extend), never "no selection".
void useExtendedSelection(CFontListBox* list)
{
    list->ModifyListStyle(CFontListBox::kNoSel | CFontListBox::kMultipleSel, CFontListBox::kExtendedSel);
}

}  // namespace

// The same registry goes to both lists, so their names come from one catalog.
FontEmbeddingSettingsPageWidget::FontEmbeddingSettingsPageWidget(Page& page, QWidget* parent,
                                                                 platform::CFontRegistry* registry)
    : SettingsPageWidget(page, parent),
      m_embedding(new QCheckBox(u"Enable font embedding into destination PDF document"_s)),
      m_selectedMode(new QRadioButton(u"Embed selected fonts if used in destination PDF document"_s)),
      m_allMode(new QRadioButton(u"Embed all fonts that used in destination PDF document automatically"_s)),
      m_subsetting(new QCheckBox(
          u"Enable font subsetting (only embed characters used in destination PDF document) "_s)),
      m_trueType(new CFontListBox(Page::kTrueTypeListStyle, Page::trueTypeListName(), nullptr, registry)),
      m_selected(new CFontListBox(Page::kSelectedListStyle, Page::selectedListName(), nullptr, registry)),
      m_add(new QPushButton(u"Add >>"_s)),
      m_remove(new QPushButton(u"<< Remove"_s))
{
    // The group makes the two modes exclusive and gives each button its mode value as its id.
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_selectedMode, Page::EmbedSelectedFonts);
    modes->addButton(m_allMode, Page::EmbedAllFonts);

    auto* options = new QGroupBox(u"Font Embedding Options"_s);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(m_embedding);
    optionsLayout->addWidget(m_selectedMode);
    optionsLayout->addWidget(m_allMode);
    optionsLayout->addWidget(m_subsetting);

    auto* fonts = new QGroupBox(u"Font List"_s);
    auto* fontsLayout = new QGridLayout(fonts);
    auto* trueTypeLabel = new QLabel(u"TrueType Fonts:"_s);
    auto* selectedLabel = new QLabel(u"Selected Fonts:"_s);
    trueTypeLabel->setBuddy(m_trueType);
    selectedLabel->setBuddy(m_selected);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    fontsLayout->addWidget(trueTypeLabel, 0, 0);
    fontsLayout->addWidget(selectedLabel, 0, 2);
    fontsLayout->addWidget(m_trueType, 1, 0);
    fontsLayout->addLayout(buttons, 1, 1);
    fontsLayout->addWidget(m_selected, 1, 2);
    fontsLayout->setColumnStretch(0, 1);
    fontsLayout->setColumnStretch(2, 1);
    fontsLayout->setRowStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(fonts, 1);

    // The installed list: sample window with names beside the hovered font.
    m_trueType->InitFontList();
    m_trueType->SetFontTypeBitmap(CFontListBox::programFontTypeBitmap());
    // Only the kRecentBits of the current style are kept; every other bit is taken from the fixed
    // value.
    m_trueType->SetListStyle((m_trueType->GetListStyle() & CFontListBox::kRecentBits) | 0x8203);
    useExtendedSelection(m_trueType);
    // The selected list: its sample window also lists the fonts selected in it.
    m_selected->InitFontList();
    m_selected->SetFontTypeBitmap(CFontListBox::programFontTypeBitmap());
    useExtendedSelection(m_selected);

    // clicked fires only on a user's action; loadFromModel runs the same two updates itself.
    connect(m_embedding, &QCheckBox::clicked, this, [this] {
        updateOptionStates();
        updateListStates();
    });
    // A mode click recomputes only the list states, and through them the buttons.
    connect(modes, &QButtonGroup::idClicked, this, &FontEmbeddingSettingsPageWidget::updateListStates);
    connect(m_trueType, &CFontListBox::fontSelectionChanged, this, &FontEmbeddingSettingsPageWidget::updateButtons);
    connect(m_selected, &CFontListBox::fontSelectionChanged, this, &FontEmbeddingSettingsPageWidget::updateButtons);
    connect(m_add, &QPushButton::clicked, this, &FontEmbeddingSettingsPageWidget::addSelectedFonts);
    connect(m_remove, &QPushButton::clicked, this, &FontEmbeddingSettingsPageWidget::removeSelectedFonts);
    connect(m_trueType, &CFontListBox::fontsActivated, this, &FontEmbeddingSettingsPageWidget::addSelectedFonts);
    connect(m_selected, &CFontListBox::fontsActivated, this, &FontEmbeddingSettingsPageWidget::removeSelectedFonts);
    connect(m_selected, &CFontListBox::deleteRequested, this, &FontEmbeddingSettingsPageWidget::removeSelectedFonts);

    // The controls show the working values as soon as the page is built. InitFontList has already
    // run, so showSelectedFonts can match against the installed names.
    loadFromModel();
}

// The static_cast holds because the constructor handed this same Page to the base class.
FontEmbeddingSettingsPageWidget::Page& FontEmbeddingSettingsPageWidget::model() const
{
    return static_cast<Page&>(page());
}

void FontEmbeddingSettingsPageWidget::loadFromModel()
{
    const Page::WorkingValues& v = model().working();
    // Only a stored 1 checks a switch; 0 or any other number leaves it unchecked. Any mode other
    // than EmbedAllFonts selects the selected-fonts radio.
    m_embedding->setChecked(v.embeddingEnabled == 1);
    (v.embeddingMode == Page::EmbedAllFonts ? m_allMode : m_selectedMode)->setChecked(true);
    m_subsetting->setChecked(v.subsettingEnabled == 1);
    showSelectedFonts();
    updateOptionStates();
    updateListStates();
}

bool FontEmbeddingSettingsPageWidget::storeToModel()
{
    // Only the three switches are copied. selectedFonts was already changed by the buttons and is
    // left as it is, so the method always returns true.
    const Page::WorkingValues switches = switchesFromControls();
    Page::WorkingValues& v = model().working();
    v.embeddingEnabled = switches.embeddingEnabled;
    v.embeddingMode = switches.embeddingMode;
    v.subsettingEnabled = switches.subsettingEnabled;
    return true;
}

FontEmbeddingSettingsPageWidget::Page::WorkingValues FontEmbeddingSettingsPageWidget::switchesFromControls() const
{
    // A default WorkingValues with only the switches filled in from the controls as they stand, so
    // the page's enabling rules see unsaved changes.
    Page::WorkingValues v;
    v.embeddingEnabled = m_embedding->isChecked() ? 1 : 0;
    v.embeddingMode = m_allMode->isChecked() ? Page::EmbedAllFonts : Page::EmbedSelectedFonts;
    v.subsettingEnabled = m_subsetting->isChecked() ? 1 : 0;
    return v;
}

void FontEmbeddingSettingsPageWidget::showSelectedFonts()
{
    m_selected->ResetContent();
    const QStringList& names = model().working().selectedFonts;
    if (names.isEmpty())
        return;
    // Example: working names ["Z", "B", "B"] against installed ["A", "B", "C"] show just ["B"].
    // The set merges duplicates, the installed order decides the order, and "Z" is skipped.
    const QSet<QString> wanted(names.begin(), names.end());
    QStringList installed;
    for (const QString& face : m_trueType->texts())
        if (wanted.contains(face))
            installed.append(face);
    m_selected->AddFonts(installed);
}

void FontEmbeddingSettingsPageWidget::updateOptionStates()
{
    const bool on = Page::areOptionsEnabled(switchesFromControls());
    m_subsetting->setEnabled(on);
    m_selectedMode->setEnabled(on);
    m_allMode->setEnabled(on);
}

void FontEmbeddingSettingsPageWidget::updateListStates()
{
    const bool on = Page::areListsEnabled(switchesFromControls());
    m_trueType->setEnabled(on);
    m_selected->setEnabled(on);
    updateButtons();
}

void FontEmbeddingSettingsPageWidget::updateButtons()
{
    const bool on = Page::areListsEnabled(switchesFromControls());
    // Each button needs the lists to be enabled and a selection in its source list.
    m_add->setEnabled(on && m_trueType->HasSelection() > 0);
    m_remove->setEnabled(on && m_selected->HasSelection() > 0);
}

void FontEmbeddingSettingsPageWidget::addSelectedFonts()
{
    // A double click or Enter reaches this slot through fontsActivated as well, so nothing happens
    // while the installed list is disabled.
    if (!m_trueType->isEnabled())
        return;
    model().addFonts(m_trueType->selectedTexts());
    // The whole working list, not just the names just added, is handed to the selected list after
    // addFonts.
    m_selected->AddFonts(model().working().selectedFonts);
    updateButtons();
}

void FontEmbeddingSettingsPageWidget::removeSelectedFonts()
{
    if (!m_selected->isEnabled())
        return;
    model().removeFonts(m_selected->selectedTexts());
    // The view drops its selected rows directly rather than reloading from the working list.
    m_selected->RemoveSelectedFonts();
    updateButtons();
}

}  // namespace tamvero::settings::ui
