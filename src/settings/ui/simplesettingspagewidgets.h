/*
 * Declares one widget per simple settings page, each built on SettingsPageWidget around a
 * reference to its own property page type. loadFromModel fills the controls from that page and
 * storeToModel writes them back, answering a bool to the caller. A private model() returns the
 * page as its concrete type, so each widget reads and writes that page's own values. Public
 * accessors hand out individual controls, and the Image Layout and Viewer Options widgets also
 * expose the step that re-applies their enabling rules.
 */
#pragma once
// The controls of the Image Layout, Document Info, Security, Viewer Options
// and Optimizing pages, each bound to its page's working values and
// following its page's enabling rules.
#include "settings/pdfsettingsdocumentinfopropertypage.h"
#include "settings/pdfsettingsimagelayoutpropertypage.h"
#include "settings/pdfsettingspdfoptimizeoptionspropertypage.h"
#include "settings/pdfsettingspdfsecuritypropertypage.h"
#include "settings/pdfsettingspdfvieweroptionspropertypage.h"
#include "settings/ui/settingspagewidget.h"

#include <array>

// Only pointers to these Qt classes are held here, so forward declarations are enough and the Qt
// widget headers stay out of this header.
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tamvero::controls {
// Forward-declared in its own namespace, because only pointers to it are stored below.
class CHistoryComboWithToolTip;
}

namespace tamvero::settings::ui {

// Declared in settings/ui/updownbuttons.h; this header holds only a pointer to one.
class UpDownButtons;

// Controls for the Image Layout page: two button groups, several combos, the factor edit with its
// arrow pair, and an edit for a custom resolution.
class ImageLayoutSettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    explicit ImageLayoutSettingsPageWidget(CPDFSettingsImageLayoutPropertyPage& page,
                                           QWidget* parent = nullptr);
    void loadFromModel() override;
    bool storeToModel() override;

    // Each accessor returns the pointer held in the matching field below, not a copy of the
    // control.
    QButtonGroup* rotationGroup() const { return m_rotation; }
    QButtonGroup* fitGroup() const { return m_fit; }
    QComboBox* rotationCombo() const { return m_rotationCombo; }
    QComboBox* resolutionCombo() const { return m_resolutionCombo; }
    QLineEdit* factorEdit() const { return m_factorEdit; }
    QLineEdit* customResolutionEdit() const { return m_customEdit; }
    // The arrow pair beside factorEdit; it steps the integer in that edit.
    UpDownButtons* factorArrows() const { return m_factorArrows; }
    // Public so callers can re-run the page's enabling rules after changing controls themselves.
    void updateEnabledStates();

private:
    CPDFSettingsImageLayoutPropertyPage& model() const;
    void stepFactor(int delta);

    QButtonGroup* m_rotation;
    QButtonGroup* m_fit;
    QComboBox* m_rotationCombo;
    QComboBox* m_horizontalCombo;
    QComboBox* m_verticalCombo;
    // Two history combos with tooltips, of the controls type forward-declared above.
    controls::CHistoryComboWithToolTip* m_scalingAutoCombo;
    controls::CHistoryComboWithToolTip* m_withoutScalingCombo;
    QComboBox* m_resolutionCombo;
    QLineEdit* m_factorEdit;
    UpDownButtons* m_factorArrows;
    QLineEdit* m_customEdit;
};

// Controls for the Document Info page: six line edits in the order given at edit().
class DocumentInfoSettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    explicit DocumentInfoSettingsPageWidget(CPDFSettingsDocumentInfoPropertyPage& page,
                                            QWidget* parent = nullptr);
    void loadFromModel() override;
    bool storeToModel() override;
    // title, author, subject, keywords, creator, base link
    QLineEdit* edit(int index) const { return m_edits[std::size_t(index)]; }

private:
    CPDFSettingsDocumentInfoPropertyPage& model() const;
    // The {} initializer starts all six pointers as null; edit(index) expects 0 to 5 and does no
    // range check.
    std::array<QLineEdit*, 6> m_edits{};
};

// Controls for the Security page: encryption level, user and owner password switches, a show
// switch, four password edits and one check box per permission.
class SecuritySettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    explicit SecuritySettingsPageWidget(CPDFSettingsPDFSecurityPropertyPage& page,
                                        QWidget* parent = nullptr);
    void loadFromModel() override;
    bool storeToModel() override;

    QComboBox* levelCombo() const { return m_level; }
    QCheckBox* userCheck() const { return m_user; }
    QCheckBox* ownerCheck() const { return m_owner; }
    QCheckBox* showCheck() const { return m_show; }
    // user, user confirmation, owner, owner confirmation
    QLineEdit* passwordEdit(int index) const { return m_passwords[std::size_t(index)]; }
    // permission indexes m_permissions directly, so it must lie below the page's kPermissionCount.
    QCheckBox* permissionCheck(int permission) const { return m_permissions[std::size_t(permission)]; }

private:
    CPDFSettingsPDFSecurityPropertyPage& model() const;
    // Rules: boxes (1-4), masking (5), permissions (6).
    void applyBoxRules();
    void applyMasking();
    void applyPermissionRule();
    void userClicked();
    void ownerClicked();

    QComboBox* m_level;
    QCheckBox* m_user;
    QCheckBox* m_owner;
    QCheckBox* m_show;
    // The four edits follow the order listed at passwordEdit(); {} starts every pointer as null.
    std::array<QLineEdit*, 4> m_passwords{};
    std::array<QWidget*, 2> m_confirmLabels{};
    // Sized by the page's own permission count, so a permission number of the page is also the
    // index of its check box here.
    std::array<QCheckBox*, CPDFSettingsPDFSecurityPropertyPage::kPermissionCount> m_permissions{};
};

// Controls for the Viewer Options page: four switches, a fit group, page mode, layout, transition
// effect and duration combos, and a custom edit.
class ViewerOptionsSettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    explicit ViewerOptionsSettingsPageWidget(CPDFSettingsPDFViewerOptionsPropertyPage& page,
                                             QWidget* parent = nullptr);
    void loadFromModel() override;
    bool storeToModel() override;

    QComboBox* pageModeCombo() const { return m_pageMode; }
    QComboBox* layoutCombo() const { return m_layout; }
    QComboBox* effectCombo() const { return m_effect; }
    QComboBox* durationCombo() const { return m_duration; }
    QLineEdit* customEdit() const { return m_custom; }
    void updateEnabledStates();

private:
    CPDFSettingsPDFViewerOptionsPropertyPage& model() const;

    // Four check boxes that have no public accessor.
    std::array<QCheckBox*, 4> m_switches{};
    QButtonGroup* m_fit;
    QComboBox* m_pageMode;
    QComboBox* m_layout;
    QComboBox* m_effect;
    QComboBox* m_duration;
    QLineEdit* m_custom;
};

// Controls for the Optimizing page, which has a single fast web view check box.
class OptimizeSettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    explicit OptimizeSettingsPageWidget(CPDFSettingsPDFOptimizeOptionsPropertyPage& page,
                                        QWidget* parent = nullptr);
    void loadFromModel() override;
    bool storeToModel() override;
    QCheckBox* fastWebViewCheck() const { return m_fastWebView; }

private:
    CPDFSettingsPDFOptimizeOptionsPropertyPage& model() const;
    QCheckBox* m_fastWebView;
};

}  // namespace tamvero::settings::ui
