#pragma once
// The controls of the "TIFF Options" page, bound to its working values.
#include "settings/pdfsettingsmultipagetiffimagepropertypage.h"
#include "settings/ui/settingspagewidget.h"

class QButtonGroup;
class QComboBox;
class QRadioButton;

namespace tamvero::controls {
class CNumericEdit;
}

namespace tamvero::settings::ui {

class UpDownButtons;

class MultipageTIFFSettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    explicit MultipageTIFFSettingsPageWidget(CPDFSettingsMultipageTIFFImagePropertyPage& page,
                                             QWidget* parent = nullptr);

    void loadFromModel() override;
    bool storeToModel() override;
    void focusField(int fieldId) override;

    QRadioButton* fromToRadio() const { return m_fromToRadio; }
    QRadioButton* choiceRadio() const { return m_choiceRadio; }
    QRadioButton* numbersRadio() const { return m_numbersRadio; }
    QLineEdit* fromEdit() const { return m_fromEdit; }
    QLineEdit* toEdit() const { return m_toEdit; }
    UpDownButtons* fromUpDown() const { return m_fromUpDown; }
    UpDownButtons* toUpDown() const { return m_toUpDown; }
    QComboBox* choiceCombo() const { return m_choice; }
    controls::CNumericEdit* numbersEdit() const { return m_numbers; }
    QRadioButton* onePagePerFileRadio() const { return m_onePerFile; }
    QRadioButton* allPagesToOneFileRadio() const { return m_allToOne; }

protected:
    // The page becomes the sheet's active page: the convert-mode rule runs.
    void showEvent(QShowEvent* event) override;

private:
    CPDFSettingsMultipageTIFFImagePropertyPage& tiff() const;
    // Takes the controls into the working values without field checks.
    // The radio groups, the choice list and the page-number text: the
    // controls that need no field check.
    void takeChoiceControls(CPDFSettingsMultipageTIFFImagePropertyPage::WorkingValues& values) const;
    void takeUncheckedControls();
    void updateEnabledStates();

    QButtonGroup* m_range;
    QButtonGroup* m_mode;
    QRadioButton* m_fromToRadio;
    QRadioButton* m_choiceRadio;
    QRadioButton* m_numbersRadio;
    QLineEdit* m_fromEdit;
    QLineEdit* m_toEdit;
    UpDownButtons* m_fromUpDown;
    UpDownButtons* m_toUpDown;
    QComboBox* m_choice;
    controls::CNumericEdit* m_numbers;
    QRadioButton* m_onePerFile;
    QRadioButton* m_allToOne;
};

}  // namespace tamvero::settings::ui
