/*
 * Keeps the tools sheet's always-on-top switch in the profile: SetProfileSection names the place
 * and loads the switch, and SaveToolsSheetState writes it back there.
 */
#include "app/toolssheet.h"

namespace tamvero::app {

QString ToolsSheetState::valueName() const { return m_prefix + QStringLiteral("_AlwaysOnTop"); }

void ToolsSheetState::SetProfileSection(const QString& section, const QString& prefix)
{
    m_section = section;
    m_prefix = prefix;
    m_alwaysOnTop = m_profile.getProfileInt(m_section, valueName(), 0) != 0;
}

void ToolsSheetState::SaveToolsSheetState()
{
    // Nothing is written until SetProfileSection has given both a section and a prefix.
    if (m_section.isEmpty() || m_prefix.isEmpty())
        return;
    m_profile.writeProfileInt(m_section, valueName(), m_alwaysOnTop ? 1 : 0);
}

}  // namespace tamvero::app
