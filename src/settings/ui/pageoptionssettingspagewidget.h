#pragma once
// The controls of the Page Options page: size choice with live preview,
// unit conversion of every length field when the unit changes, margins,
// crop sizes and pages per sheet, with the page's enabling rules.
#include "settings/pdfsettingspageoptionspropertypage.h"
#include "settings/ui/settingspagewidget.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tamvero::settings::ui {

class UpDownButtons;

class PageOptionsSettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    // The ten length fields, in this order.
    enum LengthField {
        Width, Height, MarginTop, MarginLeft, MarginBottom, MarginRight,
        CropTop, CropLeft, CropBottom, CropRight, LengthFieldCount
    };

    explicit PageOptionsSettingsPageWidget(CPDFSettingsPageOptionsPropertyPage& page,
                                           QWidget* parent = nullptr);

    void loadFromModel() override;
    bool storeToModel() override;

    QRadioButton* standardRadio() const { return m_standard; }
    QRadioButton* customRadio() const { return m_custom; }
    QComboBox* standardCombo() const { return m_standardCombo; }
    QComboBox* unitCombo() const { return m_unitCombo; }
    QComboBox* imagesCombo() const { return m_imagesCombo; }
    QComboBox* orderCombo() const { return m_orderCombo; }
    QLabel* preview() const { return m_preview; }
    QLineEdit* lengthEdit(LengthField field) const { return m_edits[std::size_t(field)]; }
    UpDownButtons* arrows(LengthField field) const { return m_arrows[std::size_t(field)]; }

    // An arrow click on a length field (delta < 0: the upper arrow).
    void stepField(LengthField field, int delta);

private:
    CPDFSettingsPageOptionsPropertyPage& model() const;
    void updatePreview();
    void updateEnabledStates();
    void changeUnit();
    double fieldNumber(LengthField field) const;

    QRadioButton* m_standard;
    QRadioButton* m_custom;
    QComboBox* m_standardCombo;
    QComboBox* m_unitCombo;
    QComboBox* m_imagesCombo;
    QComboBox* m_orderCombo;
    QLabel* m_preview;
    std::array<QLineEdit*, LengthFieldCount> m_edits{};
    std::array<UpDownButtons*, LengthFieldCount> m_arrows{};
    int m_previousUnit = CPDFSettingsPageOptionsPropertyPage::Inches;
};

}  // namespace tamvero::settings::ui
