#pragma once
// The controls of the Page Header & Footer page and of the Watermarks page,
// bound to their pages' working values and following their enabling rules.
// Font lists take their faces from the one font catalog
// (controls/fontregistry.h); a stored face is found again by name first.
#include "settings/pdfsettingspdfpageheaderfooterpropertypage.h"
#include "settings/pdfsettingspdfwatermarkspropertypage.h"
#include "settings/ui/settingspagewidget.h"

#include <array>
#include <functional>

class QComboBox;
class QLayout;
class QLineEdit;
class QPushButton;

namespace tamvero::controls {
class CColorPicker;
class CFontNameComboBox;
class CHistoryComboWithToolTip;
}  // namespace tamvero::controls

namespace tamvero::settings::ui {

class UpDownButtons;

// The image file chooser of both pages (replaceable for tests): the chosen
// path, or an empty text when cancelled.
using ImageFileChooser = std::function<QString(QWidget* parent)>;
void setImageFileChooser(ImageFileChooser chooser);

class HeaderFooterSettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    using Page = CPDFSettingsPDFPageHeaderFooterPropertyPage;
    explicit HeaderFooterSettingsPageWidget(Page& page, QWidget* parent = nullptr);
    void loadFromModel() override;
    bool storeToModel() override;

    struct PartControls {
        QComboBox* type = nullptr;
        controls::CHistoryComboWithToolTip* content = nullptr;
        QPushButton* browse = nullptr;
        QComboBox* position = nullptr;
        controls::CHistoryComboWithToolTip* webLink = nullptr;
        QComboBox* fitMode = nullptr;
        QComboBox* fitOptions = nullptr;
        controls::CFontNameComboBox* font = nullptr;
        controls::CColorPicker* color = nullptr;
        QComboBox* size = nullptr;
        QComboBox* effect = nullptr;
        QComboBox* render = nullptr;
    };
    const PartControls& controlsOf(Page::Part part) const { return m_parts[std::size_t(part)]; }
    // The "..." menu's command for a text part: appends token 0..3.
    void appendToken(Page::Part part, int token);
    void browse(Page::Part part);

private:
    QWidget* buildPart(Page::Part part);
    void applyEnabling(Page::Part part);
    void onTypeChanged(Page::Part part);
    void saveHistories();

    Page& m_page;
    std::array<PartControls, 2> m_parts;
};

class WatermarksSettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    using Page = CPDFSettingsPDFWatermarksPropertyPage;
    explicit WatermarksSettingsPageWidget(Page& page, QWidget* parent = nullptr);
    void loadFromModel() override;
    bool storeToModel() override;

    QComboBox* typeCombo() const { return m_type; }
    controls::CHistoryComboWithToolTip* contentCombo() const { return m_content; }
    QPushButton* browseButton() const { return m_browse; }
    QLineEdit* textRotationEdit() const { return m_textRotation; }
    QLineEdit* imageRotationEdit() const { return m_imageRotation; }
    UpDownButtons* textRotationArrows() const { return m_textRotationArrows; }
    UpDownButtons* imageRotationArrows() const { return m_imageRotationArrows; }
    QComboBox* fitOptionsCombo() const { return m_fitOptions; }
    controls::CFontNameComboBox* fontCombo() const { return m_font; }
    controls::CColorPicker* colorPicker() const { return m_color; }
    void browse();

private:
    void applyEnabling();
    void onTypeChanged();
    void saveHistories();
    // An arrow of a rotation: every field is taken first (its check may
    // speak), then the rotation steps from the number shown, without an
    // upper stop (361 is shown, and refused when the fields are next taken).
    void stepRotation(QLineEdit* edit, int delta);
    // A rotation edit with its arrows beside it; the arrows go to `arrows`.
    QLayout* rotationField(QLineEdit* edit, UpDownButtons*& arrows);

    Page& m_page;
    QComboBox* m_type;
    controls::CHistoryComboWithToolTip* m_content;
    QPushButton* m_browse;
    QComboBox* m_horizontal;
    QComboBox* m_vertical;
    QComboBox* m_effect;
    controls::CHistoryComboWithToolTip* m_textLink;
    QLineEdit* m_textRotation;
    UpDownButtons* m_textRotationArrows = nullptr;
    controls::CFontNameComboBox* m_font;
    controls::CColorPicker* m_color;
    QComboBox* m_render;
    QComboBox* m_fitOptions;
    controls::CHistoryComboWithToolTip* m_imageLink;
    QLineEdit* m_imageRotation;
    UpDownButtons* m_imageRotationArrows = nullptr;
    QList<QWidget*> m_textControls;
    QList<QWidget*> m_imageControls;
};

}  // namespace tamvero::settings::ui
