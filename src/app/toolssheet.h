#pragma once
// What the main window needs of the PDF tools sheet: its saved state. The
// tools sheet with its pages implements this interface; until it exists the
// main window keeps the state with ToolsSheetState.
#include "platform/profilestore.h"

#include <QString>

namespace tamvero::app {

class PDFToolsSheet {
public:
    virtual ~PDFToolsSheet() = default;
    // Remembers the profile section and value prefix and loads the state.
    virtual void SetProfileSection(const QString& section, const QString& prefix) = 0;
    // Writes the state to the remembered section; nothing before
    // SetProfileSection.
    virtual void SaveToolsSheetState() = 0;
};

// The tools sheet's saved switch "<prefix>_AlwaysOnTop" (default 0).
class ToolsSheetState : public PDFToolsSheet {
public:
    explicit ToolsSheetState(platform::ProfileStore& profile) : m_profile(profile) {}

    void SetProfileSection(const QString& section, const QString& prefix) override;
    void SaveToolsSheetState() override;

    bool IsAlwaysOnTop() const { return m_alwaysOnTop; }
    void SetAlwaysOnTop(bool on) { m_alwaysOnTop = on; }

private:
    QString valueName() const;

    platform::ProfileStore& m_profile;
    QString m_section;
    QString m_prefix;
    bool m_alwaysOnTop = false;
};

}  // namespace tamvero::app
