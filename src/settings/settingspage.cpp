/*
 * Base behaviour of a settings page: it remembers where it loads from, leaves reading and writing
 * to the readValues and writeValues overrides, and shows refusal boxes. The base OnApply accepts
 * everything.
 */
#include "settings/settingspage.h"

#include "platform/messagebox.h"

namespace tamvero::settings {

SettingsPage::SettingsPage(QString tabCaption, QString warningCaption,
                           platform::ProfileStore& store)
    : m_tabCaption(std::move(tabCaption)),
      m_warningCaption(std::move(warningCaption)),
      m_store(store)
{
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::LoadSettings(const QString& section, const QString& prefix)
{
    // Returns before storing anything, so an empty argument leaves the page unloaded or keeps its
    // earlier section.
    if (section.isEmpty() || prefix.isEmpty())
        return;
    m_section = section;
    m_prefix = prefix;
    const PageProfile profile(m_store, m_section, m_prefix);
    readValues(profile);
    Q_EMIT workingValuesChanged();
}

void SettingsPage::SaveSettings()
{
    if (m_section.isEmpty())
        return;
    PageProfile profile(m_store, m_section, m_prefix);
    writeValues(profile);
}

void SettingsPage::OnInitDialog() {}

bool SettingsPage::OnApply()
{
    return true;
}

void SettingsPage::OnCancel() {}

int SettingsPage::showRefusal(const QString& text, unsigned type)
{
    // The page is made active before the modal box so the refused page shows behind it. An owner
    // that was never set or has been destroyed gives the box a null parent.
    Q_EMIT activationRequested(this);
    return platform::messageBox(text, m_warningCaption, type, m_owner.data());
}

void SettingsPage::readValues(const PageProfile&) {}

void SettingsPage::writeValues(PageProfile&) const {}

}  // namespace tamvero::settings
