#pragma once
// The controls of the Font Embedding page: the embedding switch, the two
// modes (selected fonts / all used fonts), the subsetting switch, and the
// two font lists with "Add >>" and "<< Remove" that move fonts into and out
// of the page's working list of selected fonts.
//
// The switches reach the working values when the page is left or the sheet
// confirmed; the list of selected fonts is changed in the working values at
// once by the buttons (and by a double click or Enter in either list, or
// Delete in the selected list). The
// selected list shows the working names that are installed, in the order of
// the installed list; a stored name that is not installed stays in the
// working list unseen.
#include "settings/pdfsettingsfontoptionspropertypage.h"
#include "settings/ui/settingspagewidget.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tamvero::platform {
class CFontRegistry;
}

namespace tamvero::controls {
class CFontListBox;
}

namespace tamvero::settings::ui {

class FontEmbeddingSettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    using Page = CPDFSettingsFontOptionsPropertyPage;

    // `registry` null: the process's font catalog.
    explicit FontEmbeddingSettingsPageWidget(Page& page, QWidget* parent = nullptr,
                                             platform::CFontRegistry* registry = nullptr);

    void loadFromModel() override;
    bool storeToModel() override;

    QCheckBox* embeddingCheck() const { return m_embedding; }
    QRadioButton* selectedFontsRadio() const { return m_selectedMode; }
    QRadioButton* allFontsRadio() const { return m_allMode; }
    QCheckBox* subsettingCheck() const { return m_subsetting; }
    controls::CFontListBox* trueTypeList() const { return m_trueType; }
    controls::CFontListBox* selectedList() const { return m_selected; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }

    // "Add >>" and "<< Remove".
    void addSelectedFonts();
    void removeSelectedFonts();

private:
    Page& model() const;
    Page::WorkingValues switchesFromControls() const;
    void showSelectedFonts();
    void updateOptionStates();
    void updateListStates();
    void updateButtons();

    QCheckBox* m_embedding;
    QRadioButton* m_selectedMode;
    QRadioButton* m_allMode;
    QCheckBox* m_subsetting;
    controls::CFontListBox* m_trueType;
    controls::CFontListBox* m_selected;
    QPushButton* m_add;
    QPushButton* m_remove;
};

}  // namespace tamvero::settings::ui
