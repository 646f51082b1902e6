/*
 * Gives every settings page widget its link to its page model and the shared numeric field
 * exchange, and picks the concrete widget for a model. The constructor subscribes the widget to
 * the model's value and focus signals. Derived widgets override the load, store and focus hooks,
 * and their storeToModel calls the exchange helpers. These read an edit through the field check
 * and send a refusal through the model's box before focusing the edit. createSettingsPageWidget is
 * where a model class is matched to its widget.
 */
#include "settings/ui/settingspagewidget.h"

#include "settings/ui/decorationpagewidgets.h"

#include "platform/messagebox.h"
#include "settings/fieldcheck.h"
#include "settings/pdfsettingsgeneralpropertypage.h"
#include "settings/ui/fontembeddingsettingspagewidget.h"
#include "settings/ui/generalsettingspagewidget.h"
#include "settings/ui/multipagetiffsettingspagewidget.h"
#include "settings/ui/pageoptionssettingspagewidget.h"
#include "settings/ui/simplesettingspagewidgets.h"

#include <QLineEdit>

namespace tamvero::settings::ui {

SettingsPageWidget::SettingsPageWidget(SettingsPage& page, QWidget* parent)
    : QWidget(parent), m_page(page)
{
    // The slots are virtual and connected through member pointers, so once the derived widget is
    // fully built the model's signals reach its overrides rather than these empty defaults.
    connect(&page, &SettingsPage::workingValuesChanged, this, &SettingsPageWidget::loadFromModel);
    connect(&page, &SettingsPage::focusRequested, this, &SettingsPageWidget::focusField);
}

// Base defaults: nothing to load, nothing to refuse, and a focus request for any field id is
// ignored.
void SettingsPageWidget::loadFromModel() {}

bool SettingsPageWidget::storeToModel()
{
    return true;
}

void SettingsPageWidget::focusField(int) {}

void SettingsPageWidget::focusAndSelect(QLineEdit* edit)
{
    if (!edit)
        return;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void SettingsPageWidget::refuseField(QLineEdit* edit, const QString& text)
{
    // The model shows the warning box first; only then does the edit take the focus with its text
    // selected, ready to be retyped.
    m_page.showRefusal(text, platform::MB_OK | platform::MB_ICONWARNING);
    focusAndSelect(edit);
}

bool SettingsPageWidget::exchangeInteger(QLineEdit* edit, int& value)
{
    // On a refusal the out-parameter is left as it was, so a caller that reads into a local copy
    // and bails out on false never writes a half-read value back.
    const FieldValue<int> read = readIntegerField(edit->text());
    if (!read.ok()) {
        refuseField(edit, read.problem);
        return false;
    }
    value = *read.value;
    return true;
}

// The ranged overload lets the field check compare against the page's limits; the image layout
// page, for example, passes its scaling factor minimum and maximum here.
bool SettingsPageWidget::exchangeInteger(QLineEdit* edit, int& value, int minimum, int maximum)
{
    const FieldValue<int> read = readIntegerField(edit->text(), minimum, maximum);
    if (!read.ok()) {
        refuseField(edit, read.problem);
        return false;
    }
    value = *read.value;
    return true;
}

bool SettingsPageWidget::exchangeNumber(QLineEdit* edit, double& value)
{
    const FieldValue<double> read = readNumberField(edit->text());
    if (!read.ok()) {
        refuseField(edit, read.problem);
        return false;
    }
    value = *read.value;
    return true;
}

bool SettingsPageWidget::exchangeNumber(QLineEdit* edit, double& value, double minimum,
                                        double maximum)
{
    const FieldValue<double> read = readNumberField(edit->text(), minimum, maximum);
    if (!read.ok()) {
        refuseField(edit, read.problem);
        return false;
    }
    value = *read.value;
    return true;
}

SettingsPageWidget* createSettingsPageWidget(SettingsPage& page, QWidget* parent)
{
    // Tries each known model class in turn and hands the widget the model under that class, which
    // its model() downcast relies on; a page matching none gets the empty widget, whose load and
    // store are the base no-ops.
    if (auto* general = dynamic_cast<CPDFSettingsGeneralPropertyPage*>(&page))
        return new GeneralSettingsPageWidget(*general, parent);
    if (auto* tiff = dynamic_cast<CPDFSettingsMultipageTIFFImagePropertyPage*>(&page))
        return new MultipageTIFFSettingsPageWidget(*tiff, parent);
    if (auto* pageOptions = dynamic_cast<CPDFSettingsPageOptionsPropertyPage*>(&page))
        return new PageOptionsSettingsPageWidget(*pageOptions, parent);
    if (auto* layout = dynamic_cast<CPDFSettingsImageLayoutPropertyPage*>(&page))
        return new ImageLayoutSettingsPageWidget(*layout, parent);
    if (auto* info = dynamic_cast<CPDFSettingsDocumentInfoPropertyPage*>(&page))
        return new DocumentInfoSettingsPageWidget(*info, parent);
    if (auto* security = dynamic_cast<CPDFSettingsPDFSecurityPropertyPage*>(&page))
        return new SecuritySettingsPageWidget(*security, parent);
    if (auto* viewer = dynamic_cast<CPDFSettingsPDFViewerOptionsPropertyPage*>(&page))
        return new ViewerOptionsSettingsPageWidget(*viewer, parent);
    if (auto* headerFooter = dynamic_cast<CPDFSettingsPDFPageHeaderFooterPropertyPage*>(&page))
        return new HeaderFooterSettingsPageWidget(*headerFooter, parent);
    if (auto* watermarks = dynamic_cast<CPDFSettingsPDFWatermarksPropertyPage*>(&page))
        return new WatermarksSettingsPageWidget(*watermarks, parent);
    if (auto* fonts = dynamic_cast<CPDFSettingsFontOptionsPropertyPage*>(&page))
        return new FontEmbeddingSettingsPageWidget(*fonts, parent);
    if (auto* optimize = dynamic_cast<CPDFSettingsPDFOptimizeOptionsPropertyPage*>(&page))
        return new OptimizeSettingsPageWidget(*optimize, parent);
    return new EmptySettingsPageWidget(page, parent);
}

}  // namespace tamvero::settings::ui
