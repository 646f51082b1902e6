#pragma once
// The committed/working pair that most settings pages keep as one struct of
// values (see settingspage.h for the pattern):
// - readValues ends in takeReadValues(v): what was read is both the
//   committed and the working copy;
// - OnApply commits the working values (commitUnless refuses first when the
//   page's check names a problem);
// - OnCancel copies the committed values back and tells the widget.
//
// Values is declared at namespace scope (the base is complete before the
// page's own members); the page sees it as WorkingValues.
#include "platform/messagebox.h"
#include "settings/settingspage.h"

namespace tamvero::settings {

template <typename Values>
class ValuesPage : public SettingsPage {
public:
    using WorkingValues = Values;

    const Values& working() const { return m_working; }
    Values& working() { return m_working; }
    void setWorking(const Values& values) { m_working = values; }

    bool OnApply() override { return commitUnless(QString()); }

    void OnCancel() override
    {
        m_working = m_committed;
        Q_EMIT workingValuesChanged();
    }

protected:
    using SettingsPage::SettingsPage;

    // An empty problem commits the working values and answers true; any
    // other text is shown as the page's warning and answers false.
    bool commitUnless(const QString& problem)
    {
        if (!problem.isEmpty()) {
            showRefusal(problem, platform::MB_OK | platform::MB_ICONWARNING);
            return false;
        }
        m_committed = m_working;
        return true;
    }

    void takeReadValues(const Values& values)
    {
        m_committed = values;
        m_working = values;
    }

    Values m_committed{};
    Values m_working{};
};

}  // namespace tamvero::settings
