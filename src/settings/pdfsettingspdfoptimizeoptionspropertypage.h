#pragma once
// The "PDF Optimizing" page: whether built PDFs are optimised for fast web
// viewing (linearised). Section "Settings\\PDFOptimizeOptions", prefix
// "PDFOptimizeOptions".
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsPDFOptimizeOptionsPropertyPage : public SettingsPage {
    Q_OBJECT
public:
    explicit CPDFSettingsPDFOptimizeOptionsPropertyPage(platform::ProfileStore& store);

    int GetFastWebViewEnabled() const { return m_fastWebView; }

    int workingFastWebView() const { return m_workingFastWebView; }
    void setWorkingFastWebView(int enabled) { m_workingFastWebView = enabled != 0 ? 1 : 0; }

    bool OnApply() override;
    void OnCancel() override;

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;

private:
    int m_fastWebView = 0;
    int m_workingFastWebView = 0;
};

}  // namespace tamvero::settings
