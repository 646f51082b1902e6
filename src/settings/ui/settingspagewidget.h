#pragma once
// The widget of one settings page, bound to the page model's working values
// (settings/settingspage.h). The sheet creates it when the page is first
// shown in a showing and destroys it when the sheet closes.
//
// - loadFromModel(): working values -> controls, and the enabled states;
// - storeToModel(): controls -> working values with the field checks
//   (framework texts, settings/fieldcheck.h); a refusal shows the box,
//   focuses the field and answers false, which keeps the user on the page;
// - focusField(): the model asks to focus a field after its own refusal.
#include "settings/settingspage.h"

#include <QWidget>

class QLineEdit;

namespace tamvero::settings::ui {

class SettingsPageWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPageWidget(SettingsPage& page, QWidget* parent = nullptr);

    SettingsPage& page() const { return m_page; }

    virtual void loadFromModel();
    virtual bool storeToModel();
    virtual void focusField(int fieldId);

protected:
    // Field exchange for numeric edits: reads the edit with the field check;
    // on a refusal the page is made active, the box shows the framework's
    // text under the page's caption, the edit takes the focus with its text
    // selected, and the answer is false (value unchanged).
    bool exchangeInteger(QLineEdit* edit, int& value);
    bool exchangeInteger(QLineEdit* edit, int& value, int minimum, int maximum);
    bool exchangeNumber(QLineEdit* edit, double& value);
    bool exchangeNumber(QLineEdit* edit, double& value, double minimum, double maximum);
    void refuseField(QLineEdit* edit, const QString& text);
    static void focusAndSelect(QLineEdit* edit);

private:
    SettingsPage& m_page;
};

// The widget of a page whose controls are not built yet.
class EmptySettingsPageWidget : public SettingsPageWidget {
    Q_OBJECT
public:
    using SettingsPageWidget::SettingsPageWidget;
};

// The widget for a page model (the General page's widget, or the empty one).
SettingsPageWidget* createSettingsPageWidget(SettingsPage& page, QWidget* parent);

}  // namespace tamvero::settings::ui
