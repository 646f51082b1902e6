/*
 * Owns the eleven pages and keeps two orders of them: tab order for the sheet and persistence
 * order for the profile. It also moves the profile's "Settings" key to and from settings files.
 * Loading walks persistenceOrder, so each page's section is "Settings\\" plus its entry name, and
 * its prefix is that same name.
 */
#include "settings/pdfsettings.h"

#include "platform/registryhive.h"

namespace tamvero::settings {

QString PDFSettings::settingsKey()
{
    return QStringLiteral("Settings");
}

// m_tabOrder is initialised after the pages it points to because it is declared after them.
PDFSettings::PDFSettings(platform::ProfileStore& store)
    : m_store(store),
      m_general(store),
      m_pageOptions(store),
      m_documentInfo(store),
      m_security(store),
      m_imageLayout(store),
      m_viewerOptions(store),
      m_optimize(store),
      m_headerFooter(store),
      m_fontOptions(store),
      m_multipageTiff(store),
      m_watermarks(store),
      m_tabOrder{&m_general,      &m_pageOptions, &m_headerFooter,  &m_documentInfo,
                 &m_security,     &m_imageLayout, &m_multipageTiff, &m_viewerOptions,
                 &m_watermarks,   &m_fontOptions, &m_optimize}
{
    // The TIFF page offers its one-file-per-page choice only while the
    // General page's controls show the one-to-one build mode.
    m_multipageTiff.setBuildModeSource([this] { return m_general.UpdateBuildModeFromControl(); });
}

// Rebuilt on each call. These names, not the pages' titles, decide where values live, so renaming
// one makes that page read and write a different section.
std::vector<PDFSettings::PageEntry> PDFSettings::persistenceOrder()
{
    return {
        {&m_general, QStringLiteral("GeneralSettings")},
        {&m_pageOptions, QStringLiteral("PDFPageOptions")},
        {&m_headerFooter, QStringLiteral("PDFPageHeader&Footer")},
        {&m_documentInfo, QStringLiteral("DocumentInfo")},
        {&m_security, QStringLiteral("PDFSecurity")},
        {&m_imageLayout, QStringLiteral("ImageLayout")},
        {&m_viewerOptions, QStringLiteral("PDFViewerOptions")},
        {&m_optimize, QStringLiteral("PDFOptimizeOptions")},
        {&m_fontOptions, QStringLiteral("PDFFontEmbedOptions")},
        {&m_multipageTiff, QStringLiteral("MultipageTiffImageOptions")},
        {&m_watermarks, QStringLiteral("Watermarks")},
    };
}

void PDFSettings::LoadAllSettings()
{
    for (const PageEntry& entry : persistenceOrder())
        entry.page->LoadSettings(settingsKey() + QLatin1Char('\\') + entry.name, entry.name);
}

bool PDFSettings::SaveAllSettings()
{
    for (const PageEntry& entry : persistenceOrder())
        entry.page->SaveSettings();
    // The pages' SaveSettings results are not looked at; only the profile file write decides the
    // return.
    return m_store.save();
}

bool PDFSettings::SaveSettingsToFile(const QString& path, QString* reason) const
{
    // A profile without a "Settings" key still gives a file: an empty tree, named "Settings" like
    // any other export.
    platform::RegistryTree tree =
        m_store.exportSubtree(settingsKey()).value_or(platform::RegistryTree{});
    tree.name = settingsKey();
    return platform::writeRegistryHive(path, tree, reason);
}

bool PDFSettings::LoadSettingsFromFile(const QString& path, QString* reason)
{
    const std::optional<platform::RegistryTree> tree = platform::readRegistryHive(path, reason);
    if (!tree)
        return false;
    // Pages are reloaded only after the store took the file's tree, so a refused file leaves both
    // unchanged.
    if (!m_store.replaceSubtree(settingsKey(), *tree)) {
        if (reason)
            *reason = QStringLiteral("the file holds names or values the profile cannot keep");
        return false;
    }
    LoadAllSettings();
    return true;
}

}  // namespace tamvero::settings
