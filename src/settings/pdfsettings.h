#pragma once
// The eleven settings pages of the program and their persistence: the
// profile's "Settings" key (one section per page) and settings files (".upr",
// registry hives holding that whole key).
//
// The main window holds one PDFSettings (through its settings sheet) for its
// whole life: LoadAllSettings() right after it is built and after a settings
// file was loaded, SaveAllSettings() when it closes and before a settings
// file is saved. The job engine reads the pages' committed values through
// the page getters. GUI thread only.
#include "platform/profilestore.h"
#include "settings/pdfsettingsdocumentinfopropertypage.h"
#include "settings/pdfsettingsfontoptionspropertypage.h"
#include "settings/pdfsettingsgeneralpropertypage.h"
#include "settings/pdfsettingsimagelayoutpropertypage.h"
#include "settings/pdfsettingsmultipagetiffimagepropertypage.h"
#include "settings/pdfsettingspageoptionspropertypage.h"
#include "settings/pdfsettingspdfoptimizeoptionspropertypage.h"
#include "settings/pdfsettingspdfpageheaderfooterpropertypage.h"
#include "settings/pdfsettingspdfsecuritypropertypage.h"
#include "settings/pdfsettingspdfvieweroptionspropertypage.h"
#include "settings/pdfsettingspdfwatermarkspropertypage.h"

#include <QString>

#include <vector>

namespace tamvero::settings {

class PDFSettings {
public:
    // The key under the application key that holds every page's section.
    static QString settingsKey();  // "Settings"

    // The pages are built with their defaults and are not loaded yet.
    explicit PDFSettings(platform::ProfileStore& store);
    PDFSettings(const PDFSettings&) = delete;
    PDFSettings& operator=(const PDFSettings&) = delete;

    platform::ProfileStore& store() const { return m_store; }

    // The pages in the order of the sheet's tabs.
    const std::vector<SettingsPage*>& pagesInTabOrder() const { return m_tabOrder; }

    // Reads every page from the profile (sections and prefixes of the pages).
    void LoadAllSettings();
    // Writes every page's committed values into the profile, then saves the
    // profile file. False when the file could not be written (the values
    // stay in the store; ProfileStore::takeProblem() tells why).
    bool SaveAllSettings();

    // Writes the profile's "Settings" key, as it stands in the store, to a
    // settings file. The file appears complete or not at all: an existing
    // file is replaced only on success and left untouched otherwise.
    bool SaveSettingsToFile(const QString& path, QString* reason = nullptr) const;
    // Reads a settings file whole and checks it before anything changes; on
    // success the profile's "Settings" key is replaced by the file's key (no
    // merging: values the file lacks fall back to their defaults) and every
    // page is loaded again. On failure neither the profile nor any page's
    // values change.
    bool LoadSettingsFromFile(const QString& path, QString* reason = nullptr);

    CPDFSettingsGeneralPropertyPage& GetGeneralPage() { return m_general; }
    CPDFSettingsPageOptionsPropertyPage& GetPageOptionsPage() { return m_pageOptions; }
    CPDFSettingsDocumentInfoPropertyPage& GetDocumentInfoPage() { return m_documentInfo; }
    CPDFSettingsPDFSecurityPropertyPage& GetSecurityPage() { return m_security; }
    CPDFSettingsImageLayoutPropertyPage& GetImageLayoutPage() { return m_imageLayout; }
    CPDFSettingsPDFViewerOptionsPropertyPage& GetViewerOptionsPage() { return m_viewerOptions; }
    CPDFSettingsPDFOptimizeOptionsPropertyPage& GetOptimizeOptionsPage() { return m_optimize; }
    CPDFSettingsPDFPageHeaderFooterPropertyPage& GetHeaderFooterPage() { return m_headerFooter; }
    CPDFSettingsFontOptionsPropertyPage& GetFontOptionsPage() { return m_fontOptions; }
    CPDFSettingsMultipageTIFFImagePropertyPage& GetMultipageTIFFPage() { return m_multipageTiff; }
    CPDFSettingsPDFWatermarksPropertyPage& GetWatermarksPage() { return m_watermarks; }

    const CPDFSettingsGeneralPropertyPage& GetGeneralPage() const { return m_general; }
    const CPDFSettingsPageOptionsPropertyPage& GetPageOptionsPage() const { return m_pageOptions; }
    const CPDFSettingsDocumentInfoPropertyPage& GetDocumentInfoPage() const { return m_documentInfo; }
    const CPDFSettingsPDFSecurityPropertyPage& GetSecurityPage() const { return m_security; }
    const CPDFSettingsImageLayoutPropertyPage& GetImageLayoutPage() const { return m_imageLayout; }
    const CPDFSettingsPDFViewerOptionsPropertyPage& GetViewerOptionsPage() const { return m_viewerOptions; }
    const CPDFSettingsPDFOptimizeOptionsPropertyPage& GetOptimizeOptionsPage() const { return m_optimize; }
    const CPDFSettingsPDFPageHeaderFooterPropertyPage& GetHeaderFooterPage() const { return m_headerFooter; }
    const CPDFSettingsFontOptionsPropertyPage& GetFontOptionsPage() const { return m_fontOptions; }
    const CPDFSettingsMultipageTIFFImagePropertyPage& GetMultipageTIFFPage() const { return m_multipageTiff; }
    const CPDFSettingsPDFWatermarksPropertyPage& GetWatermarksPage() const { return m_watermarks; }

private:
    struct PageEntry {
        SettingsPage* page;
        QString name;  // the section's last part, which is also the prefix
    };
    // The order in which pages are saved and loaded.
    std::vector<PageEntry> persistenceOrder();

    platform::ProfileStore& m_store;
    // Member order = construction order.
    CPDFSettingsGeneralPropertyPage m_general;
    CPDFSettingsPageOptionsPropertyPage m_pageOptions;
    CPDFSettingsDocumentInfoPropertyPage m_documentInfo;
    CPDFSettingsPDFSecurityPropertyPage m_security;
    CPDFSettingsImageLayoutPropertyPage m_imageLayout;
    CPDFSettingsPDFViewerOptionsPropertyPage m_viewerOptions;
    CPDFSettingsPDFOptimizeOptionsPropertyPage m_optimize;
    CPDFSettingsPDFPageHeaderFooterPropertyPage m_headerFooter;
    CPDFSettingsFontOptionsPropertyPage m_fontOptions;
    CPDFSettingsMultipageTIFFImagePropertyPage m_multipageTiff;
    CPDFSettingsPDFWatermarksPropertyPage m_watermarks;
    std::vector<SettingsPage*> m_tabOrder;
};

}  // namespace tamvero::settings
