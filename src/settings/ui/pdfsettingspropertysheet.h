#pragma once
// The settings sheet: a modal dialog captioned "Settings" with the eleven
// pages as tabs, OK and Cancel (no Apply). It owns the page models
// (settings::PDFSettings) for as long as it lives and forwards their
// persistence, so the main window holds the sheet and uses:
//
//   CPDFSettingsPropertySheet sheet(profile, mainWindow);
//   sheet.LoadAllSettings();                 // right after the window is built
//   sheet.DoModal(mainWindow);               // command 1044 (also settings-only start)
//   settings::loadSettingsFile(sheet.settings(), path);  // see settingsfilecommands.h
//   sheet.SaveAllSettings();                 // when the window closes
//
// While shown: a page's widget is made when its tab is first shown, after
// the page's OnInitDialog(); leaving a tab takes its controls into the
// working values (a refused field keeps the user there); OK applies every
// page shown in this showing in tab order and stays open on the first page
// that refuses; Cancel, Esc and the close box restore every shown page's
// working values. The page widgets are destroyed when the sheet closes.
// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp change tabs as a click
// does. The pages scroll inside the sheet when the screen is too small for
// them; a page larger than those shown so far grows the sheet where the
// screen has room.
#include "settings/pdfsettings.h"

#include <QDialog>

#include <memory>
#include <set>
#include <vector>

class QDialogButtonBox;
class QStackedWidget;
class QTabBar;

namespace tamvero::controls {
class ScrollingPageArea;
}

namespace tamvero::settings::ui {

class SettingsPageWidget;

class CPDFSettingsPropertySheet : public QDialog {
    Q_OBJECT
public:
    // A sheet that owns its page models, read from and written to store.
    explicit CPDFSettingsPropertySheet(platform::ProfileStore& store, QWidget* parent = nullptr);
    // A sheet over page models the caller keeps (they outlive the sheet),
    // so that the models can be read and used before a sheet is ever made.
    explicit CPDFSettingsPropertySheet(PDFSettings& settings, QWidget* parent = nullptr);
    ~CPDFSettingsPropertySheet() override;

    PDFSettings& settings() { return m_settings; }
    const PDFSettings& settings() const { return m_settings; }

    void LoadAllSettings() { m_settings.LoadAllSettings(); }
    bool SaveAllSettings() { return m_settings.SaveAllSettings(); }
    bool SaveSettingsToFile(const QString& path) const { return m_settings.SaveSettingsToFile(path); }
    bool LoadSettingsFromFile(const QString& path) { return m_settings.LoadSettingsFromFile(path); }

    CPDFSettingsGeneralPropertyPage& GetGeneralPage() { return m_settings.GetGeneralPage(); }

    // Shows the sheet modally over owner (null: no owner, as in the
    // settings-only start); answers platform::IDOK or platform::IDCANCEL.
    int DoModal(QWidget* owner);

    // ---- Showing state -------------------------------------------------------
    int activeIndex() const;
    SettingsPage* activePage() const;
    // Switches tabs as a click on the tab would (with the leave check of
    // the current page); false when the current page kept the user.
    bool setActivePage(int index);
    // The page's widget while the sheet is shown and the page was shown.
    SettingsPageWidget* pageWidget(int index) const;
    QTabBar* tabBar() const { return m_tabs; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }
    // The scroll area the pages sit in.
    controls::ScrollingPageArea* pageArea() const { return m_pageArea; }

    void accept() override;
    void reject() override;
    void done(int result) override;
    void setVisible(bool visible) override;

private:
    // own: the models the sheet owns, or null over the caller's `settings`.
    CPDFSettingsPropertySheet(std::unique_ptr<PDFSettings> own, PDFSettings* settings, QWidget* parent);
    void beginShowing();
    void endShowing();
    void enterPage(int index);
    void onTabChanged(int index);
    void activatePage(SettingsPage* page);

    std::unique_ptr<PDFSettings> m_ownSettings;  // null over the caller's models
    PDFSettings& m_settings;
    QTabBar* m_tabs;
    controls::ScrollingPageArea* m_pageArea;
    QStackedWidget* m_stack;
    QDialogButtonBox* m_buttons;
    std::vector<SettingsPageWidget*> m_widgets;  // by tab; null until shown
    std::vector<QWidget*> m_slots;               // the stack's page holders
    std::set<int> m_shown;                       // tabs shown in this showing
    int m_current = 0;
    bool m_showing = false;
};

}  // namespace tamvero::settings::ui
